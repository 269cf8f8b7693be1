/*
 * Sets up the shared formation loop with 36, 100 and -50.
 */
#pragma once
#include "autopilot/FormationCL.h"

class RefuelFormationCL : public FormationCL {
public:
    RefuelFormationCL() : FormationCL(36, 100.0f, -50.0f) {}
    const char* name() const override { return "RefuelFormationCL"; }
};
