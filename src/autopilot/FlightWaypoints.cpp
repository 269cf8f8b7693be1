/*
 * Gives access to the route state in an aircraft's brain and its place in the formation. Callers
 * may pass null: reads then give 0 and writes do nothing.
 */
#include "autopilot/FlightWaypoints.h"

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "kernel/EntityDescriptor.h"

namespace flightwaypoints {

namespace {
MBrain* brainOf(const CEntity* e) { return e ? e->brain() : nullptr; }
}  // namespace

// An aircraft without a brain flies its route from the first waypoint and keeps no state.
int current(const CEntity* e) {
    const MBrain* b = brainOf(e);
    return b ? b->currentWaypoint() : 0;
}

void setCurrent(CEntity* e, int index) {
    if (MBrain* b = brainOf(e)) b->setCurrentWaypoint(index);
}

void propagateToWingmen(CEntity* e) {
    if (MBrain* b = brainOf(e)) b->propagateWaypointToWingmen();
}

// The landed flag doubles as the once-only latch: it is set after the wingmen are sent, and a
// brain already marked landed sends nobody.
void sendWingmenToLastWaypointOnce(CEntity* e) {
    MBrain* b = brainOf(e);
    if (!b || b->landed()) return;
    b->sendWingmenToLastWaypoint();
    b->setLanded(true);
}

int liveMemberCount(const Formation* formation) { return formation ? formation->countAlive() : 0; }

int position(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->position : 0;
}

}  // namespace flightwaypoints
