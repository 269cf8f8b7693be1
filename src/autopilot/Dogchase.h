#pragma once
// The dog chase of an air target (flight command 21).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class Dogchase : public ControlLoop {
public:
    const char* name() const override { return "Dogchase"; }
};
