#pragma once
// Flies the formation's waypoints one leg after another (flight command 11).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class WayPtSet : public ControlLoop {
public:
    const char* name() const override { return "WayPtSet"; }
};
