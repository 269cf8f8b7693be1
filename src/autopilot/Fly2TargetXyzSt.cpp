/*
 * Chases a fixed point and always sets a throttle, chosen by pointThrottle, which the other
 * point-flying loops share.
 */
#include "autopilot/Fly2TargetXyzSt.h"

float pointThrottle(ControlLoop& loop, const SimTime& time, float targetSpeed, float fixedThrottle, float speed,
                    const EulerAngles& attitude) {
    // A positive target speed wins over the fixed setting, so with 200 and 0.5 the loop holds 200
    // m/s.
    if (targetSpeed > 0.0f) return loop.speedThrottle(time, targetSpeed, speed, attitude);
    return fixedThrottle > 0.0f ? fixedThrottle : 0.75f;
}

void Fly2TargetXyzSt::setTargetPoint(const SimTime& time, const Vec3& point) {
    _targetPose = Pose(point, EulerAngles());
    // Steps at once, so the new point steers the aircraft within this call.
    step(time);
}

void Fly2TargetXyzSt::step(const SimTime& time) {
    ControlLoop::step(time);
    const Pose own = ownPose();
    if (notifyListener(time, own)) {
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    const float speed = velocityAt(time).length();
    float pitch = 0.0f, roll = 0.0f;
    chaseSteering(time, own, rates, _targetPose.position, _targetPose.angles, chaseMode, pitch, roll);
    float throttle = pointThrottle(*this, time, targetSpeed, fixedThrottle, speed, own.angles);
    // Runs after the throttle is chosen so that the terrain watch can replace it.
    if (chaseMode != 4) watchGround(time, roll, pitch, throttle, own, rates, speed);
    setThrottle(throttle);
    setJoystick(pitch, roll);
}
