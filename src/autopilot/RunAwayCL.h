#pragma once
// Extends away from a threat (flight command 22) at 600 knots, or through it when it comes
// head-on, until 27810 m separate the two.
#include "autopilot/FlyToPointCL.h"

class RunAwayCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    const char* name() const override { return "RunAwayCL"; }

    FlyToPointCL fleePhase;
};
