#pragma once
// True while the aircraft is horizontally within a radius of the target point.
#include "autopilot/ListenerCondition.h"

class WithinRadiusCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    void reset(float r) {
        radius = r;
        closest = -1.0f;
        inside = false;
    }
    float radius = 1852.0f;  // m
    float closest = -1.0f;
    bool inside = false;
};
