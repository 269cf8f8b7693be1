#pragma once
// True while the own height is within a limit of the target point's.
#include "autopilot/ListenerCondition.h"

class AltitudeLimitCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    float limit = 250.0f;  // m
};
