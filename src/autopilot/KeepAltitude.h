#pragma once
// Holds a height with the wings level; it never ends by itself.
#include "autopilot/ControlLoop.h"

class KeepAltitude : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "KeepAltitude"; }
    float heldAltitude = 0.0f;  // m
    int altitudeGiven = 0;      // 0: hold the height of the first step
};
