/*
 * Gives FormationCL the numbers and name for the close trail.
 */
#pragma once
#include "autopilot/FormationCL.h"

class CloseTrailFormationCL : public FormationCL {
public:
    CloseTrailFormationCL() : FormationCL(39, 10.0f, -100.0f) {}
    const char* name() const override { return "CloseTrailFormationCL"; }
};
