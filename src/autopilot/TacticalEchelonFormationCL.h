/*
 * Sets up the shared formation loop with 38, 200 and -100.
 */
#pragma once
#include "autopilot/FormationCL.h"

class TacticalEchelonFormationCL : public FormationCL {
public:
    TacticalEchelonFormationCL() : FormationCL(38, 200.0f, -100.0f) {}
    const char* name() const override { return "TacticalEchelonFormationCL"; }
};
