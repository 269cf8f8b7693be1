#pragma once
// Flight command 15: level the wings and accelerate, then keep doing so.
#include "autopilot/ControlLoop.h"
#include "autopilot/LevelWingsPitch0Accel.h"

class FlyStraightCL : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "FlyStraightCL"; }
    LevelWingsPitch0Accel accelerate;
};
