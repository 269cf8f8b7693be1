#pragma once
// True at the first test where the horizontal distance to the target point grows again
// after the aircraft came within the radius: the point has been passed.
#include "autopilot/ListenerCondition.h"

class PassedPointCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    void reset(float r) {
        radius = r;
        closest = -1.0f;
        armed = false;
    }
    float radius = 1852.0f;  // m
    float closest = -1.0f;
    bool armed = false;
};
