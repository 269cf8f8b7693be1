#pragma once
// The gun strafing attack on a ground target (flight command 29).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class StrafeCL : public ControlLoop {
public:
    const char* name() const override { return "StrafeCL"; }
};
