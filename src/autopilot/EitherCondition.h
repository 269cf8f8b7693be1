#pragma once
// True when the first condition holds, else when the second does (asked only then).
#include "autopilot/ListenerCondition.h"

class EitherCondition : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override;
    ListenerCondition* first = nullptr;
    ListenerCondition* second = nullptr;
};
