/*
 * Chains two phases: levelling ends with the path within 2.5 degrees and the wings level, and the
 * hold then captures its height as it starts.
 */
#include "autopilot/LevelFlightCL.h"

void LevelFlightCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                                 ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    levelWings.initWithPose(time, motion, pose, this, nullptr);
    levelWings.pitchTolerance = 0.0436f;  // 2.5 degrees
    appendPhase(&levelWings);
    holdAltitude.initWithPose(time, motion, pose, this, nullptr);
    appendPhase(&holdAltitude);
}
