#include "autopilot/FlightWaypoints.h"

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "kernel/EntityDescriptor.h"

namespace flightwaypoints {

// The brain keeps no waypoint state yet: the loops start at the route's first waypoint.
int current(const CEntity*) { return 0; }
void setCurrent(CEntity*, int) {}
void propagateToWingmen(CEntity*) {}
void sendWingmenToLastWaypointOnce(CEntity*) {}

int liveMemberCount(const Formation* formation) {
    if (!formation) return 0;
    int n = 0;
    for (int slot = 0; slot < Formation::kSlotCount; ++slot)
        if (Formation::isAliveAndControlled(formation->getMember(slot))) ++n;
    return n;
}

int position(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->position : 0;
}

}  // namespace flightwaypoints
