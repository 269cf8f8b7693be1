/*
 * Watches the aircraft round the player and has vector calls spoken about them, driven by a
 * repeating timer. Each tick goes through update, which counts down the start-up, then sets the
 * search region, and from then on runs scan. scan filters what the region holds and passes it to
 * trackContact, whose slots decide whether a contact is new, due again or silent; a call then goes
 * through issueCall and callVector to the sounds manager. _now is set by scan and shared by the
 * steps below it. Separate one-shot events bring in crashes, take-offs, landings and waypoints,
 * most of which end in a bounded list of records.
 */
#include "radio/FlightController.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"

#include <cmath>
#include <cstring>

#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/Matrix4.h"
#include "kernel/SimSettings.h"
#include "SimUnit/MissionContext.h"
#include "platform/crt.h"
#include "radio/MissionSoundsManager.h"
#include "radio/TallyManager.h"
#include "radio/TowersManager.h"

namespace {
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
// A null id gives null without asking the registry.
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
}  // namespace

FlightController* theFlightController = nullptr;

namespace {
float terrainAt(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

// An entity without a status object counts as alive.
bool outOfPlay(const CEntity* e) {
    const int life = e->status() ? e->status()->lifeStatus() : MStatus::ALIVE;
    return life == MStatus::DESTROYED || life == MStatus::KILLED || life == MStatus::NOT_ACTIVE;
}

// Players of the session are those with a name.
int sessionPlayers() {
    // Slots run from 1 to 16. The manager is used unchecked, so the caller must know it exists, as
    // activate does.
    int n = 0;
    MultiplayerPlayers* mp = multiplayerPlayers();
    for (int p = 1; p <= 16; ++p) n += !mp->getPlayerName(p).empty();
    return n;
}

// The player's side decides while he has an entity. Without one a session uses the local player's
// side, where 0 makes everyone a friend; outside a session side 1 is the friendly one. The contact
// must have a descriptor.
bool isFriend(const CEntity* contact) {
    const int side = contact->descriptor()->side;
    if (playerEntity && playerEntity->descriptor()) return isSameIdAndNotSuspended(playerEntity->descriptor()->side, side);
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (mp && isMultiplayerSession()) {
        const int local = mp->getPlayerSide(mp->localPlayer());
        return local == 0 || side == local;
    }
    return side == 1;
}

uint32_t scheduleRepeating(SimEvent* event, double due, double period) {
    const uint32_t id = theSimGameEventHandler->scheduleEvent(event, due, period);
    // An id of 0 means the event was not scheduled, so it is still owned here and has to be
    // deleted. Callers keep that 0 as "no timer".
    if (!id) delete event;
    return id;
}
}  // namespace

// Whole from the start: the reports come all through a mission, and the list grew in steps.
FlightController::FlightController() { _reports.reserve(kKeptReports); }
FlightController::~FlightController() = default;

int FlightController::activate() {
    if (!theSimGameEventHandler) return 0;
    if (isAllOutWarGame()) return 1;
    _active = true;
    _period = 12.0;
    // Each named player adds a second to the period: four players give 16 s instead of 12.
    if (multiplayerPlayers() && isMultiplayerSession()) _period += sessionPlayers();
    // One timer of each kind, however often a mission starts.
    if (_timerId) theSimGameEventHandler->cancelEvent(_timerId);
    if (_tallyTimerId) theSimGameEventHandler->cancelEvent(_tallyTimerId);
    const double now = simNow();
    _timerId = scheduleRepeating(new FlightControllerTimer, now + _period, _period);
    // Whole ticks that fit in 50 s: 4 at a period of 12, 3 at 16. They are spent in update before
    // anything else happens.
    _startupTicks = 50 / int(_period);
    const std::string key = (missionContext() ? missionContext()->missionName() : std::string()) + " Voice";
    // The underscore closes the file prefix, so a setting ending in \rd becomes \rd_ and a word
    // can be added directly.
    _controllerVoice = std::string(readSimSettingString("Sound", key.c_str(), "Stitched\\Controller_US\\rd")) + "_";
    _refuelVoice = std::string(readSimSettingString("Sound", "Refuel", "Stitched\\Refuel\\tp")) + "_";
    // Due at once and then each 60 s, unlike the controller's own timer, which first waits a full
    // period.
    _tallyTimerId = scheduleRepeating(new TallyManager, now, 60.0);
    return int(_tallyTimerId);
}

void FlightController::deactivate() {
    if (theSimGameEventHandler) {
        if (_timerId) theSimGameEventHandler->cancelEvent(_timerId);
        if (_tallyTimerId) theSimGameEventHandler->cancelEvent(_tallyTimerId);
    }
    // Cleared even when the simulation is already gone, so a later activate does not cancel ids
    // that belonged to an earlier one.
    _timerId = _tallyTimerId = 0;
    _active = false;
}

// With a period of 12 the ticks at 12, 24, 36 and 48 s only count down. The one at 60 s places the
// region if the player has a motion, and the first scan comes at 72 s. The region outlasts
// deactivate, so a second activation scans one tick sooner.
void FlightController::update() {
    if (_startupTicks > 0) {
        --_startupTicks;
        return;
    }
    CEntity* player = playerEntity;
    if (!player || !player->motion()) return;
    if (!_hasRegion) {
        _region = SphereRecord();
        _region.radius = kRegionHalfSize;
        _region.worldCentre = player->motion()->getPosition(SimTime(simNow()));
        _hasRegion = true;
        return;
    }
    scan(player);
}

void FlightController::scan(CEntity* player) {
    _now = simNow();
    const Vec3 p = player->motion()->getPosition(SimTime(_now));
    // Out of play or within 50 m of the ground, the player gets no scan. The slots keep their
    // contents and seen flags until the next full one.
    if (outOfPlay(player) || std::fabs(p.z - terrainAt(p.x, p.y)) < 50.0f) return;
    _region.worldCentre = p;
    // Without an index the list must be emptied, or the pointers from an earlier scan would be
    // walked again.
    if (theSimObjectIndex) theSimObjectIndex->forEachMatching(_region, _found);
    else _found.entities.clear();
    // Mark and sweep: trackContact sets the flag again for the contacts it meets, and the loop at
    // the end frees the slots left at 0.
    for (ControllerContact& c : _contacts) c.seen = 0;
    const CEntity* wingman = nullptr;
    if (player->descriptor() && player->descriptor()->formation && player->descriptor()->formation->formation)
        wingman = player->descriptor()->formation->formation->getMember(1);
    for (CEntity* e : _found.entities) {
        // The player himself and member 1 of his formation are never called out. The descriptor
        // and motion tests here let the steps below use both unchecked.
        if (e == player || e == wingman || !e->descriptor() || !e->motion()) continue;
        const int type = e->descriptor()->id.objectType;
        if ((type != 2 && type != 3 && type != 28) || outOfPlay(e)) continue;
        const Vec3 t = e->motion()->getLocation(SimTime(_now)).position;
        // A contact must be more than 175 m above the terrain beneath it; one that sinks lower
        // loses its slot in this same scan.
        if (t.z <= terrainAt(t.x, t.y) + 175.0f) continue;
        // Player minus contact, the same sense as the offset kept in the slot, so that isReportDue
        // can subtract the two.
        const Vec3 d(p.x - t.x, p.y - t.y, p.z - t.z);
        const float range = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (isFriend(e) && range > 10.0f) continue;
        trackContact(e->descriptor()->id, TowersManager::getCallsignName(e), range, d, e);
    }
    for (ControllerContact& c : _contacts)
        if (!c.seen) freeSlot(c);
}

void FlightController::freeSlot(ControllerContact& slot) {
    slot.entityId = nullEntityId;
    slot.range = 0.0f;
    slot.offset = Vec3();
    slot.countdown = slot.seen = 0;
    slot.callsign.clear();
}

// Three passes: reject a callsign another slot already holds, refresh the contact's own slot, else
// take a free one. With all slots taken the contact is passed over and tried again at the next
// scan.
void FlightController::trackContact(const EntityId& id, const std::string& callsign, float range, const Vec3& d,
                                    CEntity* contact) {
    // The comparison ignores case, and two empty callsigns are equal as well, so the first contact
    // to take a slot keeps the name until that slot is freed.
    for (const ControllerContact& c : _contacts)
        if (!c.entityId.isNull() && c.entityId != id && plat::crt::stricmp(c.callsign.c_str(), callsign.c_str()) == 0) return;
    for (ControllerContact& c : _contacts) {
        if (c.entityId != id || id.isNull()) continue;
        c.range = range;
        c.seen = 1;
        // The range is tested first, so the countdown stands still while the contact is too near
        // or too far to be called.
        if (rangeInMiles(range) == -1 || !isReportDue(c, d)) return;
        // The offset and countdown restart together at a call, so the next one is measured from
        // here.
        c.offset = d;
        c.countdown = 60;
        issueCall(contact, false);
        return;
    }
    for (ControllerContact& c : _contacts) {
        if (!c.entityId.isNull()) continue;
        c.entityId = id;
        c.range = range;
        c.offset = d;
        c.countdown = 60;
        c.seen = 1;
        c.callsign = callsign;
        // The slot is taken even when the range cannot be called; such a contact gets the short
        // form later, since the full one belongs to a new slot.
        if (rangeInMiles(range) != -1) issueCall(contact, true);
        return;
    }
}

// Due after five checks, as 60 falls by 12 each time to 0, or sooner if the contact has moved far
// enough relative to the player. This changes the countdown, so it must be asked once per contact
// and scan.
bool FlightController::isReportDue(ControllerContact& slot, const Vec3& d) {
    slot.countdown -= 12;
    if (slot.countdown <= 0) {
        slot.countdown = 60;
        return true;
    }
    const Vec3 moved(d.x - slot.offset.x, d.y - slot.offset.y, d.z - slot.offset.z);
    const int metres = int(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z));
    // Whole division: 11123 m gives 5 and is not due, 11124 m gives 6 and is.
    return metres / 1854 > 5;
}

void FlightController::issueCall(CEntity* contact, bool full) {
    const Vec3 t = contact->motion()->getLocation(SimTime(_now)).position;
    // Written as a negated comparison so that a NaN height also ends the call.
    if (!(std::fabs(t.z - terrainAt(t.x, t.y)) > 50.0f)) return;
    callVector(contact, full);
}

void FlightController::callVector(CEntity* contact, bool full) {
    // Tested before the record is made, so calls() holds only what was handed on to be spoken.
    if (MissionSoundsManager::isGroundedOrSlow(contact)) return;
    if (_calls.size() >= kKeptReports) _calls.erase(_calls.begin());
    _calls.push_back({contact->descriptor()->id, full, _now});
    // Raised just for the length of playPhrase, so busy() is true to code that runs inside it.
    _busy = 1;
    MissionSoundsManager::instance().playPhrase(full ? "VECTOR_TO_AIRCRAFT_MESSAGE" : "SHORT_VECTOR_TO_AIRCRAFT_MESSAGE",
                                                contact, _controllerVoice.c_str(), false, 0);
    _busy = 0;
}

// Fractions are cut, not rounded: 32000 m is 17.26, becomes 17 and is called as 15. From 1 to 10
// the mile is exact, and 35.9 still counts as 35.
int FlightController::rangeInMiles(double metres) {
    const int n = int(metres * kMetresToMiles);
    if (n > 35) return -1;
    if (n > 10) return n - n % 5;
    if (n < 1) return -1;
    return n;
}

// Cuts down to the ten below: 47 gives 40 and 359 gives 350, while 9.9 gives 0 and so 360.
int FlightController::roundToTens(double degrees) {
    int t = int(degrees);
    t = t / 10 * 10;
    return t == 0 ? 360 : t;
}

// Takes the angle between the forward axis and the flattened direction to the point, then uses the
// sign of their cross product to tell left from right. With forward (0, 1), a point at (1, 0) has
// a negative product and gives about 90; one at (-1, 0) has a positive product and gives about
// 270.
float FlightController::bearingDegrees(const Pose& pose, const Vec3& point) {
    Matrix4 m;
    m.translateLocal(pose.position);
    m.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
    const Vec3 f(m(1, 0), m(1, 1), m(1, 2));
    Vec3 d = point.x == 0.0f && point.y == 0.0f && point.z == 0.0f
                 ? f
                 : Vec3(point.x - pose.position.x, point.y - pose.position.y, point.z - pose.position.z);
    d.z = 0.0f;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Keeps a point straight above or below from dividing by zero.
    if (len == 0.0f) len = 1.0f;
    d.x /= len;
    d.y /= len;
    float c = d.x * f.x + d.y * f.y;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    const float theta = std::acos(c);
    const float s = f.x * d.y - f.y * d.x;
    // The factor is 360 / 6.28, so the full circle of 6.28 used here comes out as 360.
    return s > 0.0f ? (6.28f - theta) * 57.32484f : theta * 57.32484f;
}

namespace {
// Compares only the prefix's length and ignores case, so "ch-53e" matches "CH-53".
bool startsWith(const char* name, const char* prefix) { return plat::crt::strnicmp(name, prefix, std::strlen(prefix)) == 0; }
bool named(const char* name, const char* four, const char* five) { return startsWith(name, four) || startsWith(name, five); }

const char* largeAircraft(const char* name, const char* otherwise) {
    if (named(name, "C130", "C-130")) return "C130";
    if (named(name, "B707", "B-707")) return "B707";
    if (named(name, "IL76", "IL-76")) return "IL76";
    return otherwise;
}
}  // namespace

std::string FlightController::aircraftTypeWord(const CEntity* entity) {
    if (!entity || !entity->descriptor()) return "AIRTARGET";
    char name[20] = {};
    entity->descriptor()->copyName(name, sizeof name);
    const int type = entity->descriptor()->id.objectType;
    // These two object types are told apart by name alone; the type codes below serve the rest.
    if (type == 1 || type == 2) {
        if (named(name, "MI24", "MI-24")) return "MI24";
        if (startsWith(name, "MI8") || startsWith(name, "MI-8")) return "MI8";
        if (named(name, "UH60", "UH-60")) return "UH60";
        if (named(name, "CH53", "CH-53")) return "CH53";
        return "AIRTARGET";
    }
    switch (entity->descriptor()->getTypeCode()) {
    case 100: return "F16";
    case 110: return "F15";
    case 120: return "F4";
    case 130: return "KFIR";
    case 140: return "LAVI";
    case 150: return "MIG21";
    // Codes 160, 211 and 212 each cover several aircraft, so the name has to decide between them.
    case 160: return named(name, "SU22", "SU-22") ? "SU22" : "MIG23";
    case 170: return "MIG25";
    case 180: return "MIG29";
    case 190: return "MIRAGE";
    case 200: return "PHANTOM2000";
    case 210: return "MIG17";
    case 211:
        if (named(name, "SU24", "SU-24")) return "SU24";
        if (named(name, "SU22", "SU-22")) return "SU22";
        if (named(name, "TU22", "TU-22")) return "TU22";
        return "AIRTARGET";
    case 212: return largeAircraft(name, "LARGEAIRCRAFT");
    case 214: return "F15E";
    case 215: return "F117";
    case 216: return "F22";
    case 217: return "A10";
    case 218: return "F105";
    case 219: return "SU27";
    // An unlisted code can still be one of the large aircraft known by name.
    default: return largeAircraft(name, "AIRTARGET");
    }
}

void FlightController::describeContact(uint32_t packedId, std::string& typeWord, int& range, int& bearing) const {
    CEntity* e = EntityRegistry::findByPackedId(packedId);
    // Leaves the three outputs as they were, so the caller should set them beforehand.
    if (!e || !e->motion()) return;
    const Vec3 t = e->motion()->getLocation(SimTime(simNow())).position;
    const Vec3 p = playerEntity && playerEntity->motion() ? playerEntity->motion()->getPosition(SimTime(_now)) : Vec3();
    const double dx = p.x - t.x, dy = p.y - t.y, dz = p.z - t.z;
    int n = int(std::sqrt(dx * dx + dy * dy + dz * dz) * kMetresToMiles);
    // The steps of rangeInMiles without its limits: 43 gives 40 rather than -1, and anything under
    // 1 becomes 1.
    if (n > 10) n -= n % 5;
    if (n < 1) n = 1;
    range = n;
    // Built with default angles instead of the player's own, so the bearing does not turn with his
    // aircraft.
    bearing = roundToTens(bearingDegrees(Pose(p, EulerAngles()), t));
    typeWord = aircraftTypeWord(e);
    // The two general words are lookup results, not text for a reader, so both become "target".
    if (typeWord == "AIRTARGET" || typeWord == "LARGEAIRCRAFT") typeWord = "target";
}

int FlightControllerTimer::execute() {
    // The timer is owned by the scheduler, not the controller, so the controller may be absent
    // when it runs.
    if (theFlightController) theFlightController->update();
    return 0;
}

std::string FlightControllerTimer::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController.cpp Class: FlightControllerTimer";
}

namespace {
// Events keep ids rather than pointers, because the entity may be gone by the time they run.
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
}  // namespace

void FlightController::onAircraftReport(CEntity* entity) {
    if (entity) ++_crashReports;
}

FlightControllerReport::FlightControllerReport(int flag, CEntity* shooter, CEntity* victim)
    : _flag(flag), _shooter(idOf(shooter)), _victim(idOf(victim)) {}

int FlightControllerReport::execute() {
    if (theFlightController) theFlightController->onReport();
    return 0;
}

std::string FlightControllerReport::describe() const { return "File: " __FILE__ " Class: FlightControllerReport"; }

FlightControllerCrashedReport::FlightControllerCrashedReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerCrashedReport::execute() {
    // Looked up again at execution; an aircraft removed meanwhile is not counted.
    CEntity* e = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (e && theFlightController) theFlightController->onAircraftReport(e);
    return 0;
}

std::string FlightControllerCrashedReport::describe() const { return "File: " __FILE__ " Class: FlightControllerCrashedReport"; }

FlightControllerEjectReport::FlightControllerEjectReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerEjectReport::execute() {
    CEntity* e = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (e && theFlightController) theFlightController->onEjectReport(e);
    return 0;
}

std::string FlightControllerEjectReport::describe() const {
    return "File: GlobalSimIncludes\\scl.FlightController Class: FlightControllerEjectReport";
}

// At 256 records the oldest makes room, so the list stays in order of arrival and within the space
// reserved by the constructor.
void FlightController::keep(const ReportRecord& r) {
    if (_reports.size() >= kKeptReports) _reports.erase(_reports.begin());
    _reports.push_back(r);
}

// The waypoint fields stay 0 here; reportWaypoint fills them for its own kind.
void FlightController::onReport(CEntity* entity, int kind) {
    if (!entity || !entity->descriptor()) return;
    ReportRecord r;
    r.kind = kind;
    r.entity = entity->descriptor()->id;
    r.time = simNow();
    keep(r);
}

int FlightController::reportWaypoint(CEntity* entity, int waypoint, int kind) {
    if (!entity || !entity->descriptor()) return 0;
    CEntity* player = find(playerEntityId);
    // Without a player entity the side is not checked and the report is accepted.
    if (player && player->descriptor() &&
        !isSameIdAndNotSuspended(player->descriptor()->side, entity->descriptor()->side))
        return 0;
    // Set after the side test, so an enemy's waypoint cannot replace the current one.
    _currentWaypoint = waypoint;
    ReportRecord r;
    r.kind = Waypoint;
    r.entity = entity->descriptor()->id;
    r.time = simNow();
    r.waypoint = waypoint;
    r.waypointKind = kind;
    keep(r);
    MissionSoundsManager::instance().playWaypointReport(entity, waypoint, kind);
    return 1;
}

FlightControllerAirborneReport::FlightControllerAirborneReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerAirborneReport::execute() {
    // The entity found and the controller must both exist, otherwise the event ends without a
    // record.
    if (CEntity* e = find(_entity); e && theFlightController) theFlightController->onReport(e, FlightController::Airborne);
    return 0;
}

std::string FlightControllerAirborneReport::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController Class: FlightControllerAirborneReport";
}

FlightControllerLandedReport::FlightControllerLandedReport(CEntity* entity) : _entity(idOf(entity)) {}

int FlightControllerLandedReport::execute() {
    if (CEntity* e = find(_entity); e && theFlightController) theFlightController->onReport(e, FlightController::Landed);
    return 0;
}

std::string FlightControllerLandedReport::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController Class: FlightControllerLandedReport";
}

FlightControllerWayptReport::FlightControllerWayptReport(int waypoint, int kind, CEntity* entity)
    : _waypoint(waypoint), _kind(kind), _entity(idOf(entity)) {}

int FlightControllerWayptReport::execute() {
    // The 0 that reportWaypoint gives for another side is dropped: the event runs once and has
    // nobody to tell.
    if (CEntity* e = find(_entity); e && theFlightController) theFlightController->reportWaypoint(e, _waypoint, _kind);
    return 0;
}

std::string FlightControllerWayptReport::describe() const {
    return "File: ..\\GlobalSimIncludes\\scl.FlightController Class: FlightControllerWayptReport";
}
