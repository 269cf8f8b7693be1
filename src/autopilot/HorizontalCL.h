#pragma once
// The level turn of the engagement manoeuvres (flight command 20).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class HorizontalCL : public ControlLoop {
public:
    const char* name() const override { return "HorizontalCL"; }
};
