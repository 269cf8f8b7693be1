// The level and dive bombing runs, the pop-up attack and its nose-on test.
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BombingPage.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/DiveBombCL.h"
#include "autopilot/LevelBombCL.h"
#include "autopilot/NoseOnPointCondition.h"
#include "autopilot/PopupRelease.h"
#include "kernel/Matrix4.h"

using namespace apmath;

namespace {

constexpr float kBombSpeed = 257.5f;   // m/s: 500 knots
constexpr float kDiveSpeed = 206.0f;   // m/s: 400 knots
constexpr float kLevelAbove = 609.6f;  // m over the target
constexpr float kRollIn = 4572.0f;     // m short of and above the target
constexpr float kDiveEnd = 400.0f;     // m short of and above the target
constexpr float kEgress = 5486.4f;     // m past the target
constexpr float kDiveHit = 400.0f;     // m of impact error that releases
constexpr float kWingsLevel = 15.0f;   // degrees of bank
constexpr double kDivePeriod = 0.1;
const float kBank80 = 0.4444f * kPi;

// Asks the owner's brain to fire; a missing motion, owner or brain makes it do nothing.
void fire(MMotion* m) {
    CEntity* owner = m ? m->owner() : nullptr;
    if (MBrain* brain = owner ? owner->brain() : nullptr) brain->fireWhenDue();
}

MMotion* motionOf(CEntity* e) { return e ? e->motion() : nullptr; }

}  // namespace

// --- Level bomb ----------------------------------------------------------------------------------

int LevelBombCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    bombRun.initWithTarget(time, motion, target, this, nullptr);
    bombRun.targetSpeed = kBombSpeed;
    bombRun.fixedThrottle = 0.0f;
    afterRelease.initWithPose(time, motion, zeroPoseCopy(), this, nullptr);
    mode = kRunning;
    return -1;
}

void LevelBombCL::step(const SimTime& time) {
    if (mode == kReleased) {
        afterRelease.step(time);
    } else if (MMotion* tm = motionOf(targetEntity()); tm && _motion) {
        const Vec3 t = tm->getPosition(time);
        const Vec3 o = _motion->getPosition(time);
        // The aim height is never below the aircraft's own, so the run climbs if needed but is not
        // told to descend. With the target at 100 m, an aircraft at 400 m is sent to 709.6 m and
        // one at 900 m stays at 900 m.
        bombRun.setTargetPoint(time, Vec3(t.x, t.y, std::fmax(t.z + kLevelAbove, o.z)));
        if (!isRemote()) {
            const Vec3 impact = predictImpactPoint(_motion->owner(), time.seconds(), kNoFlightLimit, 0.0f);
            // The accepted miss grows with height: 609.6 m above the target the bomb goes once the
            // predicted impact is within 1219.2 m of it.
            if (2.0f * (o.z - t.z) > (impact - t).length()) {
                fire(_motion);
                mode = kReleased;
            }
        } else if (mode == kReleaseAsked) {
            // A remote copy does not work out the release itself; it fires when mode has been set
            // to kReleaseAsked.
            fire(_motion);
            mode = kReleased;
        }
    }
    ControlLoop::step(time);
}

// --- Dive bomb -----------------------------------------------------------------------------------

int DiveBombCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                               ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    const Vec3 o = motion ? motion->getPosition(time) : Vec3();
    MMotion* tm = motionOf(target);
    // Without a target motion the target point falls back to the aircraft's own position, which
    // makes d zero.
    const Vec3 t = tm ? tm->getPosition(time) : o;
    // The run-in direction is horizontal; the heights of the three points are set separately from
    // the target's height.
    const Vec3 h(t.x - o.x, t.y - o.y, 0.0f);
    const float d = h.length();
    const Vec3 j = h.normalized();
    nearRollIn.reset(500.0f);
    nearDiveEnd.reset(1500.0f);
    nearEgress.reset(3000.0f);
    // Roll-in and dive end lie as far above the target as short of it, so both are on a line that
    // falls at 45 degrees to the target.
    Vec3 r = t - j * kRollIn;
    r.z = t.z + kRollIn;
    positionPhase.initWithPose(time, motion, Pose(r, EulerAngles()), this, &nearRollIn);
    positionPhase.targetSpeed = kBombSpeed;
    positionPhase.fixedThrottle = 0.0f;
    positionPhase.fullBankError = positionPhase.maxBank = kBank80;
    Vec3 v = t - j * kDiveEnd;
    v.z = t.z + kDiveEnd;
    divePhase.initWithPose(time, motion, Pose(v, EulerAngles()), this, &nearDiveEnd);
    divePhase.targetSpeed = kDiveSpeed;
    divePhase.fixedThrottle = 0.0f;
    divePhase.chaseMode = 4;
    // The way out continues in the run-in direction beyond the target and climbs back to the
    // roll-in height.
    Vec3 e = t + j * kEgress;
    e.z = t.z + kRollIn;
    egressPhase.initWithPose(time, motion, Pose(e, EulerAngles()), this, &nearEgress);
    egressPhase.targetSpeed = kBombSpeed;
    egressPhase.fixedThrottle = 0.0f;
    egressPhase.chaseMode = 4;
    // Between 5000 and 9000 m the dive starts at once. From 4000 m or 12000 m the aircraft first
    // flies to the roll-in point.
    if (d > 9000.0f || d < 5000.0f) appendPhase(&positionPhase);
    appendPhase(&divePhase);
    appendPhase(&egressPhase);
    return -1;
}

void DiveBombCL::step(const SimTime& time) {
    // Runs the current phase first. That may end it, so the phase is fetched afterwards and the
    // release test sees the one now active.
    ControlLoop::step(time);
    ControlLoop* current = currentPhase();
    if (current != &divePhase && current != &egressPhase) return;
    MMotion* tm = motionOf(targetEntity());
    if (!_motion || !tm) return;
    // The impact point moves quickly in a dive, so the loop asks for a step every 0.1 s; asking
    // again with the same period changes nothing.
    scheduleRing(time, kDivePeriod);
    const Vec3 t = tm->getPosition(time);
    const Vec3 impact = predictImpactPoint(_motion->owner(), time.seconds(), kNoFlightLimit, 0.0f);
    const float bank = _motion->getLocation(time).angles.roll.value();
    // Needs both a predicted impact within 400 m, measured horizontally, and less than 15 degrees
    // of bank.
    if (horizontalDistance(impact, t) < kDiveHit && std::fabs(degrees(bank)) < kWingsLevel) {
        fire(_motion);
        // Ends the dive early, which moves the sequence on to the egress; during the egress there
        // is nothing to cut short.
        if (current == &divePhase) divePhase.finish(time, 0);
    }
}

// --- Pop-up attack -------------------------------------------------------------------------------

bool NoseOnPointCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    const Vec3 nose = forwardVector(own.angles).normalized();
    const Vec3 to = (targetPose.position - own.position).normalized();
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.966 means
    // within about 15 degrees of the nose.
    return nose.dot(to) >= 0.966f;
}

// Gives a point offset 3708 m to the right of the direct track and 4635 m before the target. For a
// target 10000 m due north at equal height it lies 3708 m east and 5365 m north of the aircraft.
// Closer than 4635 m the along-track part turns negative and the point falls behind. The height is
// that of the aircraft; the caller replaces it.
Vec3 PopupRelease::pullUpPoint(const Vec3& o, const Vec3& a) {
    const Vec3 l = a - o;
    const float h = safeAtan2(l.x, l.y);
    const float s = l.length();
    const Vec3 along(std::sin(h), std::cos(h), 0.0f), right(std::cos(h), -std::sin(h), 0.0f);
    return o + right * 3708.0f + along * (s - 4635.0f);
}

void PopupRelease::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    const Vec3 o = motion ? motion->getPosition(time) : Vec3();
    Vec3 p = pullUpPoint(o, pose.position);
    // The run-in is flown low, 300 m above the terrain at the pull-up point.
    p.z = terrainHeight(p.x, p.y) + 300.0f;
    // The factor is the inverse of 308.4 m/s, so a target 30840 m away gives an arrival 100 s from
    // now.
    runInPhase.arrivalTime = time.seconds() + (pose.position - o).length() * 0.0032425423;
    runInPhase.initWithPose(time, motion, Pose(p, EulerAngles()), this, nullptr);
    // Phases fly in the order they are appended: run-in, pull-up, zoom, roll-in, release, climb
    // out, recovery.
    appendPhase(&runInPhase);
    pitchPassed45.referenceAngle = 45.0f * kRadiansPerDegree;
    pitchPassed45.previousDifference = -1.0f;
    pullUpPhase.initWithPose(time, motion, pose, this, &pitchPassed45);
    appendPhase(&pullUpPhase);
    zoomHeightCondition.margin = 1828.8f;
    zoomPhase.initWithPose(time, motion, pose, this, &zoomHeightCondition);
    appendPhase(&zoomPhase);
    Pose q = pose;
    // Roll-in and release both aim 500 m above the given point, and the climb out 1000 m above it.
    q.position.z += 500.0f;
    rollInPhase.initWithPose(time, motion, q, this, &noseOnPoint);
    appendPhase(&rollInPhase);
    releaseCondition.motion = motion;
    releasePhase.initWithPose(time, motion, q, this, &releaseCondition);
    appendPhase(&releasePhase);
    Pose up = pose;
    up.position.z += 1000.0f;
    exitClimbPhase.initWithPose(time, motion, up, this, nullptr);
    appendPhase(&exitClimbPhase);
    recoveryPhase.initWithPose(time, motion, pose, this, nullptr);
    appendPhase(&recoveryPhase);
}
