#pragma once
// The 90-degree defensive break (flight command 23).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class Break90DegreesCL : public ControlLoop {
public:
    const char* name() const override { return "Break90DegreesCL"; }
};
