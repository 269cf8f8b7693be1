#include "autopilot/FlyToPointCL.h"

#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/Fly2TargetXyzSt.h"

using namespace apmath;

void FlyToPointCL::onStart(const SimTime&) {
    if (!_listener) {
        arrival.reset(500.0f);
        _listener = &arrival;
    }
    const float limit = aircraftType() == 212 ? 0.523f : kPi / 3.0f;
    maxPitch = limit;
    minPitch = -limit;
}

void FlyToPointCL::setTargetPoint(const SimTime& time, const Vec3& point) {
    _targetPose = Pose(point, EulerAngles());
    step(time);
}

void FlyToPointCL::step(const SimTime& time) {
    if (!aircraft()) return;
    ControlLoop::step(time);
    const AutopilotGains& g = autopilotGains();
    const Pose own = ownPose();
    const Vec3 d = _targetPose.position - own.position;
    const float e = wrapDiff(own.angles.yaw.value(), bearing(d.x, d.y));
    if (notifyListener(time, own)) {
        scheduleRing(time, kRingPeriod);
        finish(time, 0);
        return;
    }
    const LoopRates rates = ratesAt(time);
    const float speed = velocityAt(time).length();
    const float fullError = std::isfinite(fullBankError) && fullBankError > 0.0f ? fullBankError : 0.785f;
    const float bank =
        clampTo(e / fullError * maxBank * g.changeHeadK - g.changeHeadBeta * rates.yaw, -maxBank, maxBank);
    float roll = rollStick(time, bank, own, rates);
    const float climb = clampTo(safeAtan2(d.z, std::hypot(d.x, d.y)), minPitch, maxPitch);
    float pitch = pitchStickAtBank(time, climb, own, rates);
    float throttle = pointThrottle(*this, time, targetSpeed, fixedThrottle, speed, own.angles);
    watchGround(time, roll, pitch, throttle, own, rates, speed);
    setThrottle(throttle);
    setJoystick(pitch, roll);
}
