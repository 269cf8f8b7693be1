/*
 * Keeps a fixed table of threats and a list of closing missiles, and turns both into display data
 * and target choices. Lock, launch and loss reports change the table and set the status to
 * Changed; update publishes only in that state and then sets Updated. Each launch report needs its
 * matching gone report, because the per-threat missile counter decides when a removed launcher
 * really leaves the table. Threats and missiles are stored by id and looked up again at each use,
 * so a lookup may return null and has to be tested. Positions and danger flags are as old as the
 * last refresh, which lockOn runs before it chooses.
 */
#include "MCockpit/TargetTracker.h"

#include <cmath>
#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"

namespace {
constexpr int kSamLockEvent = 16;
// Launch reports with these subtypes still count against their launcher, but they stay out of the
// closing missile list.
constexpr int kChaffSubtype = 540, kFlareSubtype = 550;
constexpr int kAirToAirClass = 2, kSurfaceToAirClass = 4;

// An entity that is null or has no motion gives a default Vec3, so distances are then measured
// from that point and no error is raised.
Vec3 positionOf(CEntity* e) { return e && e->motion() ? e->motion()->getPosition(SimTime(cockpitNow())) : Vec3(); }

CEntity* resolve(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }

// Code 219 is stored as 213 when the descriptor's text contains "SU 35"; the displays receive this
// stored code. The descriptor must exist, which addThreat has tested before calling.
int32_t storedTypeCode(const CEntity* e) {
    const int32_t code = e->descriptor()->getTypeCode();
    if (code == 219 && e->descriptor()->getText1().find("SU 35") != std::string::npos) return 213;
    return code;
}

// The result is 0 for a missing weapon, which matches neither chaff nor flare, so callers have to
// test for null themselves.
int weaponSubtype(const CEntity* w) { return w && w->descriptor() ? w->descriptor()->getTypeCode() : 0; }
}  // namespace

bool TargetTracker::isSurfaceThreatType(int t) {
    return t == OT_ARMED_VEHICLE || t == OT_RADAR_SAM || t == OT_IR_SAM || t == OT_GUN_DISH || t == OT_ARMED_BOAT;
}

// The null test must come first: free entries hold a null id, so a null argument would otherwise
// match the first free slot.
int TargetTracker::find(const EntityId& id) const {
    if (id.isNull()) return -1;
    for (int i = 0; i < kCapacity; ++i)
        if (_threats[size_t(i)].entity == id) return i;
    return -1;
}

// Range is tested first and applies to every type. Inside it a surface threat is dangerous from
// any direction, while anything else also needs a relative geometry beyond kDangerAspect, with the
// sign dropped so that both sides count alike. Without an own cockpit only surface threats can
// pass.
bool TargetTracker::dangerTest(CEntity* e) const {
    if (!e || !e->descriptor()) return false;
    if ((positionOf(e) - positionOf(_entity)).length() > kDangerRange) return false;
    if (isSurfaceThreatType(e->descriptor()->id.objectType)) return true;
    const MCockpit* own = _entity ? _entity->cockpit() : nullptr;
    return own && std::fabs(own->relativeGeometryTo(e)) > kDangerAspect;
}

// Call this once, on a used entry only: the count drops unconditionally and must stay equal to the
// number of entries with a non-null id.
void TargetTracker::freeEntry(Threat& t) {
    t = Threat{};
    --_count;
}

bool TargetTracker::addThreat(CEntity* e) {
    if (!e || !e->descriptor()) return false;
    const int type = e->descriptor()->id.objectType;
    // The event is raised before the duplicate and capacity tests, so a SAM that is already held,
    // or that finds the table full, still notifies the listeners. The clock is truncated first:
    // 5.9 becomes 5 and is silent, 6.0 passes.
    if ((type == OT_RADAR_SAM || type == OT_IR_SAM) && int(cockpitNow()) > 5 && theSimGameEventHandler) {
        GameEventRecord record(kSamLockEvent, _entity);
        theSimGameEventHandler->notifyListeners(record);
    }
    if (_count >= kCapacity || find(e->descriptor()->id) >= 0) return false;
    for (Threat& t : _threats) {
        // The first free slot is taken, including one freed earlier, so slot order is not order of
        // arrival.
        if (!t.entity.isNull()) continue;
        t = Threat{};
        t.entity = e->descriptor()->id;
        t.typeCode = storedTypeCode(e);
        t.position = positionOf(e);
        t.dangerous = dangerTest(e) ? 1 : 0;
        ++_count;
        _status = Changed;
        return true;
    }
    return false;
}

bool TargetTracker::removeThreat(CEntity* e) {
    return e && e->descriptor() && removeThreat(e->descriptor()->id);
}

// A threat with missiles in flight is only marked, and keeps its slot until onMissileGone brings
// its counter to zero. The result is true for a marked threat as well as for a freed one.
bool TargetTracker::removeThreat(const EntityId& id) {
    // Callers inside the class pass the entry's own id by reference, and freeing the entry blanks
    // it. The lookup therefore has to finish first, and id must not be read after that.
    const int i = find(id);
    if (i < 0) return false;
    Threat& t = _threats[size_t(i)];
    if (t.missilesInFlight > 0)
        t.removalPending = 1;
    else
        freeEntry(t);
    _status = Changed;
    return true;
}

void TargetTracker::refreshThreats() {
    for (Threat& t : _threats) {
        if (t.entity.isNull()) continue;
        CEntity* e = resolve(t.entity);
        if (!e) {
            // The entity was deleted: nothing will report its missiles any more.
            freeEntry(t);
            continue;
        }
        t.position = positionOf(e);
        // A missile in flight keeps its launcher dangerous even when range or aspect no longer
        // qualifies.
        t.dangerous = (dangerTest(e) || t.missileFlag) ? 1 : 0;
        // This must stay the last step for the entry, since the removal may blank t. A killed
        // launcher whose missiles still fly is only marked and stays in the table.
        if (e->status() && e->status()->lifeStatus() == MStatus::KILLED) removeThreat(t.entity);
    }
    // Set even when nothing moved, so each refresh leads to a new picture at the next update.
    _status = Changed;
}

float TargetTracker::missileDistance(CEntity* weapon) const { return (positionOf(weapon) - positionOf(_entity)).length(); }

// A launcher that was not held is added first, so a launch alone is enough to make a threat. If
// the table is full and the launcher is not in it, the whole report is dropped and its missile is
// not listed either.
void TargetTracker::onMissileLaunched(CEntity* launcher, CEntity* weapon) {
    if (!launcher || !launcher->descriptor()) return;
    int i = find(launcher->descriptor()->id);
    if (i < 0) {
        addThreat(launcher);
        if (_count > kCapacity - 1 && find(launcher->descriptor()->id) < 0) return;
        i = find(launcher->descriptor()->id);
        if (i < 0) return;
    }
    Threat& t = _threats[size_t(i)];
    t.missileFlag = 1;
    ++t.missilesInFlight;
    t.dangerous = 1;
    const int sub = weaponSubtype(weapon);
    if (weapon && weapon->descriptor() && sub != kChaffSubtype && sub != kFlareSubtype) {
        const EntityId id = weapon->descriptor()->id;
        bool listed = false;
        // One weapon may stand in the list only once, however often its launch is reported.
        for (const ClosingMissile& m : _missiles) listed = listed || m.missile == id;
        if (!listed) {
            const float d = missileDistance(weapon);
            // Insertion keeps the list ascending: with 3000 and 8000 held, 5000 goes between them,
            // and an equal distance goes after the one already there. The distance is not updated
            // later, so the order stays that of the launch reports.
            auto at = _missiles.begin();
            while (at != _missiles.end() && at->distance <= d) ++at;
            _missiles.insert(at, ClosingMissile{d, id});
        }
    }
    _status = Changed;
}

// The launcher and weapon halves work independently, so either argument may be null and the other
// is still handled.
void TargetTracker::onMissileGone(CEntity* launcher, CEntity* weapon) {
    if (launcher && launcher->descriptor()) {
        const int i = find(launcher->descriptor()->id);
        if (i >= 0) {
            Threat& t = _threats[size_t(i)];
            // The guard keeps the counter from going below zero when a held launcher had no
            // counted launch.
            if (t.missilesInFlight > 0) --t.missilesInFlight;
            if (t.missilesInFlight == 0) {
                t.missileFlag = 0;
                // The counter is zero by now, so this second removal frees the entry at once
                // instead of marking it again. t is blank afterwards.
                if (t.removalPending) removeThreat(t.entity);
            }
        }
    }
    if (weapon && weapon->descriptor()) {
        const EntityId id = weapon->descriptor()->id;
        std::erase_if(_missiles, [&](const ClosingMissile& m) { return m.missile == id; });
    }
    _status = Changed;
}

// Refreshing first drops deleted entities and updates the table. The search then keeps the
// smallest distance under kLockRange; the comparison is strict, so an entity exactly at the limit
// is left out and the lower slot wins a tie. Any applies no filter beyond the side test.
CEntity* TargetTracker::lockOn(int kind) {
    refreshThreats();
    if (!_entity || !_entity->descriptor()) return nullptr;
    const Vec3 own = positionOf(_entity);
    float best = kLockRange;
    CEntity* result = nullptr;
    for (const Threat& t : _threats) {
        CEntity* e = resolve(t.entity);
        if (!e || !e->descriptor()) continue;
        if (isSameIdAndNotSuspended(e->descriptor()->side, _entity->descriptor()->side)) continue;
        if (kind == Air && e->descriptor()->groundObject != 0) continue;
        if (kind == GroundBound && e->descriptor()->groundObject == 0) continue;
        // An entity without a status cannot be shown to be player controlled, so it is skipped for
        // this kind.
        if (kind == PlayerControlled && !(e->status() && e->status()->controlStatus() == MStatus::PLAYER_CONTROLLED))
            continue;
        const float d = (positionOf(e) - own).length();
        if (d < best) {
            best = d;
            result = e;
        }
    }
    return result;
}

// Reads the stored flag and runs no new test, so the answer is as old as the last add, launch or
// refresh. An entity that is not held gives 0.
int32_t TargetTracker::isDangerous(const CEntity* e) const {
    if (!e || !e->descriptor()) return 0;
    const int i = find(e->descriptor()->id);
    return i < 0 ? 0 : _threats[size_t(i)].dangerous;
}

bool TargetTracker::hasMissileInFlight() const {
    for (const Threat& t : _threats)
        if (!t.entity.isNull() && t.missileFlag) return true;
    return false;
}

bool TargetTracker::anyDangerous() const {
    for (const Threat& t : _threats)
        if (!t.entity.isNull() && t.dangerous) return true;
    return false;
}

// The type comes from the stored id, so the entity itself need not be looked up.
bool TargetTracker::anySurfaceDanger() const {
    for (const Threat& t : _threats)
        if (!t.entity.isNull() && t.dangerous && isSurfaceThreatType(t.entity.objectType)) return true;
    return false;
}

// The index is a table slot as taken by threat(), not a position in the packed display list.
int TargetTracker::firstAirDanger() const {
    for (int i = 0; i < kCapacity; ++i) {
        const Threat& t = _threats[size_t(i)];
        if (!t.entity.isNull() && t.dangerous && !isSurfaceThreatType(t.entity.objectType)) return i;
    }
    return -1;
}

// Returns the distance stored at the launch report, not the present one. The first match is enough
// because the list ascends by that distance.
float TargetTracker::samLaunchValue() const {
    for (const ClosingMissile& m : _missiles)
        if (MWeapon::stationClass(resolve(m.missile)) == kSurfaceToAirClass) return m.distance;
    return -1.0f;
}

// Picks the first match in launch distance order but measures its distance afresh, so the value
// follows the missile as it flies.
float TargetTracker::aaLaunchValue() const {
    for (const ClosingMissile& m : _missiles) {
        CEntity* w = resolve(m.missile);
        const int sub = weaponSubtype(w);
        if (!w || sub == kChaffSubtype || sub == kFlareSubtype) continue;
        if (MWeapon::stationClass(w) != kAirToAirClass) continue;
        return missileDistance(w);
    }
    return -1.0f;
}

// Used slots are packed without gaps: threats in slots 0 and 2 become display entries 0 and 1 with
// a count of 2. With empty set, both the threat list and the emitters are sent with a count of
// zero.
void TargetTracker::publish(bool empty) {
    if (!cockpitSharedData) return;
    // The threats in slot order, packed: the display copies the first count of them.
    std::array<CockpitDisplayData::Threat, kCapacity> out{};
    int used = 0;
    if (!empty)
        for (const Threat& t : _threats) {
            if (t.entity.isNull()) continue;
            CockpitDisplayData::Threat& o = out[size_t(used++)];
            o.used = true;
            o.typeCode = t.typeCode;
            o.x = t.position.x, o.y = t.position.y, o.z = t.position.z;
            o.missile = t.missileFlag;
            o.dangerous = t.dangerous;
        }
    cockpitSharedData->setThreats(out.data(), used);
    // The radar warning page's emitters: the used threats, a locking one blinking.
    std::array<MfdFeed::RwrEmitter, MfdFeed::kRwrEmitters> rwr{};
    int n = 0;
    for (const CockpitDisplayData::Threat& t : out)
        if (t.used && n < MfdFeed::kRwrEmitters) rwr[size_t(n++)] = {t.typeCode, t.x, t.y, 0, t.dangerous, 0};
    cockpitSharedData->mfd().setRwr(rwr.data(), n);
}

// Only the picture is blanked; the threats stay held. Marking the change lets the next update draw
// them again, unless the receiver's malfunction is set, in which case the blank picture remains.
void TargetTracker::clearDisplay() {
    publish(true);
    _status = Changed;
}

// Ready makes update do nothing until a report or refresh changes the table. The display is not
// touched here.
void TargetTracker::reset() {
    _threats.fill(Threat{});
    _count = 0;
    _missiles.clear();
    _status = Ready;
}

// The change is used up even when nothing is published, because the receiver is damaged or the
// cockpit is not the player's. True therefore means that a change was handled, not that the
// display was written.
bool TargetTracker::update() {
    if (_status != Changed) return false;
    const MCockpit* own = _entity ? _entity->cockpit() : nullptr;
    const bool rwrDamaged = own && const_cast<MCockpit*>(own)->malfunctions().isSet(27);
    if (!rwrDamaged && own && own->isPlayerCockpit()) publish(false);
    _status = Updated;
    return true;
}
