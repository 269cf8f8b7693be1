#pragma once
// The forward view without cockpit (camera type 21): the eye at the aircraft's eye point,
// looking in a fixed direction chosen by the look code.
#include "camera/ViewController.h"

class HudCamera : public ViewController {
public:
    HudCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    // The look angles (degrees) of a look code.
    static void lookAngles(int code, float tilt, float& yaw, float& pitch);

private:
    float _tiltAngle = 0.0f;
    float _headHeight = 0.0f;
};
