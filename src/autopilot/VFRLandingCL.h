#pragma once
// The visual approach and landing.
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class VFRLandingCL : public ControlLoop {
public:
    const char* name() const override { return "VFRLandingCL"; }
};
