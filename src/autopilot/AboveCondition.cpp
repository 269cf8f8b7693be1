/*
 * Compares current heights on each call; exactly the margin above fails.
 */
#include "autopilot/AboveCondition.h"

bool AboveCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose& targetPose) {
    return own.position.z > targetPose.position.z + margin;
}
