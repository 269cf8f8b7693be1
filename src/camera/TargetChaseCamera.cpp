/*
 * Keeps an eye at a steerable azimuth, elevation and radius around a target, turns that offset
 * with the target's attitude and looks back at the target. A restart only stops the steering,
 * stores the size and starts the zoom-out clock; the viewpoint itself is left alone, which is why
 * one given through setViewpoint before a switch still holds afterwards.
 */
#include "camera/TargetChaseCamera.h"

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

TargetChaseCamera::TargetChaseCamera() {
    const char* c = "Chase2Camera";
    _law.maxAzimuthRate = float(CameraSettings::readVelocity(c, "maxHorizonVelocity", 2));
    _law.maxElevationRate = float(CameraSettings::readVelocity(c, "maxVerticalVelocity", 2));
    _law.maxZoomRate = float(CameraSettings::readVelocity(c, "maxZoomVelocity", 20));
    _law.zoomOutLimit = 0.0f;
    _zoomOutTime = CameraSettings::readTenthSeconds(c, "zoomOutTime", 15) * 0.1;
    const char* t = "Targ";
    _s.azimuth = float(CameraSettings::readAngle(t, "airTargetAzimuth", 150)) * kRadiansPerDegree;
    _snapElevation = -float(CameraSettings::readAngle(t, "airTargetElevation", 15));
    _s.elevation = _snapElevation * kRadiansPerDegree;
    _s.radius = -float(CameraSettings::readDistance(t, "initialRadius", 100));
}

void TargetChaseCamera::setViewpoint(float elevationDegrees, float azimuthDegrees, float radius, bool rollFollow) {
    _s.elevation = elevationDegrees * kRadiansPerDegree;
    _s.azimuth = azimuthDegrees * kRadiansPerDegree;
    _s.radius = radius;
    _rollFollow = rollFollow ? 1 : 0;
}

void TargetChaseCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const ObjectTrackingState& t = *static_cast<const ObjectTrackingState*>(state);
    const Vec3 target = t.location.position;
    if (_restart) {
        _restart = 0;
        _s.stop();
        _startTime = time;
        _targetSize = t.size;
    }
    // The snap views use the air-target elevation of the settings.
    if (look == 14 || look == 16 || look == 18 || look == 20) {
        // Even codes index the table: 18 gives (18 - 14) / 2 = 2, so 30 degrees. The radius stays
        // as it was.
        const float az[] = {-150.0f, -30.0f, 30.0f, 150.0f};
        _s.azimuth = az[(look - 14) / 2] * kRadiansPerDegree;
        _s.stop();
        _s.elevation = _snapElevation * kRadiansPerDegree;
    } else {
        _s.steer(_law, look, _targetSize);
        // A fixed step of 1, so the steering advances per update and not by elapsed time.
        _s.integrate(1.0f);
    }
    _s.wrapUp();
    // Despite its name the flag governs pitch as well: when it is off, only the target's heading
    // turns the offset and the view stays level.
    const float pitch = _rollFollow ? t.attitude.pitch.value() : 0.0f;
    const float roll = _rollFollow ? t.attitude.roll.value() : 0.0f;
    const float heading = t.attitude.yaw.value();
    const Vec3 kUp = turned(pitch, roll, heading, Vec3(0.0f, 0.0f, 1.0f));
    const Frame travel = frameAlong(travelDirection(t.velocity, t.attitude, 10.0f, false), kUp);
    const Vec3 offset = sphericalOffset(_s.elevation, _s.azimuth, _s.radius);
    // Coming from type 19, the offset is laid out in the frame of the target's travel instead of
    // its attitude.
    const bool fromOrbit = theCameraManager && theCameraManager->getPreviousType() == 19;
    Vec3 eye = target + (fromOrbit ? travel.toWorld(offset) : turned(pitch, roll, heading, offset));
    const EulerAngles view = lookAtAngles(kUp, (target - eye).normalized());
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
    p.roll = _rollFollow ? wrapDegrees(view.roll.value() / kRadiansPerDegree) : 0.0f;
    const double since = time - _startTime;
    if (_zoomOutTime > 0.0 && since < _zoomOutTime) {
        // The extra 70 units fade with the fourth power: all of them at the start, 70 * 0.0625 =
        // 4.4 halfway, none at the end. The view angles were taken before this shift, so it does
        // not turn the view.
        const float q = float(since / _zoomOutTime - 1.0);
        eye += travel.toWorld(Vec3(0.0f, -70.0f, 0.0f)) * (q * q * q * q);
    }
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
