#pragma once
// Camera type 15, the chase view: the eye behind and above the target, steered around it with
// the look keys, turning with the target's travel; a loop or a steep dive near the tail view
// carries the target's roll into the view. The chooser's chase command keeps the view level
// and lets it follow the heading a few updates late.
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class Chase2Camera : public ViewController {
public:
    static constexpr int kMaxYawQueue = 600;
    Chase2Camera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

    void setYawDelay(bool on) { _yawDelay = on ? 1 : 0; }
    bool yawDelay() const { return _yawDelay != 0; }
    const SteeringState& steering() const { return _s; }
    int yawQueueSize() const { return _queueCount; }
    bool rollFollowing() const { return _rollFollow != 0; }

private:
    float popHeading();
    void pushHeading(float heading);

    SteeringLaw _law;
    SteeringState _s;
    Vec3 _target;
    float _initialRadius, _initialAzimuth, _initialElevation;
    float _targetSize = 0.0f;
    double _lastTime = 0.0, _startTime = 0.0, _zoomOutTime;
    unsigned char _rollFollow = 0, _rollSide = 1, _yawDelay = 0;
    float _rollBlend = 0.0f, _rollCapture = 1.0f, _heldRoll = 0.0f;
    double _rollHoldStart = 0.0;
    int _yawQueueLength;
    float _queue[kMaxYawQueue] = {};
    int _queueHead = 0, _queueCount = 0;
};
