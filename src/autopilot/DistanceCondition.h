#pragma once
// True within a distance of the target entity (of the target point without one).
#include "autopilot/ListenerCondition.h"

class DistanceCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    float limit = 1852.0f;  // m
};
