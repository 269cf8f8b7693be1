/*
 * Each step turns the offset to the target into bank and pitch demands, lets the ground watch
 * adjust the sticks, and picks the time to the next step from the result. A listener that reports
 * its condition met ends the loop before any steering.
 */
#include "autopilot/KeepAttitude2Pt.h"

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"

using namespace apmath;

namespace {
constexpr float kLevelRadius = 927.0f;  // m: half a nautical mile, where the loop stops banking
constexpr float kFar = 1854.0f, kVeryFar = 3708.0f;
}  // namespace

void KeepAttitude2Pt::step(const SimTime& time) {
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
    // A zero, negative or non-finite setting would spoil the division below, so 45 degrees
    // replaces it.
    const float fullError = std::isfinite(fullBankError) && fullBankError > 0.0f ? fullBankError : 0.785f;
    float bank = clampTo(e / fullError * maxBank, -maxBank, maxBank);
    const Vec3 v = velocityAt(time);
    // A height error of 1500 m asks for the full 20 degrees at a gain of 1, less the damping by
    // vertical speed.
    const float wanted = clampTo(d.z * g.changeAltK * kDeg20 * 0.00066666666f - v.z * g.changeAltBeta, -kDeg20, kDeg20);
    const LoopRates rates = ratesAt(time);
    float pitch = pitchStickAtBank(time, wanted, own, rates);
    // Close to the point the bearing swings quickly, so the wings are kept level instead of
    // chasing it.
    if (std::hypot(d.x, d.y) < kLevelRadius) bank = 0.0f;
    float roll = rollStick(time, bank, own, rates);
    float throttle = 0.0f;
    watchGround(time, roll, pitch, throttle, own, rates, v.length());
    scheduleRing(time, adaptRingPeriod(own, v, d.length(), pitch, roll));
    setJoystick(pitch, roll);
}

double KeepAttitude2Pt::adaptRingPeriod(const Pose& own, const Vec3& v, float distance, float pitch, float roll) const {
    // Written as a negation so that a NaN distance also gets the short period.
    if (!(distance >= kFar) || std::fabs(pitch) > 0.01f || std::fabs(roll) > 0.01f) return kRingPeriod;
    const bool veryFar = distance >= kVeryFar;
    const double period = veryFar ? 3.0 : 1.5;
    // Looks 0.4 s further ahead than the wait, so the checked path covers the whole pause.
    const Vec3 ahead = own.position + v * (veryFar ? 3.4f : 1.9f);
    const Vec3& p = own.position;
    if (theCLTgenAPI && !theCLTgenAPI->intersectTerrain(p.x, p.y, p.z, ahead.x, ahead.y, ahead.z, nullptr, nullptr, nullptr))
        return kRingPeriod;
    return period;
}
