/*
 * Checks the predicted impact and the aircraft's own distance against the target point, and asks
 * the owner's brain to fire; without a motion or an owner the answer is false.
 */
#include "autopilot/WeaponReleaseCondition.h"

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BombingPage.h"
#include "MMotion/MMotion.h"

namespace {
constexpr float kCloseRelease = 1000.0f;  // m
}  // namespace

bool WeaponReleaseCondition::test(const SimTime& time, const Pose& own, CEntity*, const Pose& targetPose) {
    if (!motion || !motion->owner()) return false;
    const Vec3& aim = targetPose.position;
    const Vec3 impact = predictImpactPoint(motion->owner(), time.seconds(), kNoFlightLimit, 0.0f);
    const bool onTarget = horizontalDistance(impact, aim) <= radius;
    // Height counts here, unlike in the impact test: 900 m out and 600 m up is about 1082 m, not
    // close.
    const bool close = (own.position - aim).length() <= kCloseRelease;
    MBrain* brain = motion->owner()->brain();
    if (brain && onTarget) brain->fireWhenDue();
    if (brain && close) brain->fireWhenDue();
    return onTarget || close;
}
