#pragma once
// The TV camera's view controller (camera type 10): the gimballed sensor view of the cockpit's
// TV displays, with four zoom levels.
#include "camera/ViewController.h"

class TVCamera : public ViewController {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;

    TVCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

    void zoomIn() { if (_zoom < kMaxZoom) ++_zoom; }
    void zoomOut() { if (_zoom > kMinZoom) --_zoom; }
    int zoomLevel() const { return _zoom; }
    float getZoomLevel() const { return float(_zoom); }
    // Degrees: the field of view of the zoom level; level 1's for any level outside 2..4.
    float getZoomAngle() const;
    // The first argument is not used.
    void setSlew(const void*, int vertical, int horizontal) { _verticalSlew = vertical, _horizontalSlew = horizontal; }

private:
    int _zoom = kMinZoom;
    int _verticalSlew = 0, _horizontalSlew = 0;
    int _upperGimbal = 15, _lowerGimbal = -45, _yawGimbal = 30;
    float _zoomAngles[4] = {40, 20, 10, 5};
};
