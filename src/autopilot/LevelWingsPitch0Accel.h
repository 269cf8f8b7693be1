#pragma once
// Levels the wings and accelerates to a speed, nose a little down while slow; then finishes.
#include "autopilot/ControlLoop.h"

class LevelWingsPitch0Accel : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "LevelWingsPitch0Accel"; }
    float wantedPitch = 0.0f;    // rad
    float wantedSpeed = 180.0f;  // m/s
};

// The accelerating loops' goal: faster than wanted, or within 3 m/s (6 m/s for type 212).
bool speedReached(float speed, float wanted, int aircraftType);
