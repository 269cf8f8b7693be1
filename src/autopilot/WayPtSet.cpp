/*
 * Flies a flight plan with a single leg object that is set up anew for each waypoint. nextPhase
 * aims the leg, publishes the waypoint as the current one and picks the following index; step ends
 * the loop as soon as the listener is satisfied.
 */
#include "autopilot/WayPtSet.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/FlightWaypoints.h"
#include "kernel/EntityDescriptor.h"
#include "radio/FlightController.h"

void WayPtSet::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                            ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    CEntity* self = motion ? motion->owner() : nullptr;
    owner = self && self->descriptor() ? self->descriptor()->id : nullEntityId;
    formation = airfield::formationOf(self);
    nextWaypoint = flightwaypoints::current(self);
    appendPhase(&leg);
}

void WayPtSet::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    if (notifyListener(time, Pose(_motion->getPosition(time), EulerAngles()))) finish(time, 0);
}

void WayPtSet::nextPhase(const SimTime& time) {
    CEntity* self = owner.isNull() ? nullptr : EntityRegistry::findById(owner);
    // The formation may have gone with the mission: look it up again.
    formation = airfield::formationOf(self);
    // This check also guarantees a count above zero for the modulo operations below.
    if (!formation || !self || nextWaypoint < 0 || nextWaypoint >= formation->getWaypointCount()) {
        finish(time, 0);
        return;
    }
    const int count = formation->getWaypointCount();
    const FormationWaypoint w = formation->getWaypoint(nextWaypoint);
    leg.initWithPose(time, _motion, Pose(Vec3(w.x, w.y, w.z), EulerAngles()), this, nullptr);
    leg.arrivalTime = w.time;
    _phaseIndex = 0;
    leg.nextPhase(time);
    // Has to come before setCurrent, which would make both sides equal. For the same reason a
    // repeated home waypoint is not reported again.
    if (nextWaypoint != flightwaypoints::current(self) && theSimGameEventHandler) {
        // Adding count - 1 steps back without going negative: of five waypoints, 0 is preceded by
        // 4.
        const int before = formation->getWaypoint((nextWaypoint + count - 1) % count).stage;
        auto* report = new FlightControllerWayptReport(nextWaypoint, before, self);
        if (theSimGameEventHandler->scheduleEvent(report, theSimGameEventHandler->getSimTime() + 3.0, 0.0) == 0)
            delete report;
    }
    flightwaypoints::setCurrent(self, nextWaypoint);
    // Only the leader passes the waypoint on; a wingman changes just its own.
    if (formation->getLeader() == self) flightwaypoints::propagateToWingmen(self);
    if (w.stage != kHomeKind) nextWaypoint = (nextWaypoint + 1) % count;
}
