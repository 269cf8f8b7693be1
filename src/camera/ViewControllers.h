#pragma once
// The view controllers of the outside views in their least form: each keeps the eye at the
// first location of its mode's record.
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
class TargCamera : public FixedViewController {
public:
    TargCamera() : FixedViewController(13) {}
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
