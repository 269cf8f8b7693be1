#pragma once
// Flies one leg to a formation waypoint, reaching it at the waypoint's planned time.
// For now it binds and steps as every loop does; its phases come with its own work.
#include "autopilot/ControlLoop.h"

class Fly2WayPt : public ControlLoop {
public:
    const char* name() const override { return "Fly2WayPt"; }
    double arrivalTime = 0.0;  // s: planned time at the waypoint
};
