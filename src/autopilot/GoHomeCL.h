#pragma once
// Flies back to the home base and lands (flight command 12).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class GoHomeCL : public ControlLoop {
public:
    const char* name() const override { return "GoHomeCL"; }
};
