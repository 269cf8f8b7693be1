/*
 * Runs a single steering phase toward the given pose; bank equals the heading error up to its
 * limit, since both settings share one value.
 */
#include "autopilot/HoldPositionCL.h"

void HoldPositionCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                  ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    flyToPoint.initWithPose(time, motion, pose, this, nullptr);
    flyToPoint.fullBankError = flyToPoint.maxBank = 1.135f;  // 65 degrees
    flyToPoint.wantedSpeed = 200.0f;
    appendPhase(&flyToPoint);
}
