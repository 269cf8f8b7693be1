/*
 * Steers onto a collision course with a moving target while staying off the ground. Every step
 * takes the intercept heading and speed from interceptCourse, turns the heading error into a bank,
 * then tests the path to a point above the terrain ahead to choose the climb. A blocked path
 * overrides the turn, so terrain wins over the intercept.
 */
#include "autopilot/Fly2ImpactPt.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"

namespace {

const float kErrorScale = apmath::kPi / 6.0f;
const float kBankLimit = 0.4444f * apmath::kPi;
const float kBlockedClimb = apmath::kPi / 12.0f;
const float kSteepTurn = apmath::kDeg20;
constexpr float kFullThrottleRange = 22248.0f;  // m
constexpr float kClearance = 333.0f;            // m over the terrain ahead

}  // namespace

int Fly2ImpactPt::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                 ListenerCondition* listener) {
    return ControlLoop::initWithTarget(time, motion, target, parent, listener);
}

// The proportional part reaches the 80 degree limit at 30 degrees of error when changeHeadK is 1,
// so 15 degrees asks for 40; the yaw rate term damps the turn. A non-finite result gives wings
// level.
float Fly2ImpactPt::wantedBank(float headingError, float headingRate) {
    const AutopilotGains& g = autopilotGains();
    const float b = headingError / kErrorScale * g.changeHeadK * kBankLimit - headingRate * g.changeHeadBeta;
    return std::isfinite(b) ? apmath::clampTo(b, -kBankLimit, kBankLimit) : 0.0f;
}

void Fly2ImpactPt::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    const Pose fp = ownPose();
    if (notifyListener(time, fp)) {
        finish(time, 0);
        return;
    }
    CEntity* target = targetEntity();
    MMotion* tm = target ? target->motion() : nullptr;
    // Without a target motion no new stick or throttle is commanded in this step.
    if (!tm) return;
    const Vec3 v = velocityAt(time);
    const float speed = v.length();
    float heading = 0.0f, wanted = 0.0f, distance = 0.0f;
    interceptCourse(time, fp.position, tm, speed, heading, wanted, distance);
    // The wanted intercept speed is held only from 22248 m outward; nearer than that the throttle
    // is fully open.
    const float throttle = distance >= kFullThrottleRange ? speedThrottle(time, wanted, speed, fp.angles) : 1.0f;
    const LoopRates rates = ratesAt(time);
    const float bank = wantedBank(apmath::wrapDiff(fp.angles.yaw.value(), heading), rates.yaw);
    float roll = rollStick(time, bank, fp, rates);

    const AutopilotGains& g = autopilotGains();
    // Sinking lengthens the look-ahead, 30 m/s adding 2 s; climbing adds nothing.
    const float t = g.watchGroundDeltaTime + std::fmax(0.0f, -v.z * 0.0666667f);
    Vec3 p = fp.position + v * t;
    p.z = terrainHeight(p.x, p.y) + kClearance;
    float climb;
    // A true result is taken as a free line; without the terrain interface the path counts as free
    // too.
    const bool clear = !theCLTgenAPI || theCLTgenAPI->intersectTerrain(fp.position.x, fp.position.y, fp.position.z,
                                                                       p.x, p.y, p.z, nullptr, nullptr, nullptr);
    if (clear) {
        climb = safeAtan2(p.z - fp.position.z, horizontalDistance(fp.position, p));
    } else {
        climb = kBlockedClimb;
        // Replaces the roll computed for the intercept, so the 15 degree climb is flown with wings
        // level.
        roll = rollStick(time, 0.0f, fp, rates);
    }
    // Beyond 20 degrees of asked bank a descent toward the clearance point is held off.
    if (std::fabs(bank) > kSteepTurn && climb < 0.0f) climb = 0.0f;
    const float pitch = pitchStickAtBank(time, climb, fp, rates);
    setThrottle(throttle);
    setJoystick(pitch, roll);
}
