/*
 * Compares absolute height difference, so above and below count alike; 250 fails.
 */
#include "autopilot/AltitudeBandCondition.h"

#include <cmath>

bool AltitudeBandCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    return std::fabs(own.position.z - targetPose.position.z) < 250.0f;
}
