/*
 * Compares each distance with the last one measured inside the radius.
 */
#include "autopilot/PassedPointCondition.h"

bool PassedPointCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    const float a = horizontalDistance(own.position, targetPose.position);
    // Evaluated before the update below, which would otherwise overwrite the distance to compare
    // with.
    const bool passed = armed && a > closest;
    if (a <= radius) {
        closest = a;
        armed = true;
    }
    return passed;
}
