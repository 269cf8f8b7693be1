/*
 * Chases the stored target point with steering mode 0, letting the terrain watch adjust the stick
 * before it is set.
 */
#include "autopilot/Fly2PtXYZ.h"

void Fly2PtXYZ::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    if (notifyListener(time, own)) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    const float speed = velocityAt(time).length();
    float pitch = 0.0f, roll = 0.0f, throttle = 0.0f;
    chaseSteering(time, own, rates, _targetPose.position, _targetPose.angles, 0, pitch, roll);
    // The zero throttle is only a placeholder and must not be set unless watchGround returns true.
    if (watchGround(time, roll, pitch, throttle, own, rates, speed)) setThrottle(throttle);
    setJoystick(pitch, roll);
}
