/*
 * Strict comparison of the absolute height difference: a zero limit is never met.
 */
#include "autopilot/AltitudeLimitCondition.h"

#include <cmath>

bool AltitudeLimitCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    return std::fabs(own.position.z - targetPose.position.z) < limit;
}
