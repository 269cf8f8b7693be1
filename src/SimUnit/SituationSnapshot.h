#pragma once
// One process-wide record of the mission at the moment the player's cockpit starts: the
// entities that appear on radar warning displays and the flights with their first waypoints.
// The cockpit's threat display reads the surface-to-air sites from it.
#include <cstdint>

#include "CEntity/EntityId.h"

struct SnapshotIdentity {
    int32_t objectType = 0, sequence = 0, parentType = 0, parentSequence = 0, packed = 0;
};

struct SnapshotEntity {
    int32_t objectType = 0;
    int32_t typeCode = 0;
    SnapshotIdentity identity;
    int32_t packedId = 0;
    int32_t cachedPackedId = 0;
    int32_t entityClass = 0;  // 1 aircraft, 2 boat, 3 building, 4 vehicle, 5 SAM site, 6 gun site
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float heading = 0.0f;
    char text[20] = {};
    int32_t visualRefs[2] = {};
    int32_t flightId = 0;
    int32_t isFirstMember = 0;
    int32_t isSecondMember = 0;
    int32_t isLead = 0;
    int32_t side = 0;
    float engagementRange = 0.0f;  // metres, surface-to-air sites only
    int32_t valid = 0;
};

struct SnapshotWaypoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t unused = 0;
    int32_t fields[2] = {};
    char name[16] = {};
};

struct SnapshotMember {
    SnapshotIdentity identity;
    int32_t objectType = 0;
    int32_t typeCode = 0;
};

struct SnapshotFlight {
    static constexpr int kMaxWaypoints = 20;
    SnapshotWaypoint waypoints[kMaxWaypoints];
    int32_t waypointCount = 0;
    int32_t valid = 0;
    char name[16] = {};
    SnapshotMember leader;
    SnapshotMember second;
};

class SituationSnapshot {
public:
    static constexpr int kMaxEntities = 300;
    static constexpr int kMaxFlights = 50;

    static SituationSnapshot& instance();

    // Rebuilds the whole record; nothing without a clock, the spatial index, the formations and
    // the mission context.
    void refresh();

    // Engagement range of a surface-to-air site (object type 8) by its type code, in metres.
    static float engagementRange(int objectType, int typeCode);
    // The class of an object type, 0 for types that are not recorded.
    static int classOf(int objectType);

    SnapshotEntity entities[kMaxEntities];
    int32_t entityCount = 0;
    SnapshotFlight flights[kMaxFlights];
    int32_t playerFlight = 0;
    int32_t missionTime = 0;
    char missionName[256] = {};
};
