/*
 * Gives FormationCL the numbers and name for the close wedge.
 */
#pragma once
#include "autopilot/FormationCL.h"

class CloseWedgeFormationCL : public FormationCL {
public:
    CloseWedgeFormationCL() : FormationCL(43, 100.0f, -50.0f) {}
    const char* name() const override { return "CloseWedgeFormationCL"; }
};
