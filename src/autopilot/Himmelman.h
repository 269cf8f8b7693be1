#pragma once
// The Himmelman turn of the engagement manoeuvres (flight command 18).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class Himmelman : public ControlLoop {
public:
    const char* name() const override { return "Himmelman"; }
};
