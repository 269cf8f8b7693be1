/*
 * Sets up the shared formation loop with 44, 200 and -100.
 */
#pragma once
#include "autopilot/FormationCL.h"

class TacticalWedgeFormationCL : public FormationCL {
public:
    TacticalWedgeFormationCL() : FormationCL(44, 200.0f, -100.0f) {}
    const char* name() const override { return "TacticalWedgeFormationCL"; }
};
