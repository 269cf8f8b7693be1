/*
 * Routes network messages addressed to one aircraft to its brain, motion, cockpit or the mission
 * loader, and hands the kinds it does not know to EntityNetControl. The wingman order, mission
 * message and motion value are checked here against the aircraft's id and the sender's right to
 * send them; cockpit messages and the end of the uncontrolled phase leave the sender check to
 * their own handlers. The stores' stations follow the base class's _local flag, at construction
 * and after each hand-over. The last lines register the class with entityComponents at program
 * start.
 */
#include "multiplayer/AircraftNetControl.h"

#include <new>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MBrain.h"
#include "MCockpit/CockpitMessages.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/EntityMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/StatusMessages.h"

AircraftNetControl::AircraftNetControl(CEntity* owner) : EntityNetControl(owner) { markStores(); }

AircraftNetControl::~AircraftNetControl() = default;

// Does nothing for an owner without a cockpit or stores. It copies _local as it stands, so it has
// to run again after each change of control.
void AircraftNetControl::markStores() {
    if (_owner && _owner->cockpit() && _owner->cockpit()->getSms()) _owner->cockpit()->getSms()->setStationsLocal(_local);
}

void AircraftNetControl::takeLocalControl() {
    EntityNetControl::takeLocalControl();
    // Must follow the base call, so that the stations get the state after the hand-over and not
    // the one before.
    markStores();
}

void AircraftNetControl::giveRemoteControl(int address) {
    EntityNetControl::giveRemoteControl(address);
    markStores();
}

// True means that the message is dealt with, and that includes messages that were dropped or
// refused.
bool AircraftNetControl::handleMessage(BitPackBuffer& stream, int kind, int sender) {
    const EntityDescriptor* own = _owner ? _owner->descriptor() : nullptr;
    if (kind == WingmanCommandMessage::kKind) {
        // The wingman and mission messages are read from the start of the stream, while the cases
        // in the switch read on from where it stands.
        stream.rewind();
        WingmanCommandMessage m;
        // An unreadable message or one for another aircraft is dropped without a refusal. This
        // check also guards the uses of own and _owner below.
        if (!m.read(stream) || !own || m.addressee() != own->id.packed()) return true;
        // A target this machine does not have leaves the order without one, as an order naming none.
        CEntity* target = m.target() ? EntityRegistry::findByPackedId(m.target()) : nullptr;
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
        // The host may send this for any aircraft; another sender only for the one the game
        // manager assigns to it.
        const bool entitled = sender == MultiplayerGameManager::kHostPlayer ||
                              (theMultiplayerGameManager && theMultiplayerGameManager->getPlayerOfEntity(m.entity()) == sender);
        if (!entitled) {
            refuse(kind, sender);
            return true;
        }
        if (theMissionLoader) theMissionLoader->playMissionMessage(int(m.value()), 1);
        return true;
    }
    switch (kind) {
    case RadarLockMessage::kType:
    case LaserSpotMessage::kType:
    case RemoteCockpitCommandMessage::kType:
    case CockpitDamageMessage::kType:
        // The cockpit's own reader acts only on a copy that the sender drives.
        receiveCockpitMessage(stream, sender);
        return true;
    case MotionValueMessage::kKind: {
        MotionValueMessage m;
        if (!m.read(stream) || !own || m.entity() != own->id.packed() || !_owner->motion()) return true;
        // The sender is checked only after the message has proved to be for this aircraft, so a
        // stray one is not reported as refused.
        if (!sentByDriverOf(_owner, sender)) {
            refuse(kind, sender);
            return true;
        }
        MotionInput input;
        input.type = MotionValueMessage::kKind;
        input.time = 0.0;
        input.value = m.value();
        _owner->motion()->handleMotionInput(input);
        return true;
    }
    case UncontrolledEndMessage::kKind: {
        UncontrolledEndMessage m;
        if (!m.read(stream) || !own || m.entity() != own->id.packed()) return true;
        // The sender is set before apply, whose false result leads to the refusal.
        m.setSender(sender);
        if (!m.apply()) refuse(kind, sender);
        return true;
    }
    default:
        return EntityNetControl::handleMessage(stream, kind, sender);
    }
}

namespace {
// The aircraft kind builds its network control through this row.
[[maybe_unused]] const bool aircraftNetControlRowFilled =
    (entityComponents.makeAircraftNetControl = [](CEntity* owner) -> EntityNetControl* {
        return new (std::nothrow) AircraftNetControl(owner);
    },
     true);
}  // namespace
