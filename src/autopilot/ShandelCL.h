#pragma once
// The climbing chandelle turn (flight command 17).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class ShandelCL : public ControlLoop {
public:
    const char* name() const override { return "ShandelCL"; }
};
