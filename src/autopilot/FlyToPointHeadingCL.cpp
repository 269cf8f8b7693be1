/*
 * Flies at a point by turning its sideways offset in body axes into a bank and its elevation into
 * a climb. The terrain watch has the last word on stick and throttle.
 */
#include "autopilot/FlyToPointHeadingCL.h"

#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/Fly2TargetXyzSt.h"
#include "kernel/Matrix3d.h"

using namespace apmath;

void FlyToPointHeadingCL::step(const SimTime& time) {
    if (!aircraft()) return;
    ControlLoop::step(time);
    const AutopilotGains& g = autopilotGains();
    const Pose own = ownPose();
    const Vec3 d = _targetPose.position - own.position;
    if (notifyListener(time, own)) {
        scheduleRing(time, kRingPeriod);
        finish(time, 0);
        return;
    }
    // Brings the world offset into the aircraft's axes, where x is the sideways part.
    const Vec3 q =
        Matrix3d::fromEuler(own.angles.pitch.value(), own.angles.roll.value(), own.angles.yaw.value()).rotateVector(d);
    // With no bias, 1000 m of sideways offset asks for the full bank and 500 m for half of it,
    // whatever the distance ahead.
    const float bank =
        clampTo(q.x * maxBank * 0.001f - headingBias.value() * g.changeHeadK / 3.0f, -maxBank, maxBank);
    const LoopRates rates = ratesAt(time);
    const float speed = velocityAt(time).length();
    float roll = rollStick(time, bank, own, rates);
    float pitch = pitchStickAtBank(time, safeAtan2(d.z, std::hypot(d.x, d.y)), own, rates);
    float throttle = pointThrottle(*this, time, targetSpeed, fixedThrottle, speed, own.angles);
    watchGround(time, roll, pitch, throttle, own, rates, speed);
    setThrottle(throttle);
    setJoystick(pitch, roll);
}
