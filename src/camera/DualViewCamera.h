#pragma once
// Camera type 5: keeps two objects in one view from behind the first; opens with a zoom in
// and blends over to a new second object when the mode reports a change.
#include "camera/Placement.h"
#include "camera/ViewController.h"
#include "kernel/Vec3.h"

class DualViewCamera : public ViewController {
public:
    DualViewCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    // Cleared: the next start skips its opening zoom.
    void clearOpeningZoom() { _openingZoom = 0; }
    bool openingZoom() const { return _openingZoom != 0; }

private:
    // Eye and look angles from the first object A toward the second B.
    void frame(const Vec3& a, const Vec3& b, float spread, Placement& out, Vec3& n) const;

    double _startTime = 0.0, _zoomInTime, _smoothTime;
    unsigned char _openingZoom = 1;
    float _sideways, _stretch, _viewCentre;
};
