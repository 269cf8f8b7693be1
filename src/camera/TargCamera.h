#pragma once
// Camera type 13, the target view: the eye near the target on the viewer's side, looking at
// it. For an air target the eye swings in from the side and above; a ground target is flown
// past first. The first look key hands the eye to the player.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class TargCamera : public ViewController {
public:
    TargCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    const SteeringState& steering() const { return _s; }
    bool userControl() const { return _userControl != 0; }

private:
    void updateAir(int look, const Vec3& viewer, const Vec3& target, Placement& p, double time);
    void updateGround(int look, const Vec3& viewer, const Vec3& target, Placement& p, double time);

    SteeringLaw _air, _ground;
    SteeringState _s;
    float _targetSize = 0.0f;
    double _startTime = 0.0, _lastTime = 0.0;
    unsigned char _userControl = 0, _onGround = 0;
    float _initialRadius, _flyByElevation, _finalRadius, _startingRadius;
    double _flyByTime, _closeInTime, _cutStartTime;
    bool _rollOn;
};
