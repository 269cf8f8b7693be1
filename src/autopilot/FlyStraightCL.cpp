/*
 * Runs a single phase, the wings-level acceleration, which gets no listener and so no end
 * condition from here.
 */
#include "autopilot/FlyStraightCL.h"

void FlyStraightCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                 ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    accelerate.initWithPose(time, motion, pose, this, nullptr);
    appendPhase(&accelerate);
}
