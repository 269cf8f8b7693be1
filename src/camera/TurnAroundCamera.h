#pragma once
// Camera type 12: the eye circles the target, ever faster up to its limit, at a distance
// proportional to the target's size (or one handed in just before the switch).
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class TurnAroundCamera : public ViewController {
public:
    TurnAroundCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    // Elevation in degrees, radius negative (behind); kept by the next start.
    void setViewpoint(float elevationDegrees, float radius);
    float elevation() const { return _elevation; }
    float radius() const { return _radius; }

private:
    float _elevation = 0.0f, _azimuth = 0.0f, _radius = 0.0f, _azimuthRate = 0.0f;
    float _maxTurnVelocity, _turnElevation, _scaleFactor;
    unsigned char _given = 0;
};
