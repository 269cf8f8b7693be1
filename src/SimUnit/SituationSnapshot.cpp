/*
 * Rebuilds a fixed-size record of the mission from the live formations and the object index.
 * refresh() clears the old record, takes the clock time and mission name, then fills the flights
 * and after them the entities. The helpers above it reduce live objects to plain values, so the
 * record holds no pointers to entities. What does not fit in the arrays is left out.
 */
#include "SimUnit/SituationSnapshot.h"

#include <cstring>

#include "CEntity/CEntity.h"
#include "MBrain/FormationsManager.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "SimUnit/MissionContext.h"

namespace {
constexpr float kNauticalMile = 1854.0f;

// A null entity or one without a status counts as not alive, and so does an uncontrolled one, even
// if it is not destroyed.
bool alive(const CEntity* e) {
    if (!e || !e->status()) return false;
    const MStatus* s = e->status();
    return s->lifeStatus() != MStatus::DESTROYED && s->lifeStatus() != MStatus::KILLED &&
           s->controlStatus() != MStatus::UNCONTROLLED;
}

SnapshotIdentity identityOf(const EntityId& id) {
    SnapshotIdentity out;
    out.objectType = id.objectType;
    out.sequence = id.sequence;
    out.parentType = id.parentType;
    out.parentSequence = id.parentSequence;
    out.packed = static_cast<int32_t>(id.cachedPacked);
    return out;
}

SnapshotMember memberOf(const CEntity* e) {
    SnapshotMember m;
    if (!e || !e->descriptor()) return m;
    m.identity = identityOf(e->descriptor()->id);
    m.objectType = e->descriptor()->id.objectType;
    m.typeCode = e->descriptor()->typeCode;
    return m;
}

// Zero-fills first and copies at most size - 1 bytes, so the result is terminated: a 16-byte name
// keeps 15 characters. Null text gives an empty string.
void copyText(char* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text) std::memcpy(out, text, strnlen(text, size - 1));
}
}  // namespace

SituationSnapshot& SituationSnapshot::instance() {
    static SituationSnapshot snapshot;
    return snapshot;
}

int SituationSnapshot::classOf(int t) {
    switch (t) {
    case 2: case 3: case 28: return 1;
    case 15: case 16: return 2;
    case 12: case 13: case 29: case 30: return 3;
    case 5: case 6: return 4;
    case 8: case 9: return 5;
    case 10: return 6;
    default: return 0;
    }
}

float SituationSnapshot::engagementRange(int objectType, int typeCode) {
    if (objectType != 8) return 0.0f;
    switch (typeCode) {
    case 290: case 340: return 20.0f * kNauticalMile;
    // 9 x 1854 gives 16686 metres.
    case 300: return 9.0f * kNauticalMile;
    case 320: return 12.0f * kNauticalMile;
    default: return 0.0f;
    }
}

void SituationSnapshot::refresh() {
    // Returning before anything is cleared keeps the previous record whole.
    if (!theSimulationClock || !theSimObjectIndex || !theFormationsManager || !missionContext()) return;
    for (SnapshotEntity& e : entities) e = SnapshotEntity{};
    for (SnapshotFlight& f : flights) f = SnapshotFlight{};
    entityCount = 0;
    playerFlight = 0;

    const double t = theSimulationClock->getTime();
    // The offset goes into missionTime only; entity positions below are taken at t without it. The
    // cast drops the fraction.
    missionTime = static_cast<int32_t>(t + theSimulationClock->getTimeOffset());
    copyText(missionName, sizeof missionName, missionContext()->missionName().c_str());
    if (Formation* own = theFormationsManager->getFormationOf(playerEntity)) playerFlight = own->getNumber();

    for (int id = 0; id < kMaxFlights; ++id) {
        Formation* f = theFormationsManager->getFormation(id);
        if (!f) continue;
        CEntity* leader = f->getLeader();
        CEntity* second = f->getMember(1);
        if (!alive(leader)) leader = nullptr;
        if (!alive(second)) second = nullptr;
        // A flight is recorded while either of its first two places is alive; the lost one is
        // stored as an empty member.
        if (!leader && !second) continue;
        int slot = -1;
        // Formations 1 to 6 keep their number as the slot. The others take the first free slot
        // from 7 up, so formation 0, visited first, lands in slot 7, and slot 0 stays empty.
        if (id >= 1 && id <= 6) {
            slot = id;
        } else {
            for (int s = 7; s < kMaxFlights; ++s)
                if (!flights[s].valid) {
                    slot = s;
                    break;
                }
        }
        // Ids 0 and 7 to 49 are 44 candidates for 43 slots, so the last one can find none free.
        if (slot < 0) continue;
        SnapshotFlight& out = flights[slot];
        out.valid = 1;
        if (id >= 1 && id <= 6) copyText(out.name, sizeof out.name, f->getName().c_str());
        int n = f->getWaypointCount();
        if (n > SnapshotFlight::kMaxWaypoints) n = SnapshotFlight::kMaxWaypoints;
        out.waypointCount = n;
        for (int i = 0; i < n; ++i) {
            FormationWaypoint w = f->getWaypoint(i);
            SnapshotWaypoint& sw = out.waypoints[i];
            sw.x = w.x;
            sw.y = w.y;
            sw.z = w.z;
            sw.fields[0] = w.stage;
            sw.fields[1] = static_cast<int32_t>(w.speed);
            copyText(sw.name, sizeof sw.name, w.name);
        }
        out.leader = memberOf(leader);
        out.second = memberOf(second);
    }

    SimObjectListVisitor all;
    // The visitor gathers the entities first; the filtering happens in the loop below.
    theSimObjectIndex->forAll(all);
    for (CEntity* e : all.entities) {
        if (entityCount >= kMaxEntities) break;
        if (!e || !e->descriptor() || !e->status() || e->status()->rwrAppearanceMode() == 0 || !alive(e)) continue;
        const EntityDescriptor& d = *e->descriptor();
        int cls = classOf(d.id.objectType);
        if (cls == 0) continue;
        // The slot is taken only after every skip above, so the used entries stay contiguous from
        // 0 to entityCount - 1.
        SnapshotEntity& r = entities[entityCount++];
        r.objectType = d.id.objectType;
        r.typeCode = d.typeCode;
        r.identity = identityOf(d.id);
        r.packedId = static_cast<int32_t>(d.id.packed());
        r.cachedPackedId = static_cast<int32_t>(d.id.cachedPacked);
        r.entityClass = cls;
        if (e->motion()) {
            Pose p = e->motion()->getLocation(t);
            r.x = p.position.x;
            r.y = p.position.y;
            r.z = p.position.z;
            r.heading = p.angles.yaw.value();
        }
        copyText(r.text, sizeof r.text, d.getText3().c_str());
        if (d.formation && d.formation->formation) {
            const Formation* f = d.formation->formation;
            r.flightId = f->getNumber();
            CEntity* first = f->getMember(0);
            CEntity* second = f->getMember(1);
            r.isFirstMember = first == e && alive(e) ? 1 : 0;
            r.isSecondMember = second == e && alive(e) ? 1 : 0;
            // The second member counts as lead only once the first is no longer alive. With both
            // alive, the first has isLead 1 and the second 0.
            r.isLead = (alive(first) ? first == e : (second == e && alive(e))) ? 1 : 0;
        }
        r.side = d.side;
        r.engagementRange = engagementRange(d.id.objectType, d.typeCode);
        r.valid = 1;
    }
}
