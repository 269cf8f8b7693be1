/*
 * Turns the height error into a pitch demand damped by the vertical speed, with zero bank asked
 * for throughout. The height is settled in onStart, before the first step uses it.
 */
#include "autopilot/KeepAltitude.h"

#include "MMotion/MMotion.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"

using namespace apmath;

namespace {
constexpr float kFastClimb = 12.868055f;  // m/s: 25 knots
constexpr float kSlowClimb = 1.5441667f;  // m/s: 3 knots
}  // namespace

void KeepAltitude::onStart(const SimTime& time) {
    if (altitudeGiven == 0 && _motion) heldAltitude = _motion->getPosition(time).z;
    scheduleRing(time, kRingPeriod);
}

void KeepAltitude::step(const SimTime& time) {
    ControlLoop::step(time);
    const AutopilotGains& g = autopilotGains();
    const Pose own = ownPose();
    const float vz = velocityAt(time).z;
    // With a gain of 1, 750 m too low in level flight gives 10 degrees, which the slow-climb
    // factor below raises to 15.
    float w = (heldAltitude - own.position.z) / 1500.0f * g.changeAltK * kDeg20 - vz * g.changeAltBeta;
    if (std::fabs(vz) > kFastClimb) w *= 0.25f;
    if (std::fabs(vz) < kSlowClimb) w *= 1.5f;
    w = clampTo(w, -kDeg20, kDeg20);
    const LoopRates rates = ratesAt(time);
    float pitch = pitchStickAtBank(time, w, own, rates);
    float roll = rollStick(time, 0.0f, own, rates);
    float throttle = 0.0f;
    // The throttle is left as it was unless the ground watch asks for a change.
    if (watchGround(time, roll, pitch, throttle, own, rates, speedAt(time))) setThrottle(throttle);
    setJoystick(pitch, roll);
}
