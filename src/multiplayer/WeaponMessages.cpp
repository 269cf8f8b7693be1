/*
 * Sends weapon events to the other players and records cockpit threats. fillFromEvent finds the
 * weapon or aircraft behind an event and stores packed ids, since pointers mean nothing on another
 * machine; apply turns the ids back into entities and drops the message if a needed one is gone.
 * Fire and launch go to the weapon's WeaponNetControl, release to the aircraft's stores, and
 * threats to its cockpit. The first three accept only the entity's driver or sender 0, while a
 * threat accepts sender 0 alone.
 */
#include "multiplayer/WeaponMessages.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "SimUnit/NetFieldCodes.h"
#include "Weapons/MWeapon.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/WeaponNetControl.h"

using namespace NetFieldCodes;

namespace {
// A WeaponEventRecord names its weapon apart from the subject; for other records the subject is
// taken as the weapon.
CEntity* weaponOf(const GameEventRecord& event) {
    if (const auto* w = dynamic_cast<const WeaponEventRecord*>(&event)) return w->weapon;
    return event.subject;
}
}  // namespace

float WeaponFireMessage::x() const { return decodePosition(_x); }
float WeaponFireMessage::y() const { return decodePosition(_y); }
float WeaponFireMessage::z() const { return decodePosition(_z); }

void WeaponFireMessage::fillFromEvent(const GameEventRecord& event) {
    CEntity* weapon = weaponOf(event);
    setDestination(kEveryPlayer);
    setSender(driverOf(weapon));
    _entityId = packedIdOf(weapon);
    const auto* w = dynamic_cast<const WeaponEventRecord*>(&event);
    // Without a weapon record the target id is 0 and the aim point falls back to a default Vec3.
    _targetId = w ? packedIdOf(w->target) : 0;
    const Vec3 at = w ? w->aim.position : Vec3();
    _x = encodePosition(at.x);
    _y = encodePosition(at.y);
    _z = encodePosition(at.z);
}

void WeaponFireMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt32(_targetId).writeInt22(_x).writeInt22(_y).writeInt22(_z);
}

// Mirrors write: after the header come 32 bits each for weapon and target and three coordinates of
// 22 bits, 130 in all.
bool WeaponFireMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt32(_targetId).readInt22(_x).readInt22(_y).readInt22(_z);
    return !buffer.isBad();
}

int WeaponFireMessage::apply() {
    CEntity* weapon = findEntity();
    if (!weapon || !weapon->netControl() || !sentByDriverOf(weapon, sender())) return 0;
    onHandled();
    // Only a WeaponNetControl can fire remotely. An entity with another kind of net control gives
    // 0, though the message has already been marked as handled.
    auto* net = dynamic_cast<WeaponNetControl*>(weapon->netControl());
    return net && net->remoteFire(_targetId, Vec3(x(), y(), z())) ? 1 : 0;
}

void WeaponLaunchMessage::fillFromEvent(const GameEventRecord& event) {
    CEntity* weapon = weaponOf(event);
    setDestination(kEveryPlayer);
    setSender(driverOf(weapon));
    _entityId = packedIdOf(weapon);
}

// Takes the same path as a fire message, but needs no target or aim point.
int WeaponLaunchMessage::apply() {
    CEntity* weapon = findEntity();
    if (!weapon || !weapon->netControl() || !sentByDriverOf(weapon, sender())) return 0;
    onHandled();
    auto* net = dynamic_cast<WeaponNetControl*>(weapon->netControl());
    return net && net->remoteLaunch() ? 1 : 0;
}

void WeaponReleaseMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    setSender(driverOf(event.subject));
    _entityId = packedIdOf(event.subject);
    // Any nonzero event value means release, and zero means stop the gun.
    _release = event.value ? 1 : 0;
}

void WeaponReleaseMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeBool(_release);
}

bool WeaponReleaseMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readBool(_release);
    return !buffer.isBad();
}

// The entity here is the aircraft carrying the stores, not the weapon, so it needs a cockpit. If
// that has no Sms, the message is dropped before it is marked as handled.
int WeaponReleaseMessage::apply() {
    CEntity* a = findEntity();
    if (!a || !a->netControl() || !a->cockpit() || !sentByDriverOf(a, sender())) return 0;
    Sms* sms = a->cockpit()->getSms();
    if (!sms) return 0;
    if (_release)
        sms->requestRelease(nullptr, 0, false);
    else
        sms->stopGun(true);
    onHandled();
    return 1;
}

void ThreatMessage::set(uint32_t threat, bool added, bool missile, uint32_t missileId) {
    _threatId = threat;
    _added = added ? 1 : 0;
    _missile = missile ? 1 : 0;
    // The missile id is kept only together with the missile flag: set(7, true, false, 12) stores 0
    // for it. This also lets fillFromEvent pass an id when the record has no missile.
    _missileId = missile ? missileId : 0;
}

void ThreatMessage::fillFromEvent(const GameEventRecord& event) {
    _entityId = packedIdOf(event.subject);
    const auto* threat = dynamic_cast<const ThreatEventRecord*>(&event);
    // Clears what an earlier event may have left in this object. With threat id 0, apply then
    // finds no threat and does nothing.
    if (!threat) {
        set(0, false, false, 0);
        return;
    }
    set(packedIdOf(threat->threat), threat->added, threat->missile != nullptr, packedIdOf(threat->missile));
}

void ThreatMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    buffer.writeInt32(_threatId).writeBool(_added).writeBool(_missile).writeInt32(_missileId);
}

bool ThreatMessage::read(BitPackBuffer& buffer) {
    if (!readEntity(buffer)) return false;
    buffer.readInt32(_threatId).readBool(_added).readBool(_missile).readInt32(_missileId);
    return !buffer.isBad();
}

// Picks one of four cockpit calls from the two flags: missile launched or gone, radar lock gained
// or lost. The threat must still exist in every case, even when the event is about its missile.
int ThreatMessage::apply() {
    CEntity* a = findEntity();
    CEntity* threat = _threatId ? EntityRegistry::findByPackedId(_threatId) : nullptr;
    // Recorded only: the router never sends it.
    if (!a || !threat || !a->cockpit() || sender() != 0) return 0;
    MCockpit* cockpit = a->cockpit();
    if (_missile) {
        CEntity* missile = _missileId ? EntityRegistry::findByPackedId(_missileId) : nullptr;
        // A missile that can no longer be found ends the replay of this event; it is not shown as
        // a radar lock instead.
        if (!missile) return 0;
        if (_added)
            cockpit->onMissileLaunched(threat, missile, 1);
        else
            cockpit->onMissileGone(threat, missile, 1);
    } else if (_added) {
        cockpit->onRadarLock(threat, true);
    } else {
        cockpit->onRadarLockLost(threat, true);
    }
    return 1;
}
