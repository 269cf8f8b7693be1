/*
 * Gives FormationCL the numbers and name for the close line.
 */
#pragma once
#include "autopilot/FormationCL.h"

class CloseLineFormationCL : public FormationCL {
public:
    CloseLineFormationCL() : FormationCL(41, 100.0f, 0.0f) {}
    const char* name() const override { return "CloseLineFormationCL"; }
};
