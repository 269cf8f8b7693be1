#pragma once
// Levels the wings and the flight path, then finishes.
#include "autopilot/ControlLoop.h"

class LevelWingsPitch0 : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "LevelWingsPitch0"; }
    float pitchTolerance = 0.0314159f;  // rad
};
