/*
 * Turns onto a heading in two regimes. Large errors are flown with bank, at held speed and height
 * and with the speed brake against excess speed; small ones with the rudder and the wings level.
 * In line mode the heading error is corrected by the angle between the line and the direction to
 * the target, and the first part of the turn also refines the bank from the turn circle. The state
 * set in onStart carries over from step to step.
 */
#include "autopilot/ChangeHeading2PtAcu.h"

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/ChangeHeading2Pt.h"

using namespace apmath;

namespace {

constexpr float kBrakeOut = 25.73611f;  // m/s: 50 knots too fast
constexpr float kBrakeIn = 5.1472225f;  // m/s: 10 knots
constexpr float kGravity = 9.806f;
constexpr float kAimPitch = 2.0f * kRadiansPerDegree;

Vec3 horizontalUnit(const Vec3& v) {
    const float l = std::hypot(v.x, v.y);
    return l > 0.0f ? Vec3(v.x / l, v.y / l, 0.0f) : Vec3();
}

// Distance from p to the horizontal line through a and b (to a when the line has no length).
float distanceToLine(const Vec3& p, const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l = std::hypot(dx, dy);
    if (!(l > 0.0f)) return std::hypot(p.x - a.x, p.y - a.y);
    // The cross product divided by the line's length: for a line along y through the origin, the
    // point (3, 7) is 3 away.
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / l;
}

}  // namespace

void ChangeHeading2PtAcu::onStart(const SimTime& time) {
    firstTurn = true;
    speedBrakeOut = false;
    settled = false;
    const Vec3 here = _motion ? _motion->getLocation(time).position : Vec3();
    if (headingFromStart) {
        const Vec3 d = _targetPose.position - here;
        targetHeading = Angle(bearing(d.x, d.y));
    }
    holdHeight = here.z;
    // A caller that wants another speed sets holdSpeed and speedGiven before the first step.
    if (!speedGiven) holdSpeed = speedAt(time);
    // Steps more closely spaced than usual or not, this period holds for the whole turn; done()
    // puts kRingPeriod back.
    scheduleRing(time, 0.2);
}

// Tries banks until the turn circle touches the line to within 1 m. Each round takes the circle's
// centre to the side of the bank and compares its distance to the line with the radius. The signed
// bank then moves by 0.01 degree per metre of difference, so 100 m moves it by 1 degree. The loop
// is capped at 100 rounds in case it does not settle.
float ChangeHeading2PtAcu::refineBank(const Pose& own, float bank, float limit, float speed) {
    const Vec3& target = _targetPose.position;
    const Vec3& other = linePoint.position;
    const float yaw = own.angles.yaw.value();
    const Vec3 right(std::cos(yaw), -std::sin(yaw), 0.0f);
    const float start = bank;
    for (int round = 0; round < 100; ++round) {
        // Leaving the usable range ends the refinement for the rest of the turn. It also keeps a
        // near-zero tangent out of the division below, and a NaN bank fails the test too.
        if (!(std::fabs(bank) > kDeg1 && std::fabs(bank) <= limit)) {
            firstTurn = false;
            return bank;
        }
        // Radius of a level turn: 200 m/s at 45 degrees of bank gives about 4079 m.
        const float radius = speed * speed / (kGravity * std::fabs(std::tan(bank)));
        const Vec3 centre = own.position + right * std::copysign(radius, bank);
        const float error = distanceToLine(centre, target, other) - radius;
        if (!std::isfinite(error) || std::fabs(error) < 1.0f) break;
        bank += error * 0.01f * kRadiansPerDegree;
    }
    // The foot of the perpendicular, in whole metres, tells whether the aircraft is on the line.
    const float dx = other.x - target.x, dy = other.y - target.y;
    const float l2 = dx * dx + dy * dy;
    Vec3 foot = target;
    if (l2 > 0.0f) {
        const float s = ((own.position.x - target.x) * dx + (own.position.y - target.y) * dy) / l2;
        foot = Vec3(std::trunc(target.x + s * dx), std::trunc(target.y + s * dy), 0.0f);
    }
    // Within 2 m of the line the refined bank is discarded for the one passed in, and later steps
    // refine no more.
    if (std::hypot(own.position.x - foot.x, own.position.y - foot.y) >= 2.0f) return bank;
    firstTurn = false;
    return start;
}

void ChangeHeading2PtAcu::done(const SimTime& time, const Pose& own, const LoopRates& rates) {
    scheduleRing(time, kRingPeriod);
    // finish centres the stick, so the input that levels the wings has to be sent after it.
    finish(time, 0);
    setPedals(0.0f);
    setJoystick(pitchStickAtBank(time, 0.0f, own, rates), rollStick(time, 0.0f, own, rates));
    setThrottle(0.1f);
    // Only a brake that this loop put out is taken in again.
    if (speedBrakeOut) {
        setSpeedBrake(time, false);
        speedBrakeOut = false;
    }
}

void ChangeHeading2PtAcu::step(const SimTime& time) {
    ControlLoop::step(time);
    const AutopilotGains& g = autopilotGains();
    const Pose own = ownPose();
    const Vec3 v = velocityAt(time);
    const LoopRates rates = ratesAt(time);
    const Vec3 d = _targetPose.position - own.position;
    if (!headingFromStart) targetHeading = Angle(bearing(d.x, d.y));
    float c = 0.0f;
    if (lineMode) {
        const Vec3 u = horizontalUnit(_targetPose.position - linePoint.position);
        const Vec3 w = horizontalUnit(d);
        c = u.x * w.x + u.y * w.y;
    }
    float e = wrapDiff(own.angles.yaw.value(), targetHeading.value());
    if (lineMode) {
        // Example: the line runs north, the target bears 10 degrees and the aircraft heads 340.
        // The error of 30 degrees loses the 10 between line and target, leaving 20, which is the
        // turn to north.
        float s = degrees(e) > 0.0f ? -1.0f : 1.0f;
        if (c > 0.0f) s = -s;
        e = wrapDiff(0.0f, e - s * std::acos(clampTo(c, -1.0f, 1.0f)));
    }
    const float eDeg = degrees(e);
    const bool inside = std::fabs(e) <= headingTolerance.value();
    // settled comes from the step before, so the first step inside the tolerance cannot end the
    // turn.
    if (settled && (inside || eDeg <= 0.2f)) {
        done(time, own, rates);
        return;
    }
    settled = inside && eDeg <= 0.2f;

    if (std::fabs(eDeg) <= g.delicateYawLim) {
        const float roll = rollStick(time, 0.0f, own, rates);
        const float pitch = pitchStick(time, kAimPitch, own, rates);
        setJoystick(pitch, roll);
        // With the default gains, 1 degree of error gives 0.3 of pedal before the yaw-rate term.
        setPedals(clampStick(eDeg / g.delicateYawLim * g.changeHeadK * 0.3f - rates.yaw * g.changeHeadBeta * 0.3f));
        return;
    }

    const float limit = (aircraftType() == 212 ? bankLimitLarge : bankLimit).value();
    // With an 80 degree limit and the default gain, an error of 10 degrees asks for 40 degrees of
    // bank, and 20 degrees for the full limit.
    float bank = clampTo(e / (kPi / 3.0f) * limit * g.changeHeadK - rates.yaw * g.changeHeadBeta, -limit, limit);
    const float speed = v.length();
    if (lineMode && firstTurn && std::fabs(e) > 2.0f * kRadiansPerDegree) bank = refineBank(own, bank, limit, speed);

    float throttle = std::fmin(speedThrottle(time, holdSpeed, speed, own.angles), 0.75f);
    // The two thresholds lie apart so that the brake does not flutter. Holding 150 m/s, it goes
    // out above 175.7 and comes in below 155.1.
    if (speed - holdSpeed > kBrakeOut && !speedBrakeOut) {
        setSpeedBrake(time, true);
        throttle = 0.0f;
        speedBrakeOut = true;
    } else if (speed - holdSpeed < kBrakeIn && speedBrakeOut) {
        setSpeedBrake(time, false);
        speedBrakeOut = false;
    }
    setThrottle(throttle);

    if (!aircraft()) return;
    // Unlike the simpler turn this holds the starting height, so pitch may go 5 degrees either
    // way.
    const float climb = clampTo(headingLoopPitch(holdHeight - own.position.z, v.z), -kPi / 36.0f, kPi / 36.0f);
    float pitch = pitchStickAtBank(time, climb, own, rates);
    float roll = rollStick(time, bank, own, rates);
    CEntity* owner = _motion ? _motion->owner() : nullptr;
    const int state = owner && owner->status() ? owner->status()->lifeStatus() : 1;
    // The lever has already been sent; the ground watch works on a copy and changes only the stick
    // here.
    float watchThrottle = throttle;
    if (state != 12 && state != 0) watchGround(time, roll, pitch, watchThrottle, own, rates, speed);
    setPedals(0.0f);
    setJoystick(pitch, roll);
}
