#pragma once
// The padlock view (camera type 2): the pilot's head turns toward a padlocked target inside the
// cockpit, within the head's movement limits, at most 8 degrees per update.
#include "camera/ViewController.h"
#include "kernel/Vec3.h"

class CockpitCamera;

class PadlockCockpitCamera : public ViewController {
public:
    static constexpr float kHeadRate = 8.0f;
    explicit PadlockCockpitCamera(CockpitCamera* cockpit);
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    float headAzimuth() const { return _azimuth; }
    float headElevation() const { return _elevation; }
    float crossTilt() const { return _crossTilt; }
    // The wanted azimuth at the limits: the head swings across only once the target is within
    // 10 degrees past the other limit.
    static float limitAzimuth(float wanted, float head, float side);

private:
    CockpitCamera* _cockpit;
    float _azimuth = 0.0f, _elevation = 0.0f;
    Vec3 _history[3];
    float _maxSide = 145, _maxUp = 80, _maxDown = 20;
    bool _realistic = true, _parallel2Horizon = false;
    float _cross3D[9] = {};
    float _crossTilt = 0.0f;
};
