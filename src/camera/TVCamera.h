#pragma once
// The TV camera's view controller (camera type 10): the gimballed sensor view of the cockpit's
// TV displays and of TV-guided weapons, with four zoom levels, slewing, point lock and tracking.
#include "camera/ViewController.h"
#include "CEntity/EntityId.h"
#include "kernel/Pose.h"

class CEntity;

class TVCamera : public ViewController {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;
    static constexpr int kDeadZone = 20;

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
    int verticalSlew() const { return _verticalSlew; }
    int horizontalSlew() const { return _horizontalSlew; }
    void setPointLock(bool on) { _pointLock = on ? 1 : 0; }
    bool isPointLocked() const { return _pointLock != 0; }
    void setTrackedObject(CEntity* entity);
    // The object the camera was last handed to follow, or null.
    CEntity* trackedObject() const;
    // Answers the previous setting; only a change moves the limits.
    bool setWideGimbals(bool on);
    float yawLimit() const { return float(_yawGimbal) - 1.333f * _elevationOffset; }
    // Whether the camera on a carrier at the location (angles in radians: pitch first, heading
    // third) can see the point.
    bool isInGimbals(const Pose& carrierLocation, const Vec3& point) const;
    void clampToGimbals();

    float elevationOffset() const { return _elevationOffset; }
    float azimuthOffset() const { return _azimuthOffset; }
    void setOffsets(float elevation, float azimuth) { _elevationOffset = elevation, _azimuthOffset = azimuth; }
    bool tracking() const { return _tracking != 0; }
    int upperGimbal() const { return _upperGimbal; }
    int lowerGimbal() const { return _lowerGimbal; }
    int yawGimbal() const { return _yawGimbal; }
    // One slew step in degrees at the zoom level with the factor k (1.5, or 2.5 for the fast slew).
    static float slewStep(int zoomLevel, float k) { return 1.0f / (float(1 << zoomLevel) * k); }

private:
    float limit() const { return _wideGimbals ? yawLimit() : float(_yawGimbal); }
    void stopTracking();

    unsigned char _tracking = 0;
    unsigned char _pointLock = 0;
    int _verticalSlew = 0, _horizontalSlew = 0;
    int _upperGimbal = 15, _lowerGimbal = -45, _yawGimbal = 30;
    int _zoom = kMinZoom;
    float _elevationOffset = 0.0f, _azimuthOffset = 0.0f;
    float _elevationSlewSum = 0.0f, _azimuthSlewSum = 0.0f;
    float _zoomAngles[4] = {40, 20, 10, 5};
    Vec3 _trackPoint;
    unsigned char _wideGimbals = 0;
    EntityId _trackedObject;
};
