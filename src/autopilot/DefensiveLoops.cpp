// The break, the tail clear and the run-away.
#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/Break90DegreesCL.h"
#include "autopilot/RunAwayCL.h"
#include "autopilot/TailClearCL.h"
#include "kernel/Matrix4.h"

using namespace apmath;

namespace {

// So distant that a point there works as a fixed heading: drifting 10 km sideways turns the
// direction to it by only about 0.3 degrees.
constexpr float kFarAhead = 1854000.0f;  // m
constexpr float kBreakAbeam = 185400.0f;
constexpr float kOnCourse = 10.0f * kRadiansPerDegree;
constexpr float kPullTo = 45.0f * kRadiansPerDegree;
constexpr float kClimbUntil = 1066.8f;  // m
constexpr float kTailFloor = 1219.2f;   // m over the terrain
constexpr float kTailLow = 182.88f;     // m under the floor that still flies slowly
constexpr float kEvadeFast = 309.0f, kEvadeSlow = 103.0f;  // m/s
constexpr float kRunRange = 27810.0f;   // m
constexpr float kRunInner = 12978.0f;   // m
constexpr float kRunSpeed = 308.8333f;  // m/s: 600 knots
constexpr float kRunBank = 1.4835f;     // rad
constexpr float kRunAbove = 914.4f;     // m over the threat

// A zero, infinite or NaN length gives the zero vector, so a point built as position plus
// direction times distance falls back to the position instead of becoming NaN.
Vec3 unitOrZero(const Vec3& v) {
    const float l = v.length();
    return l > 0.0f && std::isfinite(l) ? v * (1.0f / l) : Vec3();
}

MMotion* motionOf(CEntity* e) { return e ? e->motion() : nullptr; }

}  // namespace

// --- Break ---------------------------------------------------------------------------------------

int Break90DegreesCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                     ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    const Pose fp = ownPose();
    Vec3 u = forwardVector(fp.angles);
    u.z = 0.0f;
    u = unitOrZero(u);
    farAhead = fp.position + u * kFarAhead;
    Pose threat;
    if (MMotion* tm = motionOf(target)) threat = tm->getLocation(time);
    const Matrix4 m = Matrix4::fromPose(Vec3(), threat.angles.yaw, threat.angles.pitch, threat.angles.roll);
    const Vec3 t(m(1, 0), m(1, 1), m(1, 2));
    const float side = u.x * m(0, 0) + u.y * m(1, 0) + u.z * m(2, 0) > 0.0f ? 1.0f : -1.0f;
    breakPoint = fp.position + Vec3(-t.y, t.x, 0.0f) * (kBreakAbeam * side);
    // The five phases get no parent and are not appended, so the base class never sequences them;
    // step() picks the one to run from breakState.
    turnPhase.initWithPose(time, motion, Pose(breakPoint, EulerAngles()), nullptr, nullptr);
    levelPhase.initWithPose(time, motion, zeroPoseCopy(), nullptr, nullptr);
    pullPhase.initWithPose(time, motion, zeroPoseCopy(), nullptr, nullptr);
    holdPhase.initWithPose(time, motion, zeroPoseCopy(), nullptr, nullptr);
    returnPhase.initWithPose(time, motion, Pose(farAhead, EulerAngles()), nullptr, nullptr);
    breakState = kTurn;
    return -1;
}

// Only the machine that flies the aircraft advances breakState; a remote copy keeps flying the
// state it has. In the turn, pull, climb and return states the tick that meets the goal runs no
// phase, and the next state starts flying on the following step.
void Break90DegreesCL::step(const SimTime& time) {
    const bool local = !isRemote();
    const Pose fp = ownPose();
    switch (breakState) {
    case kTurn:
        if (local && noseAngleToPoint(fp, breakPoint) < kOnCourse)
            breakState = kLevel;
        else
            turnPhase.step(time);
        break;
    case kLevel:
        levelPhase.step(time);
        // The pose is read again because levelPhase has just stepped; fp dates from before it.
        if (local && std::fabs(ownPose().angles.roll.value()) < kOnCourse) breakState = kPull;
        break;
    case kPull:
        if (local && fp.angles.pitch.value() > kPullTo)
            breakState = kClimb;
        else
            pullPhase.step(time);
        break;
    case kClimb:
        // This compares the absolute z, not the height over terrain, so a break begun above 1066.8
        // m leaves the climb on its first tick.
        if (local && fp.position.z > kClimbUntil)
            breakState = kReturn;
        else
            holdPhase.step(time);
        break;
    case kReturn:
        if (local && noseAngleToPoint(fp, farAhead) < kOnCourse)
            breakState = kDone;
        else
            returnPhase.step(time);
        break;
    default:
        // Finished, and flown wings level while the autopilot keeps the loop.
        finish(time, 0);
        // Must follow finish(), which centres the stick; the level phase then writes its own
        // inputs over that.
        levelPhase.step(time);
        break;
    }
    ControlLoop::step(time);
}

// --- Tail clear ----------------------------------------------------------------------------------

int TailClearCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    // Both sub-loops are set up now, without a parent, so step() can switch between them on any
    // tick as the target moves from ahead to behind.
    pursuit.initWithTarget(time, motion, target, nullptr, nullptr);
    evasion.initWithTarget(time, motion, target, nullptr, nullptr);
    const Vec3 o = motion ? motion->getPosition(time) : Vec3();
    heightFloor = std::fmax(terrainHeight(o.x, o.y) + kTailFloor, o.z);
    mode = kUndecided;
    return -1;
}

void TailClearCL::step(const SimTime& time) {
    ControlLoop::step(time);
    MMotion* tm = motionOf(targetEntity());
    if (!_motion || !tm) return;
    const Vec3 o = _motion->getPosition(time);
    const Vec3 v = unitOrZero(velocityAt(time));
    const Vec3 r = tm->getPosition(time) - o;
    // Normal to the plane through the target and the own velocity. Flying along +x with the target
    // at (-500, 300, 0), n is (0, 0, -1), so the aim point starts 200 m ahead and 600 m below. A
    // target dead astern gives zero and no sideways offset.
    const Vec3 n = unitOrZero(r.cross(v));
    const bool remote = isRemote();
    // A positive dot product means the target is ahead; abeam or behind, or with no own velocity,
    // the loop evades.
    if (!remote) mode = r.dot(v) > 0.0f ? kPursuit : kEvasion;
    if (mode == kPursuit) {
        pursuit.step(time);
        return;
    }
    // A remote copy steers to the stored point instead of working out its own, and does nothing
    // while the mode is undecided.
    if (remote) {
        if (mode != kUndecided) evasion.setTargetPoint(time, _remotePoint);
        return;
    }
    const float g = terrainHeight(o.x, o.y);
    evasion.targetSpeed = g + heightFloor > o.z + kTailLow ? kEvadeFast : kEvadeSlow;
    // Speed and throttle must be set before setTargetPoint, which steps the loop at once.
    evasion.fixedThrottle = 0.0f;
    Vec3 e = o + v * 200.0f + n * 600.0f;
    e.z = std::fmax(e.z, g + heightFloor);
    _remotePoint = e;
    evasion.setTargetPoint(time, e);
}

// --- Run away ------------------------------------------------------------------------------------

int RunAwayCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                              ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    MMotion* tm = motionOf(target);
    const Vec3 o = motion ? motion->getPosition(time) : Vec3();
    Vec3 v = motion ? motion->getVelocity(time) : Vec3();
    const Vec3 t = tm ? tm->getPosition(time) : o;
    Vec3 vt = tm ? tm->getVelocity(time) : Vec3();
    v.z = vt.z = 0.0f;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float a = std::acos(clampTo(v.normalized().dot(vt.normalized()), -1.0f, 1.0f));
    const Vec3 h(t.x - o.x, t.y - o.y, 0.0f);
    const float d = h.length();
    const Vec3 dir = h.normalized();
    // Turns away from a threat at middle range or one heading within 60 degrees of the own course;
    // otherwise flies at it and past. At 8000 m, a 30 degree difference flees, while 170 degrees
    // runs through; at 20000 m it flees at either angle.
    const bool away = (d > kRunInner && d < kRunRange) || std::fabs(a) <= 60.0f * kRadiansPerDegree;
    Vec3 q = away ? o - dir * kFarAhead : o + dir * kFarAhead;
    // With the threat at 3000 m and the own height 3500 m this gives 3914.4 m; it never asks for a
    // descent.
    q.z = std::fmax(t.z + kRunAbove, o.z);
    fleePhase.initWithPose(time, motion, Pose(q, EulerAngles()), this, nullptr);
    fleePhase.targetSpeed = kRunSpeed;
    fleePhase.fixedThrottle = 0.0f;
    fleePhase.maxBank = kRunBank;
    // Unlike the loops above, this one hands its phase to the base class, so ControlLoop::step
    // flies it.
    appendPhase(&fleePhase);
    return -1;
}

void RunAwayCL::step(const SimTime& time) {
    ControlLoop::step(time);
    MMotion* tm = motionOf(targetEntity());
    // Without a target motion the range test is skipped and the flight goes on along the chosen
    // course.
    if (!_motion || !tm) return;
    if ((tm->getPosition(time) - _motion->getPosition(time)).length() >= kRunRange) finish(time, 0);
}
