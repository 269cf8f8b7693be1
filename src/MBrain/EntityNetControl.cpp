#include "MBrain/EntityNetControl.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"

EntityNetControl::EntityNetControl(CEntity* owner) : _owner(owner) {
    if (!isMultiplayerSession() || (theMultiplayerGameManager && theMultiplayerGameManager->isHost()))
        takeLocalControl();
    else
        giveRemoteControl(kHostAddress);
}

EntityNetControl::~EntityNetControl() = default;

void EntityNetControl::takeLocalControl() {
    _local = true;
    if (_owner && _owner->motion()) {
        _owner->motion()->startFlightModelCycle();
        _owner->motion()->setSlaveMode(false);
    }
    if (_owner && _owner->brain()) _owner->brain()->initBrain(false);
}

void EntityNetControl::giveRemoteControl(int address) {
    _controller = address;
    _local = false;
    if (_owner && _owner->motion()) {
        _owner->motion()->stopTimers();
        _owner->motion()->setSlaveMode(true);
    }
    if (_owner && _owner->brain()) _owner->brain()->stopBrain();
}

void EntityNetControl::send(NetMessage* message, double) {
    if (!message) return;
    if (theNetMessageRouter)
        theNetMessageRouter->send(message, 0, 0);
    else
        delete message;
}
