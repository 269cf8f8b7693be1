#pragma once
// The dive bombing attack (flight command 27).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class DiveBombCL : public ControlLoop {
public:
    const char* name() const override { return "DiveBombCL"; }
};
