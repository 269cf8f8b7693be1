#pragma once
// Camera type 14: a chase around the target whose viewpoint persists from one use to the next
// (the front and overhead views set it before they switch); the frame follows the target's
// attitude.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class TargetChaseCamera : public ViewController {
public:
    TargetChaseCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    // Degrees; radius negative (behind).
    void setViewpoint(float elevationDegrees, float azimuthDegrees, float radius, bool rollFollow);
    const SteeringState& steering() const { return _s; }

private:
    SteeringLaw _law;
    SteeringState _s;
    float _targetSize = 0.0f, _snapElevation;
    double _startTime = 0.0, _zoomOutTime;
    unsigned char _rollFollow = 1;
};
