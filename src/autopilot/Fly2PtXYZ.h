#pragma once
// Points the nose at the target point and leaves the throttle to whoever set it (unless the
// terrain watch takes over).
#include "autopilot/ControlLoop.h"

class Fly2PtXYZ : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "Fly2PtXYZ"; }
};
