#pragma once
// Turns away from a threat and extends (flight command 22).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class RunAwayCL : public ControlLoop {
public:
    const char* name() const override { return "RunAwayCL"; }
};
