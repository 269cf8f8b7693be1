#include "multiplayer/AircraftNetControl.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MBrain.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/EntityMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetEntityEventMessage.h"

AircraftNetControl::~AircraftNetControl() = default;

bool AircraftNetControl::handleMessage(BitPackBuffer& stream, int kind, int sender) {
    const EntityDescriptor* own = _owner ? _owner->descriptor() : nullptr;
    if (kind == WingmanCommandMessage::kKind) {
        stream.rewind();
        WingmanCommandMessage m;
        if (!m.read(stream) || !own || m.addressee() != own->id.packed()) return true;
        CEntity* target = m.target() ? EntityRegistry::findByPackedId(m.target()) : nullptr;
        if (m.target() && !target) return true;
        // Only the player's own side commands its wingmen.
        if (!theMultiplayerGameManager || theMultiplayerGameManager->getPlayerSide(sender) != own->side) {
            refuse(kind, sender);
            return true;
        }
        if (_owner->brain()) _owner->brain()->receiveWingmanCommand(m.command(), target);
        return true;
    }
    if (kind == NetEntityEventMessage::kPlayMessage) {
        stream.rewind();
        NetEntityEventMessage m(kind, 0, 0);
        if (!m.read(stream) || !own || m.entity() != own->id.packed()) return true;
        const bool entitled = sender == MultiplayerGameManager::kHostPlayer ||
                              (theMultiplayerGameManager && theMultiplayerGameManager->getPlayerOfEntity(m.entity()) == sender);
        if (!entitled) {
            refuse(kind, sender);
            return true;
        }
        if (theMissionLoader) theMissionLoader->playMissionMessage(int(m.value()), 1);
        return true;
    }
    return EntityNetControl::handleMessage(stream, kind, sender);
}
