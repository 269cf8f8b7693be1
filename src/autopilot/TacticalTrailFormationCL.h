/*
 * Sets up the shared formation loop with 40, 10 and -500.
 */
#pragma once
#include "autopilot/FormationCL.h"

class TacticalTrailFormationCL : public FormationCL {
public:
    TacticalTrailFormationCL() : FormationCL(40, 10.0f, -500.0f) {}
    const char* name() const override { return "TacticalTrailFormationCL"; }
};
