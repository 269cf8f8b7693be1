#pragma once
// Holds the heading and flight-path pitch it started with; it ends through its listener only.
#include "autopilot/ControlLoop.h"

class KeepOrientation : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "KeepOrientation"; }
    EulerAngles heldAttitude;  // pitch, roll, heading
    float heldSpeed = 0.0f;    // m/s
};
