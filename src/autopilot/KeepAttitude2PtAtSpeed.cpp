/*
 * The speed law sets the throttle even on the step that finishes the steering.
 */
#include "autopilot/KeepAttitude2PtAtSpeed.h"

void KeepAttitude2PtAtSpeed::step(const SimTime& time) {
    const float throttle = speedThrottle(time, wantedSpeed, speedAt(time), ownPose().angles);
    KeepAttitude2Pt::step(time);
    setThrottle(throttle);
}
