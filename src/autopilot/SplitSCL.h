#pragma once
// The split-S engagement (flight command 19): set up above the target, then chase.
#include "autopilot/EngageManeuverCL.h"

class SplitSCL : public EngageManeuverCL {
public:
    SplitSCL() : EngageManeuverCL(kSplitS, 5562.0f, 231.75f, 0.0f) {}
    const char* name() const override { return "SplitSCL"; }
};
