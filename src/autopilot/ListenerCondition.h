#pragma once
// The end condition of a control loop or phase: asked on each step with the own flight-path
// pose, the loop's target entity and target pose. Loops hold their conditions as members.
#include "MMotion/MotionGeometry.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"

class CEntity;

class ListenerCondition {
public:
    virtual ~ListenerCondition() = default;
    // The base never ends anything.
    virtual bool test(const SimTime& time, const Pose& own, CEntity* target, const Pose& targetPose);
};
