#pragma once
// The chandelle engagement (flight command 17): set up abeam, above or below the target.
#include "autopilot/EngageManeuverCL.h"

class ShandelCL : public EngageManeuverCL {
public:
    ShandelCL() : EngageManeuverCL(kShandel, 7416.0f, 231.75f, 5191.2f) {}
    const char* name() const override { return "ShandelCL"; }
};
