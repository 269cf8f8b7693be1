#pragma once
// Camera type 4: the eye waits ahead of the target and lets it fly past, in three layouts in
// turn (one a dolly that runs beside it); under remote control the look keys move the eye
// toward or away from the target.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class FlyByCamera : public ViewController {
public:
    FlyByCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

    bool autoFlyBy() const { return _autoFlyBy != 0; }
    void setAutoFlyBy(bool on) { _autoFlyBy = on ? 1 : 0; }
    int layout() const { return _layout; }
    bool passed() const { return _passed != 0; }

private:
    Vec3 _eye3;
    int _layout = -1;
    unsigned char _passed = 0, _autoFlyBy = 1, _first = 0;
    float _distanceSq = 0.0f, _lastDistanceSq = 0.0f;
    float _forward, _rightLeft, _upDown, _dollyHorizontal, _dollyFront, _dollySpeed, _finishNorma;
    double _lastTime = 0.0;
};
