#pragma once
// A coordinated turn onto the bearing of the target point, climbing gently toward a higher
// point; it ends within 1.8 degrees of the heading.
#include "autopilot/ControlLoop.h"

class ChangeHeading2Pt : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "ChangeHeading2Pt"; }
    Angle targetHeading;
    // Set: the bearing taken on the first step; clear: taken again every step.
    bool headingFromStart = false;
};

// Height law of the heading loops: the height error against the vertical speed, within the
// pitch limit of 5 degrees.
float headingLoopPitch(float heightError, float verticalSpeed);
