#pragma once
// Flight command 16: level the wings and the flight path, then hold the height reached then.
#include "autopilot/ControlLoop.h"
#include "autopilot/KeepAltitude.h"
#include "autopilot/LevelWingsPitch0.h"

class LevelFlightCL : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "LevelFlightCL"; }
    LevelWingsPitch0 levelWings;
    KeepAltitude holdAltitude;
};
