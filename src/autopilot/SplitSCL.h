#pragma once
// The split-S manoeuvre (flight command 19).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class SplitSCL : public ControlLoop {
public:
    const char* name() const override { return "SplitSCL"; }
};
