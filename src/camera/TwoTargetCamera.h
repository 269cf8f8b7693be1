#pragma once
// Camera type 1: the eye about 100 units from the second target on the side of the first,
// looking at the second.
#include "camera/ViewController.h"

class TwoTargetCamera : public ViewController {
public:
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
};
