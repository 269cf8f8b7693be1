#pragma once
// True once the own height is above the target point's height plus a margin.
#include "autopilot/ListenerCondition.h"

class AboveCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    float margin = 0.0f;  // m
};
