#pragma once
// Lines up, rolls and climbs out (flight command 13).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class TakeOffSequenceCL : public ControlLoop {
public:
    const char* name() const override { return "TakeOffSequenceCL"; }
};
