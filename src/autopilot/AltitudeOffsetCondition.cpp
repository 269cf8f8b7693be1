/*
 * With offset 300, heights between 50 and 550 m above the target pass.
 */
#include "autopilot/AltitudeOffsetCondition.h"

#include <cmath>

bool AltitudeOffsetCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    return std::fabs(own.position.z - targetPose.position.z - offset) < 250.0f;
}
