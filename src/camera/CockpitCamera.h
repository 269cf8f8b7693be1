#pragma once
// The pilot's own view (camera type 6): the 2D cockpit, a fixed panel view whose pitch scrolls
// down to the instruments, and the 3D panning cockpit, where the head turns with the look keys,
// peeps to preset directions, leans when looking back, zooms, feels the load and shakes.
#include "camera/ViewController.h"
#include "kernel/Vec3.h"

class CockpitCamera : public ViewController {
public:
    // One aircraft's head limits and offsets (degrees; offsets in world units).
    struct AircraftView {
        float sideLimit = 145, upLimit = 80, downLimit = 20, backDownLimit = 20;
        float headUpwards = 0, headBackwards = 0;
        float tilt = 0, cross2D = 0, cross3D = 0, scroll2D = 0;
        float cockpitSize = 0;
    };
    static constexpr int kAircraftCount = 9;

    CockpitCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

    void selectAircraft(int typeCode);
    void selectCrossTilt(int typeCode);
    void setScrollMode(bool on, double time) {
        _scroll = on ? 1 : 0;
        _scrollStart = time;
    }
    bool scrollMode() const { return _scroll != 0; }
    void blendScrollTilt(int typeCode, double time);
    void startShake(float amplitude, double time);
    void startJolt(double time);
    // Set by the HUD view: the view returns to it once the head is back in front.
    void requestSwitchToHud() { _switchToHud = 1; }
    bool headPanned() const { return _headPanned != 0; }

    // The lower pitch limit at a head yaw (degrees) with the current aircraft's limits.
    float lowerPitchLimit(float yaw) const;
    float headYaw() const { return _headYaw; }
    float headPitch() const { return _headPitch; }
    void setHead(float yaw, float pitch) { _headYaw = yaw, _headPitch = pitch; }
    float crossTilt() const { return _crossTilt; }
    float tiltAngle() const { return _tiltAngle; }
    float headUpwards() const { return _headUpwards; }
    float headBackwards() const { return _headBackwards; }
    float sideLimit() const { return _limits.sideLimit; }
    bool shakeActive() const { return _shakeActive != 0; }
    static int aircraftIndex(int typeCode);
    const AircraftView& aircraft(int index) const { return _aircraft[index]; }

    // The records the cockpit's display feed copies each update.
    float cockpitPose[6] = {0, 0, 0, 0, 0, 0};
    float headOffsetPose[6] = {0, 0, 0, 0, 0, 0};

private:
    void peep(int code);
    bool leaveHeadFront(int typeCode);

    // Settings.
    bool _realistic = true, _fovZoom = false, _gEffectOn = false;
    float _shortPeep = 14, _mediumPeep = 20, _longPeep = 26;
    float _maxPitchRate = 5, _maxYawRate = 5;
    float _headForward = 0.04f, _headSide = 0.02f;
    float _maxZoom = 3;
    float _defaultCross2D = 0;
    float _joltTime = 1.5f;
    AircraftView _aircraft[kAircraftCount];

    // Current aircraft.
    AircraftView _limits;
    float _tiltAngle = 0, _crossTilt = 0, _headUpwards = 0, _headBackwards = 0, _cockpitSize = 0;

    float _headYaw = 0, _headPitch = 0, _yawRate = 0, _pitchRate = 0, _peepVelocity = 0;
    float _forwardOffset = 0, _zoom = 1;
    float _sideSign = 5;
    unsigned char _headPanned = 0, _enteredFrom2D = 0, _switchToHud = 0;
    float _eyeOffset[3] = {0, 0, 0};
    unsigned char _scroll = 0;
    double _scrollStart = 0;
    unsigned char _shakeActive = 0;
    int _shakeKind = 0;
    double _shakeStart = 0;
    float _shakeAmplitude = 0, _shakePhase = 0;
    double _lastTime = 0;
    float _previousLoad[2] = {0, 0};
};
