#pragma once
// The level-turn engagement (flight command 20): set up abeam the target at its height.
#include "autopilot/EngageManeuverCL.h"

class HorizontalCL : public EngageManeuverCL {
public:
    HorizontalCL() : EngageManeuverCL(kHorizontal, 7416.0f, 231.75f, 5191.2f) {}
    const char* name() const override { return "HorizontalCL"; }
};
