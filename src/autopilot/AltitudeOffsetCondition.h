#pragma once
// True while the own height is within 250 m of the target point's height plus an offset.
#include "autopilot/ListenerCondition.h"

class AltitudeOffsetCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    float offset = 0.0f;  // m
};
