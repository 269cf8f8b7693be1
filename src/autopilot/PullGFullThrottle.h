#pragma once
// A 7 g pull at full throttle with the wings level; it ends through its listener only.
#include "autopilot/ControlLoop.h"

class PullGFullThrottle : public ControlLoop {
public:
    void step(const SimTime& time) override;
    const char* name() const override { return "PullGFullThrottle"; }
};
