/*
 * Gives FormationCL the numbers and the name for the close echelon.
 */
#pragma once
#include "autopilot/FormationCL.h"

class CloseEchelonFormationCL : public FormationCL {
public:
    CloseEchelonFormationCL() : FormationCL(37, 100.0f, -50.0f) {}
    const char* name() const override { return "CloseEchelonFormationCL"; }
};
