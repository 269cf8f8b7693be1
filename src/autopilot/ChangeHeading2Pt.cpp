/*
 * Turns toward the target point by making bank proportional to the heading error, less a yaw-rate
 * term, and ends once the error is small. headingLoopPitch supplies the pitch, for this loop and
 * for the accurate turn alike. The loop sends stick input and no throttle.
 */
#include "autopilot/ChangeHeading2Pt.h"

#include "MMotion/MMotion.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"

using namespace apmath;

namespace {
constexpr float kFastClimb = 12.868f;  // m/s: 25 knots
constexpr float kSlowClimb = 2.5736f;  // m/s: 5 knots
}  // namespace

// Does not limit its result; both heading loops clamp it. With default gains, 20 m of error at
// zero vertical speed gives 3 degrees, raised to 4.5 by the slow-climb factor.
float headingLoopPitch(float heightError, float vz) {
    const AutopilotGains& g = autopilotGains();
    float w = heightError * g.changeAltK * (kPi / 36.0f) * 0.005f - vz * g.changeAltBeta;
    if (std::fabs(vz) > kFastClimb) w *= 0.25f;
    if (std::fabs(vz) < kSlowClimb) w *= 1.5f;
    return w;
}

void ChangeHeading2Pt::onStart(const SimTime& time) {
    // headingFromStart must be set before the first step, since that step is what runs this.
    if (!headingFromStart || !_motion) return;
    const Vec3 d = _targetPose.position - _motion->getLocation(time).position;
    targetHeading = Angle(bearing(d.x, d.y));
}

void ChangeHeading2Pt::step(const SimTime& time) {
    ControlLoop::step(time);
    const AutopilotGains& g = autopilotGains();
    const Pose own = ownPose();
    const Vec3 v = velocityAt(time);
    const LoopRates rates = ratesAt(time);
    const Vec3 d = _targetPose.position - own.position;
    if (!headingFromStart) targetHeading = Angle(bearing(d.x, d.y));
    const float e = wrapDiff(own.angles.yaw.value(), targetHeading.value());
    if (std::fabs(e) <= 0.01f * kPi) {
        finish(time, 0);
        return;
    }
    const float limit = aircraftType() == 212 ? kPi / 6.0f : kPi / 3.0f;
    // For a 60 degree limit and the default gain, an error of 5 degrees asks for 30 degrees of
    // bank, and 10 degrees or more for the full 60.
    const float bank = clampTo(e / (kPi / 6.0f) * g.changeHeadK * limit - g.changeHeadBeta * rates.yaw, -limit, limit);
    // The lower bound is zero: a target point below the aircraft does not make it pitch down.
    const float climb = clampTo(headingLoopPitch(d.z, v.z), 0.0f, kPi / 36.0f);
    float roll = rollStick(time, bank, own, rates);
    float pitch = pitchStickAtBank(time, climb, own, rates);
    float throttle = 0.0f;
    watchGround(time, roll, pitch, throttle, own, rates, v.length());
    setJoystick(pitch, roll);
}
