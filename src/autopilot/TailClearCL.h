#pragma once
// Clears the own tail (flight command 24).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class TailClearCL : public ControlLoop {
public:
    const char* name() const override { return "TailClearCL"; }
};
