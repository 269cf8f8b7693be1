#pragma once
// Camera type 17, the weapon view: the weapon on its pylon, then after release the eye eases
// behind it toward its aim; an aimed weapon nearing its aim point is orbited and, some seconds
// after the player takes over, the slot returns to the cockpit.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class LaunchCamera : public ViewController {
public:
    LaunchCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    const SteeringState& steering() const { return _s; }
    bool closePhase() const { return _closePhase != 0; }
    bool userControl() const { return _userControl != 0; }

private:
    SteeringLaw _law;
    SteeringState _s;
    float _startAzimuth = 0.0f, _startElevation = 0.0f, _startRadius;
    float _goalAzimuth = 0.0f, _goalElevation = 0.0f, _goalRadius = 0.0f;
    double _startTime = 0.0, _closeTime = 0.0, _slideStart = 0.0, _closeSince = 0.0;
    unsigned char _userControl = 0, _aimedKind = 0, _closePhase = 0, _sliding = 0;
    int _orbitSide = 0;
    float _viewRoll = 0.0f;
    float _radiusFromMissile, _minimumZoomRadius, _sideMovement, _missileRadius;
    double _slowDownTime, _zoomOutTime;
};
