/*
 * Flies a leg as three phases in the order turn, climb, track, while this loop sets the throttle
 * from the distance left and the time left. initWithPose binds the phases and the end conditions,
 * onStart may widen the pass radius, and step checks the listener before anything else.
 */
#include "autopilot/Fly2WayPt.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "autopilot/Autopilot.h"

namespace {
constexpr float kDefaultRadius = 1852.0f;  // m
constexpr float kLimitedRange = 10000.0f;  // m: the speed cap applies inside it
}  // namespace

Fly2WayPt::Fly2WayPt() {
    trackPhase.fullBankError = 0.785f;
    trackPhase.maxBank = 0.785f;
}

void Fly2WayPt::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                             ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener ? listener : &passedWaypoint);
    const int type = aircraftType();
    if (type == 212) levelAccel.wantedSpeed = 90.0f;
    else if (type == 211) levelAccel.wantedSpeed = 135.0f;
    levelAccel.initWithPose(time, motion, pose, this, nullptr);
    level.initWithPose(time, motion, pose, this, nullptr);
    turnPhase.initWithPose(time, motion, pose, this, nullptr);
    passedWaypoint.reset(kDefaultRadius);
    // The climb has its own passed-point test, which keeps this radius when onStart widens the one
    // for the leg.
    climbDone.first.reset(kDefaultRadius);
    climbPhase.initWithPose(time, motion, pose, this, &climbDone);
    trackPhase.initWithPose(time, motion, pose, this, &passedWaypoint);
    appendPhase(&turnPhase);
    appendPhase(&climbPhase);
    appendPhase(&trackPhase);
}

float Fly2WayPt::passRadius(float nMax) {
    if (nMax <= 4.0f) return 9265.0f;  // 5 nautical miles
    if (nMax < 6.5f) return 6485.5f;
    return 3983.95f;
}

void Fly2WayPt::onStart(const SimTime& time) {
    Autopilot* ap = autopilot();
    if (!ap || ap->currentCommand() == 0 || !_motion) return;
    const float r = passRadius(_nMax);
    const float d = horizontalDistance(_motion->getPosition(time), _targetPose.position);
    // A leg that begins inside the large radius uses it. With a limit of 5 the radius is 6485.5 m:
    // a start at 6000 m takes it, a start at 8000 m keeps 1852 m.
    passedWaypoint.radius = d < r ? r : kDefaultRadius;
}

float Fly2WayPt::legSpeed(const SimTime& time, float d) const {
    const bool heavy = aircraftType() == 212;
    const double remaining = std::trunc((arrivalTime - time) * 1000.0) / 1000.0;
    float v;
    if (remaining > 0.0) {
        v = float(d / remaining);
        const float lo = heavy ? 100.0f : 180.0f, hi = heavy ? 150.0f : 300.0f;
        // 30000 m with 150 s left gives 200 m/s, within the 180 to 300 band; type 212 has a lower
        // band. A quotient that is not finite takes the upper limit.
        v = std::isfinite(v) ? (v < lo ? lo : (v > hi ? hi : v)) : hi;
    } else {
        v = heavy ? 150.0f : 275.0f;
    }
    // Applied after the band, so a cap may bring the speed below the band's lower limit.
    if (speedLimited && d < kLimitedRange && v >= speedLimit) v = speedLimit;
    return v;
}

void Fly2WayPt::step(const SimTime& time) {
    const Pose own = ownPose();
    if (notifyListener(time, own)) {
        setSpeedBrake(time, false);
        finish(time, 0);
        return;
    }
    const float d = (_targetPose.position - own.position).length();
    setThrottle(speedThrottle(time, legSpeed(time, d), speedAt(time), own.angles));
    ControlLoop::step(time);
}
