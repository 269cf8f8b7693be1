#pragma once
// Camera type 9: four viewpoints fixed to the aircraft at its model's mount points (left
// pylon, gear, tail, right pylon); the look codes 22 and 23 step through them, once per press.
#include "camera/ViewController.h"

class MountPointCamera : public ViewController {
public:
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    int viewIndex() const { return _viewIndex; }

private:
    int _viewIndex = 0;
    unsigned char _nextArmed = 0, _otherArmed = 0;
};
