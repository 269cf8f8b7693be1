#include "autopilot/WeaponReleaseCondition.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"

namespace {
constexpr float kHalfGravity = 4.903f;  // m/s^2
constexpr float kCloseRelease = 1000.0f;  // m
}  // namespace

Vec3 predictedImpactPoint(const Vec3& p, const Vec3& v, float groundHeight) {
    const float h = p.z - groundHeight;
    const float disc = v.z * v.z + 4.0f * kHalfGravity * h;
    const float t = disc > 0.0f ? (v.z + std::sqrt(disc)) / (2.0f * kHalfGravity) : 0.0f;
    return Vec3(p.x + v.x * t, p.y + v.y * t, groundHeight);
}

bool WeaponReleaseCondition::test(const SimTime& time, const Pose& own, CEntity*, const Pose& targetPose) {
    if (!motion) return false;
    const Vec3& aim = targetPose.position;
    const Vec3 impact = predictedImpactPoint(motion->getPosition(time), motion->getVelocity(time), aim.z);
    const bool onTarget = horizontalDistance(impact, aim) <= radius;
    const bool close = (own.position - aim).length() <= kCloseRelease;
    MBrain* brain = motion->owner() ? motion->owner()->brain() : nullptr;
    if (brain && onTarget) brain->fireWhenDue();
    if (brain && close) brain->fireWhenDue();
    return onTarget || close;
}
