#pragma once
// The view controllers of the outside views in their least form: each keeps the eye at the
// first location of its mode's record. The chase view starts behind and above the entity,
// looking at it.
#include "camera/ViewController.h"

class Pose;
class CEntity;

// Keeps the eye at a location of the mode's record chosen by the camera type.
class FixedViewController : public ViewController {
public:
    explicit FixedViewController(int type) : _type(type) {}
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

protected:
    int _type;
};

class TwoTargetCamera : public FixedViewController {
public:
    TwoTargetCamera() : FixedViewController(1) {}
};
class ObjectCamera : public FixedViewController {
public:
    ObjectCamera() : FixedViewController(3) {}
};
class FlyByCamera : public FixedViewController {
public:
    FlyByCamera() : FixedViewController(4) {}
};
class DualViewCamera : public FixedViewController {
public:
    DualViewCamera() : FixedViewController(5) {}
    // Cleared: the next start skips its opening zoom.
    void clearOpeningZoom() { _openingZoom = 0; }
    bool openingZoom() const { return _openingZoom != 0; }

private:
    unsigned char _openingZoom = 1;
};
class GroupCamera : public FixedViewController {
public:
    GroupCamera() : FixedViewController(8) {}
};
class MountPointCamera : public FixedViewController {
public:
    MountPointCamera() : FixedViewController(9) {}
};
class TurnAroundCamera : public FixedViewController {
public:
    TurnAroundCamera() : FixedViewController(12) {}
    void setViewpoint(float elevation, float radius) {
        _elevation = elevation;
        _radius = radius;
    }
    float elevation() const { return _elevation; }
    float radius() const { return _radius; }

private:
    float _elevation = 0.0f, _radius = 0.0f;
};
class TargCamera : public FixedViewController {
public:
    TargCamera() : FixedViewController(13) {}
};
class TargetChaseCamera : public FixedViewController {
public:
    TargetChaseCamera() : FixedViewController(14) {}
    void setViewpoint(float elevation, float azimuth, float radius, float height) {
        _viewpoint[0] = elevation, _viewpoint[1] = azimuth, _viewpoint[2] = radius, _viewpoint[3] = height;
    }
    const float* viewpoint() const { return _viewpoint; }

private:
    float _viewpoint[4] = {0, 0, 0, 0};
};
// The chase view's start until its own controller lands.
class Chase2Camera : public ViewController {
public:
    static constexpr float kDistance = 300.0f;
    static constexpr float kElevationDegrees = 15.0f;
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
};
class ChaseMissileCamera : public FixedViewController {
public:
    ChaseMissileCamera() : FixedViewController(16) {}
};
class LaunchCamera : public FixedViewController {
public:
    LaunchCamera() : FixedViewController(17) {}
};
class EjectCamera : public FixedViewController {
public:
    EjectCamera() : FixedViewController(18) {}
    void handEntity(CEntity*) {}
};
class HeadingCamera : public FixedViewController {
public:
    HeadingCamera() : FixedViewController(19) {}
    const char* orbitLabel() const { return _label; }

private:
    char _label[64] = {};
};
class ArcadeChaseCamera : public FixedViewController {
public:
    ArcadeChaseCamera() : FixedViewController(20) {}
};
