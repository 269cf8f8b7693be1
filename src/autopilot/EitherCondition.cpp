/*
 * Asks two conditions it only points to; a null one counts as false.
 */
#include "autopilot/EitherCondition.h"

bool EitherCondition::test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) {
    if (first && first->test(time, own, target, targetPose)) return true;
    return second && second->test(time, own, target, targetPose);
}
