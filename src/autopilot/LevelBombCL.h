#pragma once
// The level bombing run (flight command 26).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class LevelBombCL : public ControlLoop {
public:
    const char* name() const override { return "LevelBombCL"; }
};
