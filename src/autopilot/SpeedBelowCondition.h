#pragma once
// The landing loops' speed test; answers false until the landing loops bring it.
#include "autopilot/ListenerCondition.h"

class MMotion;

class SpeedBelowCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    MMotion* motion = nullptr;
    float limit = 0.0f;  // m/s
};
