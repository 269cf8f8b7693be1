// CockpitDisplayData: the lists of the data block: the flight's waypoints, the stations' display
// slots, the tactical situation display's contacts and its range scale.
#include <cmath>
#include <cstdio>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/EntityDescriptor.h"

namespace {
// The range search stops at 89 records, so index 89 stays free for the player's target, which
// buildTsdContacts may add last. The contact array therefore needs room for at least 90.
constexpr int kTsdSearched = 89;
// What classifySymbol returns for an entity that gets no symbol; the drawn classes are 0 to 3.
constexpr int kNotShown = 4;
// Stations above this index still get their type, quantity and name, but no display slot.
constexpr int kLastFilledStation = 10;

template <size_t N>
void copyName(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from ? from : "");
}

int packedOf(const CEntity* e) { return e && e->descriptor() ? int(e->descriptor()->id.packed()) : -1; }
}  // namespace

// Returns the formation's full waypoint count, while the loop fills only waypointsHeld() entries.
// The loop reads through f, so that limit has to be 0 when f is null and the count was set to 0.
int CockpitDisplayData::setNavigation(const Formation* f, float ownX, float ownY, float ownZ) {
    _waypointCount = f ? f->getWaypointCount() : 0;
    for (int i = 0; i < waypointsHeld(); ++i) {
        const FormationWaypoint w = f->getWaypoint(i);
        WaypointEntry& e = _waypoints[size_t(i)];
        e.x = w.x, e.y = w.y, e.z = w.z;
        copyName(e.name, w.name);
        e.stage = w.stage;
        const double dx = double(w.x) - ownX, dy = double(w.y) - ownY, dz = double(w.z) - ownZ;
        // The arguments are in the order dx, dy, so the angle is in radians from the +y axis
        // towards +x: dx = 0, dy = 100 gives 0, and dx = 100, dy = 0 gives about 1.57. A waypoint
        // straight above or below gets 0.
        e.bearing = dx != 0.0 || dy != 0.0 ? float(std::atan2(dx, dy)) : 0.0f;
        e.distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return _waypointCount;
}

void CockpitDisplayData::setStations(const StationSource* stations, int count) {
    std::vector<int> shown;
    for (int i = 0; i < kStationCount; ++i) {
        StationEntry& e = _stations[size_t(i)];
        // Clearing the entry first keeps a station that is now absent from showing its former load
        // or slot.
        e = StationEntry();
        const StationSource* s = stations && i < count ? &stations[i] : nullptr;
        if (!s || !s->present) continue;
        e.typeCode = s->typeCode;
        e.quantity = s->quantity;
        copyName(e.name, s->name);
        if (i <= kLastFilledStation) shown.push_back(i);
    }
    // Left half from slot 0, right half from slot 8 inward, an odd middle one in slot 4.
    const int n = int(shown.size()), h = n / 2, odd = n % 2;
    for (int k = 0; k < h; ++k) {
        _stations[size_t(shown[size_t(k)])].displaySlot = k;
        _stations[size_t(shown[size_t(h + odd + k)])].displaySlot = 8 - k;
    }
    if (odd) _stations[size_t(shown[size_t(h)])].displaySlot = 4;
}

void CockpitDisplayData::nextRange() {
    _rangeScale = _rangeScale == 20 ? 40 : _rangeScale == 40 ? 80 : _rangeScale == 80 ? 10 : 20;
}

// Steps 80, 40, 20, 10 and back to 80; a scale outside these four falls to 20, as it does in
// nextRange.
void CockpitDisplayData::previousRange() {
    _rangeScale = _rangeScale == 10 ? 80 : _rangeScale == 20 ? 10 : _rangeScale == 80 ? 40 : 20;
}

// Writes range only for object type 8 with one of the listed type codes. In the other cases the
// caller's value stands, so it must be set before the call.
int CockpitDisplayData::classifySymbol(const CEntity* e, float& range) {
    if (!e || !e->descriptor()) return kNotShown;
    switch (e->descriptor()->id.objectType) {
    case 1: case 2: case 3: case 28: return 2;
    case 5: case 6: case 15: case 16: return 1;
    case 8:
        switch (e->descriptor()->getTypeCode()) {
        case 290: case 340: range = 37080.0f; break;
        case 300: range = 16686.0f; break;
        case 310: case 330: range = 0.0f; break;
        case 320: range = 22248.0f; break;
        default: break;
        }
        return 3;
    case 9: case 10: case 11: return 0;
    default: return kNotShown;
    }
}

// The record is written only after the last check, so a false return leaves it untouched and the
// caller can reuse the slot.
bool CockpitDisplayData::fillContact(double time, CEntity* e, TsdContact& record) {
    if (!e || !e->status() || !e->descriptor() || !e->motion()) return false;
    const Pose pose = e->motion()->getLocation(SimTime(time));
    // The fifth value of the pose: its roll, as the symbol's range.
    float range = pose.angles.roll.value();
    const int symbol = classifySymbol(e, range);
    if (symbol == kNotShown) return false;
    CEntity* target = nullptr;
    CEntity* weapon = nullptr;
    // The controller decides where the link comes from: a brain offers its target and last fired
    // weapon, a mission only the weapon, a player only the locked target.
    switch (e->status()->controlStatus()) {
    case MStatus::BRAIN_CONTROLLED:
        if (!e->brain()) return false;
        target = e->brain()->target();
        weapon = e->weaponHandler() ? e->weaponHandler()->lastFiredWeapon() : nullptr;
        break;
    case MStatus::MISSION_CONTROLLED:
        weapon = e->weaponHandler() ? e->weaponHandler()->lastFiredWeapon() : nullptr;
        break;
    case MStatus::PLAYER_CONTROLLED: {
        if (!e->cockpit()) return false;
        const EntityId locked = e->cockpit()->getLockedTarget();
        target = locked.isNull() ? nullptr : EntityRegistry::findById(locked);
        break;
    }
    default:
        break;
    }
    int linkKind = 0;
    CEntity* linked = nullptr;
    MWeapon* w = weapon ? weapon->asWeapon() : nullptr;
    // A weapon in state 1 takes precedence over the target. If that weapon has no target entity,
    // the link is dropped below and does not fall back to the target.
    if (w && w->state() == 1) {
        linked = w->targetEntity();
        linkKind = 2;
    } else if (target) {
        linked = target;
        linkKind = 1;
        // Remembered before the check on whether the target has a symbol, for buildTsdContacts to
        // use after its search.
        if (e->descriptor()->id == playerEntityId && !playerEntityId.isNull()) _tsdPlayerTarget = target->descriptor()->id;
    }
    float ignored = 0.0f;
    if (!linked || classifySymbol(linked, ignored) == kNotShown) {
        linkKind = 0;
        linked = nullptr;
    }
    record.x = pose.position.x;
    record.y = pose.position.y;
    record.id = packedOf(e);
    record.range = range;
    record.side = e->descriptor()->side;
    record.symbolClass = symbol;
    record.linkKind = linkKind;
    record.linkTarget = linked ? packedOf(linked) : -1;
    return true;
}

// A false return comes before anything is changed, so the previous contact list stays as it was.
bool CockpitDisplayData::buildTsdContacts() {
    if (!missionContext() || !playerEntity || !playerEntity->motion() || !playerEntity->descriptor()) return false;
    _tsdPlayer = playerEntity->descriptor()->id.packed();
    _tsdCount = 0;
    // Must be cleared before the loop, because fillContact sets it when the loop reaches the
    // player's own entity.
    _tsdPlayerTarget = nullEntityId;
    const double time = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    const Vec3 own = playerEntity->motion()->getPosition(SimTime(time));
    const double r = tsdRadius();
    for (const auto& [id, e] : missionContext()->missionEntities()) {
        if (_tsdCount >= kTsdSearched) break;
        if (!e || !e->motion()) continue;
        const Vec3 p = e->motion()->getPosition(SimTime(time));
        const double dx = double(p.x) - own.x, dy = double(p.y) - own.y;
        // Horizontal distance only, compared as squares to spare the root. The count moves on only
        // when fillContact succeeds, so a rejected entity's slot goes to the next one.
        if (dx * dx + dy * dy < r * r && fillContact(time, e, _tsd[size_t(_tsdCount)])) ++_tsdCount;
    }
    // When the search filled up, the player's target gets the reserved record whatever its
    // distance.
    if (_tsdCount == kTsdSearched && !_tsdPlayerTarget.isNull())
        if (fillContact(time, EntityRegistry::findById(_tsdPlayerTarget), _tsd[size_t(_tsdCount)])) ++_tsdCount;
    return true;
}
