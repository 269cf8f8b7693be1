#pragma once
// Joins a tanker and takes fuel (flight command 30).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class AirRefuelingCL : public ControlLoop {
public:
    const char* name() const override { return "AirRefuelingCL"; }
};
