/*
 * Chooses between a gun pursuit and an approach to a set-up point by the distance to the target.
 * Every local step decides afresh: inside the engage range the pursuit loop is stepped, outside it
 * the approach loop gets a new aim point and speed. The set-up point depends on the variant, and
 * the aim point leads to it by way of the target's course. When the loop is remote, the mode and
 * the last point are used as they stand.
 */
#include "autopilot/EngageManeuverCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"

namespace {

constexpr float kSplitSAbove = 3048.0f;    // m over the target
constexpr float kSplitSFloor = 3657.6f;    // m
constexpr float kShandelStep = 1828.8f;    // m above or below the target
constexpr float kShandelHigh = 2438.4f;    // m over the terrain: high enough to set up below
constexpr float kShandelLowFloor = 304.8f; // m over the terrain, setting up below
constexpr float kShandelHighFloor = 3048.0f;
constexpr float kApproachRadius = 10000.0f;  // m

// Unit vector, or zero for the zero vector.
Vec3 unitOrZero(const Vec3& v) {
    const float l = v.length();
    return l > 0.0f && std::isfinite(l) ? v * (1.0f / l) : Vec3();
}

}  // namespace

EngageManeuverCL::EngageManeuverCL(int variant, float engageRange, float approachSpeed, float abeamOffset)
    : variant(variant), engageRange(engageRange), approachSpeed(approachSpeed), abeamOffset(abeamOffset) {
    approach.targetSpeed = 0.0f;
    approach.fixedThrottle = 0.0f;
    approach.chaseMode = 1;
}

int EngageManeuverCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                     ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    // Both inner loops are started here, without parent or listener, so that a change of mode
    // needs no new start.
    approach.initWithTarget(time, motion, target, nullptr, nullptr);
    pursuit.initWithTarget(time, motion, target, nullptr, nullptr);
    mode = kUndecided;
    return -1;
}

// The split-S sets up above the target but not below its floor: a target at 500 m gives 3657.6,
// not 3548. For kShandel over ground at 0 m, a target at 4000 m that is higher than the aircraft
// gives 2171.2, below it; with the aircraft higher the result is 5828.8, above it.
float EngageManeuverCL::setupHeight(const Vec3& o, const Vec3& t) const {
    switch (variant) {
    case kSplitS: return std::fmax(t.z + kSplitSAbove, kSplitSFloor);
    case kShandel: {
        const float g = terrainHeight(t.x, t.y);
        if (t.z > o.z && t.z - g > kShandelHigh) return std::fmax(t.z - kShandelStep, g + kShandelLowFloor);
        return std::fmax(t.z + kShandelStep, g + kShandelHighFloor);
    }
    default: return t.z;
    }
}

// Except for the split-S, the point lies abeam the target's horizontal track, on the side nearer
// to the aircraft. A target without horizontal speed has no track, so the x axis stands in for it.
// The sides are compared at the target's height, before the set-up height is put in.
Vec3 EngageManeuverCL::setupPoint(const Vec3& o, const Vec3& t, const Vec3& tv) const {
    Vec3 s = t;
    if (variant != kSplitS) {
        Vec3 h = unitOrZero(Vec3(tv.x, tv.y, 0.0f));
        if (h.lengthSquared() == 0.0f) h = Vec3(1.0f, 0.0f, 0.0f);
        const Vec3 side(h.y, -h.x, 0.0f);
        const Vec3 a = t + side * abeamOffset, b = t - side * abeamOffset;
        s = (a - o).lengthSquared() < (b - o).lengthSquared() ? a : b;
    }
    s.z = setupHeight(o, t);
    return s;
}

void EngageManeuverCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    CEntity* target = targetEntity();
    MMotion* tm = target ? target->motion() : nullptr;
    if (!tm) return;
    const Vec3 o = _motion->getPosition(time);
    const Vec3 t = tm->getPosition(time);
    const Vec3 d = t - o;
    const bool remote = isRemote();
    if (!remote) mode = d.lengthSquared() < engageRange * engageRange ? kPursuit : kApproach;
    if (mode == kPursuit) {
        pursuit.step(time);
        return;
    }
    // The point is left alone until a mode has been set, since _remotePoint means nothing before
    // that.
    if (remote) {
        if (mode != kUndecided) approach.setTargetPoint(time, _remotePoint);
    } else {
        const Vec3 tv = tm->getVelocity(time);
        const Vec3 aim = approachAimPoint(o, velocityAt(time), setupPoint(o, t, tv), tv, kApproachRadius);
        _remotePoint = aim;
        approach.setTargetPoint(time, aim);
    }
    approach.targetSpeed = approachSpeed;
    approach.fixedThrottle = 0.0f;
}

// Works in the plane of the target's course t and the offset from S, where m points from the
// course line toward the aircraft. The result lies r from P, turned by phi from the course toward
// its line. At equal speeds, 1000 m aside and 1000 m behind gives phi 0, parallel flight; 1000 m
// ahead gives 90 degrees, straight at the line. A target at rest leaves both axes zero, and S
// itself is returned.
Vec3 approachAimPoint(const Vec3& p, const Vec3& v, const Vec3& s, const Vec3& vt, float r) {
    const Vec3 d = p - s;
    const Vec3 du = unitOrZero(d);
    const Vec3 t = unitOrZero(vt);
    const Vec3 n = unitOrZero(du.cross(t));
    const Vec3 m = unitOrZero(t.cross(n));
    const float x = d.dot(m), y = d.dot(t);
    const float s0 = v.length();
    float st = vt.length();
    if (st <= 1.0f) st = 1.0f;
    const float theta = safeAtan2(y, x);
    // Standing still the speed term has no meaning: only the bearing counts.
    const float speedTerm = s0 > 0.0f ? 2.0f * (s0 - st) / s0 : 0.0f;
    float k = speedTerm + theta * theta;
    // A much slower aircraft makes the sum negative; it is cut to zero before the root, and the
    // negated test catches NaN too.
    if (!(k > 0.0f)) k = 0.0f;
    float phi = theta + std::sqrt(k);
    if (x < 0.0f) phi = -phi;
    const float qx = x - r * std::sin(phi), qy = y + r * std::cos(phi);
    return s + m * qx + t * qy;
}
