/*
 * Keeps track of whether this machine or another player's controls an entity, and applies the
 * network messages about that entity. The constructor picks the side, and takeLocalControl and
 * giveRemoteControl switch motion and brain together with the _local flag. handleMessage reads a
 * message, checks that it names the owner and that any other entity it names exists, then passes
 * it to the owner's status, scripts or collision. Script steps are checked against _local and
 * _controller here, while hits and collisions are judged by the component that receives them. A
 * static initializer at the end registers the factory for this class.
 */
#include "MBrain/EntityNetControl.h"

#include <new>

#include "CEntity/CEntity.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "gamedb/MissionDllCharacter.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/EntityMessages.h"
#include "SimUnit/MultiplayerSession.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/StatusMessages.h"
#include "platform/log.h"
#include "platform/log_limited.h"

namespace {
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// An entity without a descriptor gives 0, which names() rejects, so no message can match such an
// owner.
uint32_t packedOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.packed() : 0; }

// The message must name this entity, and any other entity it names must exist here.
bool names(const CEntity* owner, uint32_t entity) { return entity != 0 && entity == packedOf(owner); }
// 0 means that the message names no other entity, which is acceptable.
bool known(uint32_t other) { return other == 0 || EntityRegistry::findByPackedId(other) != nullptr; }
}  // namespace

// Virtual calls made in a constructor reach this class's own versions, so a subclass that
// overrides the control methods has to do its extra work in its own constructor.
EntityNetControl::EntityNetControl(CEntity* owner) : _owner(owner) {
    if (!isMultiplayerSession() || isMultiplayerHost())
        takeLocalControl();
    else
        giveRemoteControl(kHostAddress);
}

EntityNetControl::~EntityNetControl() = default;

// _controller keeps its last value here, so it tells who controls the entity only while _local is
// false.
void EntityNetControl::takeLocalControl() {
    _local = true;
    if (_owner && _owner->motion()) {
        _owner->motion()->startFlightModelCycle();
        _owner->motion()->setSlaveMode(false);
    }
    if (_owner && _owner->brain()) {
        // A brain with a mission character has that character restarted; only a brain without one
        // is initialised anew.
        if (MissionDllCharacter* character = _owner->brain()->getCharacter())
            character->restart();
        else
            _owner->brain()->initBrain(false);
    }
}

// The reverse of takeLocalControl: the timers stop and the motion becomes a slave, so the local
// flight model and brain do not compete with the controlling machine.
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
    sendNetMessage(message);
}

void EntityNetControl::refuse(int kind, int sender) const {
    plat::log::warningLimited("entity " + std::to_string(kind),
                              "entity message %d about %08x from player %d refused: the sender is not entitled to it", kind,
                              packedOf(_owner), sender);
}

bool EntityNetControl::handleMessage(BitPackBuffer& stream, int kind, int sender) {
    // Reading has to start at the beginning, even if the stream was already read before this call.
    stream.rewind();
    switch (kind) {
    case NetDamageMessage::kKind: {
        NetDamageMessage m;
        // The read must come first, since the other checks use the fields it fills. A message that
        // fails here still returns true, because its kind belongs to this class.
        if (!m.read(stream) || !names(_owner, m.entity()) || !known(m.attacker()) || !_owner->status()) return true;
        // known() has already passed, so a null attacker here means that the message named none.
        CEntity* attacker = m.attacker() ? EntityRegistry::findByPackedId(m.attacker()) : nullptr;
        _owner->status()->applyDamage(m.damage(), m.level(),
                                      attacker && attacker->descriptor() ? attacker->descriptor()->id : nullEntityId);
        return true;
    }
    case ScenarioScriptMessage::kMotionKind:
    case ScenarioScriptMessage::kTriggerKind: {
        ScenarioScriptMessage m(kind);
        if (!m.read(stream) || !names(_owner, m.entity()) || !_owner->scenarioSensor()) return true;
        // Only the machine that runs the entity's scripts steps them.
        if (_local || sender != _controller) {
            refuse(kind, sender);
            return true;
        }
        ScenarioSensor* sensor = _owner->scenarioSensor();
        (kind == ScenarioScriptMessage::kMotionKind ? sensor->motionScript() : sensor->triggerScript())
            .handleNetworkMessage(m);
        return true;
    }
    case NetEntityEventMessage::kHit: {
        HitMessage m;
        if (!m.read(stream) || !names(_owner, m.entity()) || !known(m.attacker()) || !_owner->status()) return true;
        CEntity* attacker = m.attacker() ? EntityRegistry::findByPackedId(m.attacker()) : nullptr;
        const float damage = m.damage();
        // receiveHit itself judges whether the sender may report this hit; false leads to the log
        // line.
        if (!_owner->status()->receiveHit(sender, attacker ? attacker->descriptor()->id : nullEntityId, m.destroyed(), damage))
            refuse(kind, sender);
        return true;
    }
    case NetEntityEventMessage::kCollision: {
        // The zeros are overwritten by read(). For this kind, value() is the packed id of the
        // other entity in the collision.
        NetEntityEventMessage m(kind, 0, 0);
        if (!m.read(stream) || !names(_owner, m.entity()) || !known(m.value()) || !_owner->collision()) return true;
        if (!_owner->collision()->handleRemoteCollision(sender, m.value(), now())) refuse(kind, sender);
        return true;
    }
    default:
        return false;
    }
}

namespace {
// The entity kinds build the plain network control through this row.
[[maybe_unused]] const bool netControlRowFilled =
    (entityComponents.makeNetControl = [](CEntity* owner) -> EntityNetControl* {
        // When memory runs out this returns null instead of throwing, so the caller has to check
        // the result.
        return new (std::nothrow) EntityNetControl(owner);
    },
     true);
}  // namespace
