#pragma once
// Flies toward its point at 200 m/s with up to 65 degrees of bank.
#include "autopilot/ControlLoop.h"
#include "autopilot/KeepAttitude2PtAtSpeed.h"

class HoldPositionCL : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "HoldPositionCL"; }
    KeepAttitude2PtAtSpeed flyToPoint;
};
