/*
 * Compares the 3D distance to the target's current position with the limit; a distance equal to it
 * passes.
 */
#include "autopilot/DistanceCondition.h"

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"

bool DistanceCondition::test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) {
    const Vec3 p = target && target->motion() ? target->motion()->getPosition(time) : targetPose.position;
    return (p - own.position).length() <= limit;
}
