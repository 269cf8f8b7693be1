#pragma once
// True while the own height is within 250 m of the target point's.
#include "autopilot/ListenerCondition.h"

class AltitudeBandCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
};
