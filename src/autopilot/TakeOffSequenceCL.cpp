/*
 * Builds the phase list once, at initialisation, from where the aircraft is and whether its
 * formation has waypoints. Taxi and take-off are added only on the ground, and exactly one of
 * rendezvous and climbOut follows them. The phases are members handed over by address, so this
 * object must outlive their use.
 */
#include "autopilot/TakeOffSequenceCL.h"

#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MMotion/MMotion.h"

namespace {
constexpr int kOnGround = 27;
constexpr float kRendezvousSpeed = 205.88889f;  // m/s: 400 knots
constexpr float kClimbOutSpeed = 180.15279f;    // m/s: 350 knots
}  // namespace

void TakeOffSequenceCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                     ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    // Without a motion no phase is added.
    if (!motion) return;
    if (motion->getParameter(kOnGround, time) != 0.0f) {
        const Pose here = motion->getLocation(time);
        taxi.initWithPose(time, motion, here, this, nullptr);
        taxi.toHangar = 0;
        appendPhase(&taxi);
        takeoff.initWithPose(time, motion, here, this, nullptr);
        appendPhase(&takeoff);
    }
    Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(motion->owner()) : nullptr;
    // A flight without waypoints climbs out as a lone aircraft does.
    if (f && f->getWaypointCount() > 0) {
        const FormationWaypoint w = f->getWaypoint(0);
        // Clears the condition for this run; it ends the rendezvous leg 500 m from the waypoint.
        rendezvousReached.reset(500.0f);
        rendezvous.initWithPose(time, motion, Pose(Vec3(w.x, w.y, w.z), EulerAngles()), this, &rendezvousReached);
        rendezvous.targetSpeed = kRendezvousSpeed;
        rendezvous.fixedThrottle = 0.0f;
        appendPhase(&rendezvous);
    } else {
        // Uses the caller's pose as the goal, unlike taxi and take-off, which get the current
        // location.
        climbOut.initWithPose(time, motion, pose, this, nullptr);
        climbOut.wantedSpeed = kClimbOutSpeed;
        appendPhase(&climbOut);
    }
}
