#pragma once
// Camera type 19, the orbit view: the eye circles the target at the radius, azimuth and
// elevation the look keys steer, passing over the poles; four snap keys jump to the quarters.
// Keeps the azimuth caption the cockpit displays.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class HeadingCamera : public ViewController {
public:
    HeadingCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    const char* orbitLabel() const { return _label; }
    const SteeringState& steering() const { return _s; }
    // "%3d" of the azimuth in 1..360 (negative ones counted back from 359), then the text.
    static void caption(int degrees, const char* direction, char* out, int size);

private:
    SteeringLaw _law;
    SteeringState _s;
    float _targetSize = 0.0f;
    float _initialRadius, _initialAzimuth, _initialElevation;
    char _direction[30] = {};
    char _label[48] = {};
};
