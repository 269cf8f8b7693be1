#pragma once
// Keeps a wingman in its slot of the flight, fixed in the lead aircraft's body axes. The nine
// formation loops differ only in their kind number, their steps and their name.
// For now it binds and steps as every loop does; the slot keeping comes with its own work.
#include "autopilot/ControlLoop.h"

class FormationCL : public ControlLoop {
public:
    FormationCL(int kind, float lateral, float longitudinal)
        : kind(kind), lateralStep(lateral), longitudinalStep(longitudinal), baseLateralStep(lateral),
          baseLongitudinalStep(longitudinal) {}
    // The steps, in metres of the lead's body axes, as the loop flies them from now on.
    void setSteps(float lateral, float longitudinal) {
        lateralStep = baseLateralStep = lateral;
        longitudinalStep = baseLongitudinalStep = longitudinal;
    }
    int kind;
    float lateralStep, longitudinalStep;
    float baseLateralStep, baseLongitudinalStep;
};
