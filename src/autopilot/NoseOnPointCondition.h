#pragma once
// True while the nose points within about 15 degrees of the target point.
#include "autopilot/ListenerCondition.h"

class NoseOnPointCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
};
