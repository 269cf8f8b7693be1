/*
 * Holds a flight's members, targets and waypoint path, and works out its leader, its strength and
 * its arrival times. Members are stored as ids and looked up in the registry at each use, and
 * isAliveAndControlled decides which of them count. When a member is lost, onMemberLost renumbers
 * the leading slots, and getLeader then relies on those positions to find the member at position
 * 0. Waypoints are edited singly, and recomputeTimes has to be called to bring the times in line
 * with changed positions or speeds. A static initializer at the end lets the entity code ask a
 * formation for its number.
 */
#include "MBrain/Formation.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/FormationMembership.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"

namespace {
constexpr int kLeaderSlots = 4;
// Leaving a waypoint of this stage costs an extra 60 seconds in recomputeTimes.
constexpr int kStayStage = 2;
constexpr double kStaySeconds = 60.0;

// Only name is converted, so upper must already be in capitals. Both strings must end together:
// "Austin" matches "AUSTIN", "Austin2" does not.
bool sameUpper(const std::string& name, const char* upper) {
    size_t i = 0;
    // The cast matters because toupper is undefined for negative char values other than EOF.
    for (; i < name.size() && upper[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i]) return false;
    return i == name.size() && !upper[i];
}

void copyWaypointName(char (&out)[16], const char* name) {
    std::memset(out, 0, sizeof out);
    if (!name) return;
    size_t n = std::strlen(name);
    // Names of more than 10 characters keep their first 9.
    if (n > 10) n = 9;
    // At most 10 bytes go into the 16 zeroed ones, so the name is always terminated. "CHECKPOINT"
    // is kept whole, while the 11 characters of "CHECKPOINT1" become "CHECKPOIN".
    std::memcpy(out, name, n);
}
}  // namespace

Formation::Formation() = default;

// A formation built this way starts active, unlike a default one. A callsign outside the accepted
// values leaves the default of 8.
Formation::Formation(int number, int callsign, const std::string& name) : _name(name), _number(number), _active(1) {
    setCallsign(callsign);
}

void Formation::setCallsign(int kind) {
    if (kind >= 1 && kind <= 10)
        _callsign = kind;
    else if (kind == -1)
        _callsign = kDefaultCallsign;
}

const char* Formation::callsignName(int kind) {
    static const char* const kNames[] = {"Austin", "Buick", "Corvette", "Dodge",  "Ford",
                                         "Olds",   "Enemy", "Other",    "T-Bird", "Stingray"};
    // Kinds count from 1 and the table from 0, so the default callsign 8 reads entry 7, "Other".
    return kind >= 1 && kind <= 10 ? kNames[kind - 1] : "Unknown";
}

// Uses the name as it is at the call; after a later setName the colour stays until this runs
// again.
void Formation::setPathColourByCallsign(int32_t defaultColour) {
    if (sameUpper(_name, "AUSTIN")) _pathColour = 0x7A5C0A;
    else if (sameUpper(_name, "BUICK")) _pathColour = 0x51DE;
    else if (sameUpper(_name, "CORVETTE")) _pathColour = 0xDE005B;
    else if (sameUpper(_name, "DODGE")) _pathColour = 0xB2;
    else _pathColour = defaultColour;
}

// Looks at the stored id only, so the slot of a member that no longer exists still counts as used.
int Formation::firstFreeSlot() const {
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (_members[slot].isNull()) return slot;
    return kSlotCount;
}

int Formation::countAlive() const {
    int n = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (isAliveAndControlled(getMember(slot))) ++n;
    return n;
}

// With slot 1 lost, slots 0, 2 and 3 get positions 0, 1 and 2. An empty slot counts as lost too.
// Positions are derived from the slot, not from the old position, so running this twice gives the
// same result.
void Formation::renumber() {
    int lost = 0;
    for (int slot = 0; slot < kLeaderSlots; ++slot) {
        CEntity* e = getMember(slot);
        FormationMembership* m = e && e->descriptor() ? e->descriptor()->formation : nullptr;
        if (!m || !isAliveAndControlled(e)) {
            ++lost;
            continue;
        }
        m->position = slot - lost;
    }
}

// Losses are read from each member's status, so the lost member's status must be updated before
// this call. Its id stays in its slot.
int Formation::onMemberLost(CEntity*) {
    renumber();
    const int alive = countAlive();
    if (alive == 0) _active = 0;
    return alive;
}

CEntity* Formation::getMember(int slot) const {
    if (slot < 0 || slot >= kSlotCount || _members[slot].isNull()) return nullptr;
    return EntityRegistry::findById(_members[slot]);
}

void Formation::setMember(int slot, const EntityId& id) {
    if (slot >= 0 && slot < kSlotCount) _members[slot] = id;
}

bool Formation::isAliveAndControlled(const CEntity* entity) {
    if (!entity || !entity->status()) return false;
    const MStatus* s = entity->status();
    int life = s->lifeStatus();
    return life != MStatus::DESTROYED && life != MStatus::KILLED && s->controlStatus() != MStatus::UNCONTROLLED;
}

// Depends on renumber: once the member at position 0 is lost, this returns null until the
// positions have been closed up.
CEntity* Formation::getLeader() const {
    for (int slot = 0; slot < kLeaderSlots; ++slot) {
        CEntity* e = getMember(slot);
        if (!isAliveAndControlled(e)) continue;
        const EntityDescriptor* d = e->descriptor();
        if (d && d->formation && d->formation->position == 0) return e;
    }
    return nullptr;
}

bool Formation::sameFormation(const CEntity* entity) const {
    if (!entity || !entity->descriptor() || !entity->descriptor()->formation) return false;
    const Formation* other = entity->descriptor()->formation->formation;
    // Numbers are compared, not addresses, so two Formation objects with the same number count as
    // one flight.
    return other && other->getNumber() == _number;
}

// The new waypoint's speed stays 0, and recomputeTimes stops at such a waypoint until setWaypoint
// gives it a speed.
void Formation::addWaypoint(float x, float y, float z, double time, int stage, const char* name, int index) {
    FormationWaypoint w;
    w.x = x;
    w.y = y;
    w.z = z;
    w.time = time;
    w.stage = stage;
    copyWaypointName(w.name, name);
    if (index < 0 || index > getWaypointCount())
        _waypoints.push_back(w);
    else
        _waypoints.insert(_waypoints.begin() + index, w);
}

FormationWaypoint Formation::getWaypoint(int index) const {
    if (_waypoints.empty()) return FormationWaypoint{};
    if (index < 0 || index >= getWaypointCount()) index = 0;
    return _waypoints[static_cast<size_t>(index)];
}

bool Formation::setWaypoint(int index, const FormationWaypoint& waypoint) {
    if (index < 0 || index >= getWaypointCount()) return false;
    _waypoints[static_cast<size_t>(index)] = waypoint;
    // The caller's name may fill all 16 bytes; the forced zero keeps it readable as a string.
    _waypoints[static_cast<size_t>(index)].name[15] = '\0';
    return true;
}

// Starts from the first waypoint's time and leaves the last waypoint's time as it is. A false
// return partway keeps the times already written for earlier waypoints.
bool Formation::recomputeTimes() {
    int n = getWaypointCount();
    if (n <= 1) return false;
    double t = _waypoints[0].time;
    for (int i = 1; i < n - 1; ++i) {
        FormationWaypoint& w = _waypoints[static_cast<size_t>(i)];
        const FormationWaypoint& prev = _waypoints[static_cast<size_t>(i - 1)];
        if (w.speed == 0.0f) return false;
        double dx = static_cast<double>(w.x) - prev.x, dy = static_cast<double>(w.y) - prev.y;
        // A leg whose own speed is unset would divide by zero; it ends the recomputation too.
        if (prev.speed == 0.0f) return false;
        // Distance is horizontal. From time 100, a leg of dx = 3000 and dy = 4000 at speed 250
        // takes 20, giving 120, or 180 if the leg starts at a stay waypoint.
        t += std::sqrt(dx * dx + dy * dy) / prev.speed;
        if (prev.stage == kStayStage) t += kStaySeconds;
        w.time = t;
    }
    return true;
}

// Height and times stay unchanged, so recomputeTimes must follow if the times are to match the new
// legs.
void Formation::setWaypointPosition(int index, float x, float y) {
    if (index < 0 || index >= getWaypointCount()) return;
    _waypoints[static_cast<size_t>(index)].x = x;
    _waypoints[static_cast<size_t>(index)].y = y;
}

// Both targets are replaced together; pass nullEntityId to clear one.
void Formation::setTargets(int slot, const EntityId& first, const EntityId& second) {
    if (slot < 0 || slot >= kSlotCount) return;
    _targets[0][slot] = first;
    _targets[1][slot] = second;
}

EntityId Formation::getTarget(int slot, int which) const {
    if (slot < 0 || slot >= kSlotCount || which < 0 || which > 1) return nullEntityId;
    return _targets[which][slot];
}

// Two entities without a formation do not count as being in the same one, since a null on either
// side gives false.
bool FormationMembership::sameFormation(const CEntity* entity) const {
    if (!formation || !entity || !entity->descriptor() || !entity->descriptor()->formation) return false;
    const Formation* other = entity->descriptor()->formation->formation;
    return other && other->getNumber() == formation->getNumber();
}

namespace {
// The entity's collisions ask an entity's formation its number through this row.
[[maybe_unused]] const bool formationRowFilled =
    (entityComponents.formationNumber = [](const Formation& formation) { return formation.getNumber(); }, true);
}  // namespace
