#pragma once
// True when the selected weapon released now would fall within a radius of the target point,
// or when the aircraft is within 1000 m of it. Each of the two tests that holds asks the
// firing aircraft's brain to fire, the impact test first, so one test can release twice.
// The impact point is the cockpit's bomb prediction over the terrain.
#include "autopilot/ListenerCondition.h"

class MMotion;

class WeaponReleaseCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    MMotion* motion = nullptr;  // of the firing aircraft
    float radius = 600.0f;      // m
};
