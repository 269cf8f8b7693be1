#include "autopilot/FlyToPointCL.h"

#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/Fly2TargetXyzSt.h"

using namespace apmath;

namespace {
constexpr double kOrbitRingPeriod = 0.1;  // s
constexpr float kClimbRate = 3.0f * kDeg1;  // rad/s
}  // namespace

void FlyToPointCL::onStart(const SimTime& time) {
    if (!_listener && !(orbitRadius > 0.0f)) {
        arrival.reset(500.0f);
        _listener = &arrival;
    }
    const float limit = aircraftType() == 212 ? 0.523f : kPi / 3.0f;
    maxPitch = limit;
    minPitch = -limit;
    // Circling holds a height through the pitch law, whose rate damping held for the ring's
    // half second lags the aircraft's short period: the orbit is flown at a finer step.
    if (orbitRadius > 0.0f) scheduleRing(time, kOrbitRingPeriod);
    _climbTime = -1.0;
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
    const bool orbit = orbitRadius > 0.0f;
    float course = bearing(d.x, d.y);
    if (orbit) {
        // Far out it heads for the point, on the circle it flies the tangent, inside it turns
        // gently outward: the circle is where these meet, whatever the entry. Faster than the
        // orbit was laid out for, the aircraft cannot turn on that circle within the bank
        // limit: it widens to the turn the aircraft can fly, a quarter wider again.
        const float v = speedAt(time);
        const float turn = maxBank > 0.01f && maxBank < 1.5f ? v * v / (9.81f * std::tan(maxBank)) : 0.0f;
        const float radius = std::fmax(orbitRadius, 1.25f * turn);
        const float distance = std::hypot(d.x, d.y);
        const float gain = distance < radius ? 0.5f : 2.0f;
        const float off = kPi / 2.0f - std::atan(gain * (distance - radius) / radius);
        course = wrapDiff(0.0f, course - float(orbitSide < 0 ? -1 : 1) * off);
    }
    const float e = wrapDiff(own.angles.yaw.value(), course);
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
    // The line of sight asks almost nothing of a far point's height and points steeply down
    // at a near one below: circling, the height is held by its error and climb rate instead.
    const float sight = orbit ? clampTo(d.z * g.changeAltK * kDeg15 * 0.001f - velocityAt(time).z * g.changeAltBeta,
                                        -kDeg15, kDeg15)
                              : safeAtan2(d.z, std::hypot(d.x, d.y));
    float climb = clampTo(sight, minPitch, maxPitch);
    if (orbit) {
        // The pitch law gives full stick for 11 degrees of error, which pushes or pulls to the
        // load limits: the asked pitch moves at a rate the aircraft follows instead.
        const double dt = time.seconds() - _climbTime;
        if (_climbTime >= 0.0 && dt >= 0.0 && dt <= 1.0)
            climb = _climb + clampTo(climb - _climb, -kClimbRate * float(dt), kClimbRate * float(dt));
        else
            climb = own.angles.pitch.value();
        _climb = climb;
        _climbTime = time.seconds();
    }
    float pitch = pitchStickAtBank(time, climb, own, rates);
    float throttle = pointThrottle(*this, time, targetSpeed, fixedThrottle, speed, own.angles);
    watchGround(time, roll, pitch, throttle, own, rates, speed);
    setThrottle(throttle);
    setJoystick(pitch, roll);
}
