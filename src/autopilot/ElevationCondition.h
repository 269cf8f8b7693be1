#pragma once
// True while the target entity is seen more than a limit angle above the horizontal.
#include "autopilot/ListenerCondition.h"

class ElevationCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    float limitAngle = 0.0f;  // rad
};
