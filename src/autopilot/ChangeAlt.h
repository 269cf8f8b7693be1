#pragma once
// Climbs or descends to the target point's height at the speed it started with; it ends
// through its listener only.
#include "autopilot/ControlLoop.h"

class ChangeAlt : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "ChangeAlt"; }
    float heldSpeed = 0.0f;  // m/s
};
