#pragma once
// Flies to the target point banking by the point's lateral offset in the aircraft's axes.
#include "autopilot/ControlLoop.h"

class FlyToPointHeadingCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "FlyToPointHeadingCL"; }
    float targetSpeed = 0.0f;
    float fixedThrottle = 0.0f;
    float maxBank = 0.785f;  // rad
    Angle headingBias;       // never set by any starter
};
