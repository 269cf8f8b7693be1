#pragma once
// Levels the wings and accelerates in a shallow dive to a speed; then finishes.
#include "autopilot/ControlLoop.h"

class LevelWingsAccel : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "LevelWingsAccel"; }
    float wantedSpeed = 180.0f;  // m/s
};
