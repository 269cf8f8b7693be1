#pragma once
// The pop-up attack that climbs and releases on a point (flight command 28).
// For now it binds and steps as every loop does; its manoeuvre comes with its own work.
#include "autopilot/ControlLoop.h"

class PopupRelease : public ControlLoop {
public:
    const char* name() const override { return "PopupRelease"; }
};
