/*
 * Sets up the shared formation loop with 42, 500 and 0.
 */
#pragma once
#include "autopilot/FormationCL.h"

class TacticalLineFormationCL : public FormationCL {
public:
    TacticalLineFormationCL() : FormationCL(42, 500.0f, 0.0f) {}
    const char* name() const override { return "TacticalLineFormationCL"; }
};
