#pragma once
// True when the first condition holds, else when the second does (asked only then). Unlike
// EitherCondition it holds both conditions itself.
#include "autopilot/ListenerCondition.h"

template <typename First, typename Second>
class EitherListener : public ListenerCondition {
public:
    bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose) override {
        return first.test(time, own, target, targetPose) || second.test(time, own, target, targetPose);
    }
    First first;
    Second second;
};
