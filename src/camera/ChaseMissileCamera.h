#pragma once
// Camera type 16: follows a missile in flight and swings round to show its target; coming
// from the eject view it starts just ahead of the missile and backs away while orbiting it.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class ChaseMissileCamera : public ViewController {
public:
    ChaseMissileCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    const SteeringState& steering() const { return _s; }
    bool userControl() const { return _userControl != 0; }

private:
    SteeringLaw _law;
    SteeringState _s;
    float _initialRadius, _finalRadius, _azimuthChange, _elevationChange;
    double _closeInTime, _cutStartTime, _startTime = 0.0;
    float _stopSize = 0.0f;
    unsigned char _userControl = 0, _hasTarget = 0;
};
