/*
 * Compares the horizontal distance with a strict limit and keeps the latest answer.
 */
#include "autopilot/WithinRadiusCondition.h"

bool WithinRadiusCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    inside = horizontalDistance(own.position, targetPose.position) < radius;
    return inside;
}
