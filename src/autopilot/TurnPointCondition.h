#pragma once
// True at the first test where the pitch difference to a reference starts to grow again.
#include "autopilot/ListenerCondition.h"

class TurnPointCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    float referenceAngle = 0.0f;  // rad
    float previousDifference = -1.0f;
};
