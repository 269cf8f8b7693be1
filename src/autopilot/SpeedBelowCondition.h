#pragma once
// True while the aircraft is no faster than a limit: the landing loops' stop test.
#include "autopilot/ListenerCondition.h"

class MMotion;

class SpeedBelowCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    void set(MMotion* m, float l) {
        motion = m;
        limit = l;
    }
    MMotion* motion = nullptr;
    float limit = 0.0f;  // m/s
};
