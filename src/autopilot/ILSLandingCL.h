#pragma once
// The instrument approach and landing.
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class ILSLandingCL : public ControlLoop {
public:
    const char* name() const override { return "ILSLandingCL"; }
};
