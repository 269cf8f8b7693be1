/*
 * Keeps an eye on a sphere around the target, with its angles held in radians in a steering state
 * that lasts between updates. A restart loads that state from the settings; after that each update
 * either snaps it to a fixed azimuth or lets the look code steer it. The state then yields the
 * eye, the view angles and finally the caption, so the text matches the placement just computed.
 */
#include "camera/HeadingCamera.h"

#include <cmath>
#include <cstdio>

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

HeadingCamera::HeadingCamera() {
    const char* c = "Chase2Camera";
    _law.maxAzimuthRate = float(CameraSettings::readVelocity(c, "maxHorizonVelocity", 2));
    _law.maxElevationRate = float(CameraSettings::readVelocity(c, "maxVerticalVelocity", 2));
    _law.maxZoomRate = float(CameraSettings::readVelocity(c, "maxZoomVelocity", 20));
    _law.poleEdgeDegrees = 87.0f;
    const char* h = "HeadingCamera";
    _initialRadius = -float(CameraSettings::readDistance(h, "initialRadius", 300));
    _initialAzimuth = float(CameraSettings::readAngle(h, "initialAzimuth", 0));
    _initialElevation = -float(CameraSettings::readAngle(h, "initialElevation", 15));
    CameraSettings::readString("CameraManager", "orbitCamDirection", "", _direction, sizeof _direction);
}

void HeadingCamera::caption(int a, const char* direction, char* out, int size) {
    // Above 360 the count restarts at 1, so 361 gives 1 and 725 gives 5; -1 gives 359 and -30
    // gives 330, while 0 and 360 stay.
    if (a > 360) a = (a - 1) % 360 + 1;
    else if (a < 0) a = 359 - (359 - a) % 360;
    std::snprintf(out, size_t(size), "%3d%s", a, direction ? direction : "");
}

void HeadingCamera::update(int look, const CameraTargetState* state, Placement& p, double) {
    if (!state) return;
    const ObjectTrackingState& t = *static_cast<const ObjectTrackingState*>(state);
    const Vec3 centre = t.location.position;
    if (_restart) {
        _restart = 0;
        _s.stop();
        _targetSize = t.size;
        _s.elevation = _initialElevation * kRadiansPerDegree;
        _s.azimuth = _initialAzimuth * kRadiansPerDegree;
        // Radii are negative here, so for a target larger than 80 the factor moves the eye out,
        // for example from -300 to -750.
        _s.radius = _initialRadius * (t.size > 80.0f ? 2.5f : 1.0f);
        _s.upSign = 1.0f;
    }
    if (look == 14 || look == 16 || look == 18 || look == 20) {
        const float az[] = {-150.0f, -30.0f, 30.0f, 150.0f};
        // Codes 14, 16, 18 and 20 select entries 0 to 3, so 16 gives -30 degrees; stopping
        // afterwards ends any steering motion still under way.
        _s.azimuth = az[(look - 14) / 2] * kRadiansPerDegree;
        _s.elevation = _initialElevation * kRadiansPerDegree;
        _s.stop();
    } else {
        _s.steer(_law, look, _targetSize);
        // The step is 1 per update and not scaled by time, so the orbit speed follows the update
        // rate; a pole skip replaces the step.
        if (!_s.poleSkip(_law)) _s.integrate(1.0f);
    }
    _s.wrapUp(false);
    const Vec3 eye = centre + sphericalOffset(_s.elevation, _s.azimuth, _s.radius);
    const Vec3 e = (centre - eye).normalized();
    const Vec3 side = Vec3(0.0f, 0.0f, 1.0f).cross(e).normalized();
    const Vec3 up = e.cross(side) * _s.upSign;
    const EulerAngles view = lookAtAngles(up, e);
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
    p.roll = _s.upSign > 0.0f ? 0.0f : 180.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
    // A hair over the truncation, so that 30 degrees held in radians is still captioned 30.
    const float deg = _s.azimuth / kRadiansPerDegree;
    caption(int(deg + (deg < 0.0f ? -1e-3f : 1e-3f)), _direction, _label, int(sizeof _label));
}
