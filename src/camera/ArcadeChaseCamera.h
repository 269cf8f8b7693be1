#pragma once
// Camera type 20, the action view: the eye chases the target along its flight, may be nudged
// only a little off the tail, keeps clear of the terrain and eases in after a switch; in arcade
// mode a loop or a steep dive near the tail carries the target's roll into the view.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class ArcadeChaseCamera : public ViewController {
public:
    ArcadeChaseCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    bool arcadeMode() const { return _arcadeMode != 0; }
    void setArcadeMode(bool on) { _arcadeMode = on ? 1 : 0; }
    const SteeringState& steering() const { return _s; }

private:
    SteeringLaw _law;
    SteeringState _s;
    float _targetSize = 0.0f;
    float _initialRadius, _initialAzimuth, _initialElevation, _shift;
    unsigned char _arcadeMode = 1, _rollFollow = 0, _rollSide = 1, _rollCapture = 1;
    float _rollBlend = 0.0f, _heldRoll = 0.0f;
    double _startTime = 0.0, _zoomOutTime;
};
