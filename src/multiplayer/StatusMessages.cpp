/*
 * Carries damage, hits, the end of the uncontrolled phase, ejections and cockpit commands between
 * machines or into a recording. A game event is packed into fixed-width fields by fillFromEvent,
 * written to a bit buffer, read back in the same order, and then applied to the entity found by
 * its packed id. Before acting, apply checks that the entity and the components it needs exist
 * and, except for hits, that the sender is acceptable. It returns 1 when the message took effect
 * and 0 when it was dropped. The two driver helpers at the top hold the ownership rule that the
 * weapon messages use as well.
 */
#include "multiplayer/StatusMessages.h"

#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "MStatus/StatusEvents.h"
#include "SimUnit/NetFieldCodes.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/EjectionManager.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"

using namespace NetFieldCodes;

// A null entity and one without net control also give 0, so callers can pass an event's subject
// without testing it first.
int driverOf(const CEntity* entity) {
    const EntityNetControl* net = entity ? entity->netControl() : nullptr;
    return net && !net->isLocal() ? net->controller() : 0;
}

// Sender 0 passes before the entity is looked at, even when it is null. Any other sender must
// match the controller of an entity that is remote here, so a network message about an entity this
// machine drives is refused.
bool sentByDriverOf(const CEntity* entity, int sender) {
    if (sender == 0) return true;
    const EntityNetControl* net = entity ? entity->netControl() : nullptr;
    return net && !net->isLocal() && net->controller() == sender;
}

// Damage.
DamageMessage::DamageMessage(uint32_t entity, float damage, int level, uint32_t attacker)
    : _damage(encodeFraction(damage)), _lifeStatus(level), _attackerId(attacker) {
    setMessageId(kKind);
    _entityId = entity;
}

float DamageMessage::damage() const { return decodeFraction(_damage); }

void DamageMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    _entityId = packedIdOf(event.subject);
    // An event of another record type still yields a valid message, with zero damage, level and
    // attacker.
    const auto* d = dynamic_cast<const DamageEventRecord*>(&event);
    _damage = encodeFraction(d ? d->damage : 0.0f);
    _lifeStatus = d ? d->lifeStatus : 0;
    _attackerId = d ? d->attacker : 0;
}

void DamageMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt10(_damage).writeInt16(uint32_t(_lifeStatus)).writeInt32(_attackerId);
}

// The field order and widths must match write and sizeInBits: after the header come 32 bits of
// entity id, 10 of damage, 16 of level and 32 of attacker, 90 in all.
bool DamageMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    uint32_t level = 0;
    buffer.readInt10(_damage).readInt16(level).readInt32(_attackerId);
    _lifeStatus = int(level);
    return !buffer.isBad();
}

int DamageMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->status() || !sentByDriverOf(e, sender())) return 0;
    onHandled();
    CEntity* attacker = _attackerId ? EntityRegistry::findByPackedId(_attackerId) : nullptr;
    // Attacker id 0 means that no attacker is known, and the damage goes on with an empty
    // EntityId. A nonzero id that finds no entity here drops the damage instead, although the
    // message already counts as handled.
    if (_attackerId && !attacker) return 0;
    // Copied first: applying raises the damage event, whose encoding may reuse this object.
    const float amount = damage();
    const int level = _lifeStatus;
    e->status()->applyDamage(amount, level, attacker && attacker->descriptor() ? attacker->descriptor()->id : EntityId{});
    return 1;
}

// Uncontrolled end.
void UncontrolledEndMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    _entityId = packedIdOf(event.subject);
    setSender(driverOf(event.subject));
}

int UncontrolledEndMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->netControl() || !e->status() || !sentByDriverOf(e, sender())) return 0;
    e->status()->handleUncontrolledEnd(1);
    onHandled();
    return 1;
}

// Hit.
HitMessage::HitMessage(uint32_t entity, uint32_t attacker, bool kill, uint32_t damageCode, int destination)
    : _attackerId(attacker), _kill(kill ? 1 : 0), _damage(damageCode & 0x3FFu) {
    setMessageId(kKind);
    setDestination(destination);
    _entityId = entity;
}

float HitMessage::damage() const { return decodeFraction(_damage); }

void HitMessage::fillFromEvent(const GameEventRecord& event) {
    _entityId = packedIdOf(event.subject);
    setSender(driverOf(event.subject));
    const auto* h = dynamic_cast<const HitEventRecord*>(&event);
    // The weapon's packed id travels as the attacker, so apply looks up the weapon and passes on
    // its descriptor id.
    _attackerId = h ? packedIdOf(h->weapon) : 0;
    _kill = h && h->destroyed ? 1 : 0;
    // The record holds a percentage, unlike the fraction in a damage event, hence the other
    // encoder for the same 10-bit field.
    _damage = encodePercent(h ? h->damagePercent : 0);
}

void HitMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt32(_attackerId).writeBool(_kill).writeInt10(_damage);
}

bool HitMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt32(_attackerId).readBool(_kill).readInt10(_damage);
    return !buffer.isBad();
}

// There is no sentByDriverOf test here, because a hit is reported to the entity's owner by another
// machine. receiveHit gets the sender and its answer becomes the result.
int HitMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->netControl() || !e->status()) return 0;
    onHandled();
    CEntity* attacker = _attackerId ? EntityRegistry::findByPackedId(_attackerId) : nullptr;
    if (_attackerId && !attacker) return 0;
    const EntityId by = attacker && attacker->descriptor() ? attacker->descriptor()->id : EntityId{};
    return e->status()->receiveHit(sender(), by, _kill != 0, damage()) ? 1 : 0;
}

// Ejection.
void EjectionMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    _entityId = packedIdOf(event.subject);
}

int EjectionMessage::apply() {
    CEntity* e = findEntity();
    if (!e || !e->netControl() || !sentByDriverOf(e, sender())) return 0;
    // Without an ejection manager nobody is ejected, yet the message still counts as handled and
    // returns 1.
    if (EjectionManager* ejection = EjectionManager::existing()) ejection->eject(e);
    onHandled();
    return 1;
}

// Cockpit command (recorded).
void CockpitCommandMessage::fillFromEvent(const GameEventRecord& event) {
    _entityId = packedIdOf(event.subject);
    const auto* c = dynamic_cast<const CockpitCommandRecord*>(&event);
    // Only 16 bits of the command travel, so the mask keeps the stored value equal to what a
    // reader gets back. A plain event supplies the command through its value, with both parameters
    // 0.
    _command = uint32_t(c ? c->command : event.value) & 0xFFFFu;
    _param1 = c ? uint32_t(c->first) : 0;
    _param2 = c ? uint32_t(c->second) : 0;
    onHandled();
}

void CockpitCommandMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt16(_command).writeInt32(_param1).writeInt32(_param2);
}

bool CockpitCommandMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt16(_command).readInt32(_param1).readInt32(_param2);
    return !buffer.isBad();
}

int CockpitCommandMessage::apply() {
    CEntity* e = findEntity();
    // Only a recording carries it: a peer never drives a cockpit through it.
    if (!e || !e->netControl() || !e->cockpit() || sender() != 0) return 0;
    GameEventPayload payload;
    // Going through int32_t restores the sign before widening: 0xFFFFFFFF becomes -1, where a
    // direct cast to a 64-bit intptr_t would give 4294967295.
    payload.word0 = intptr_t(int32_t(_param1));
    payload.word1 = intptr_t(int32_t(_param2));
    e->cockpit()->handleCommand(int(_command), &payload, 1);
    return 1;
}
