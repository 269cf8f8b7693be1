/*
 * Runs a timed approach from a distant pose to one close to the object, then hands over to another
 * camera. A restart stamps the start time and sets the final radius from the object's size; each
 * update turns the elapsed time into a fraction that blends the angles and the radius. The angles
 * are taken in a frame along the object's travel, so the approach turns with its course.
 */
#include "camera/ObjectCamera.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/CameraSteering.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

ObjectCamera::ObjectCamera() {
    const char* s = "ObjectCamera";
    _initialRadius = -float(CameraSettings::readDistance(s, "initialRadius", 2000));
    _initialAzimuth = float(CameraSettings::readAngle(s, "initialAzimuth", 25));
    _initialElevation = -float(CameraSettings::readAngle(s, "initialElevation", 45));
    _finalAzimuth = float(CameraSettings::readAngle(s, "finalAzimuth", 0));
    _finalElevation = -float(CameraSettings::readAngle(s, "finalElevation", 5));
    _firstMovementTime = CameraSettings::readTenthSeconds(s, "firstMovementTime", 20) * 0.1;
}

void ObjectCamera::update(int, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const ObjectTrackingState& t = *static_cast<const ObjectTrackingState*>(state);
    const Vec3 object = t.location.position;
    if (_restart) {
        _restart = 0;
        _azimuth = _initialAzimuth, _elevation = _initialElevation, _radius = _initialRadius;
        _finalRadius = -0.5f * t.size;
        _startTime = time;
    }
    // A movement time of 0 counts as finished, which avoids the division and hands over on the
    // first update.
    const double u = _firstMovementTime > 0.0 ? (time - _startTime) / _firstMovementTime : 1.0;
    if (u >= 1.0) {
        if (theCameraManager) theCameraManager->switchCamera(6, t.subject, currentSimTime(), 0, 0, true);
        // The placement is not written on this path, so it keeps the values the caller passed in.
        return;
    }
    const float f = float(u), f6 = f * f * f * f * f * f;
    _azimuth = _initialAzimuth + f * (_finalAzimuth - _initialAzimuth);
    _elevation = _initialElevation + f * (_finalElevation - _initialElevation);
    // The sixth power holds the eye far out until late: halfway through, only 1/64 of the radius
    // change is done, so going from -2000 to -10 it is still near -1969.
    _radius = _initialRadius + f6 * (_finalRadius - _initialRadius);
    const float pitch = t.attitude.pitch.value(), heading = t.attitude.yaw.value();
    const Frame travel = frameAlong(travelDirection(t.velocity, t.attitude, 10.0f, false),
                                    turned(pitch, 0.0f, heading, Vec3(0.0f, 0.0f, 1.0f)));
    const Vec3 eye = object + travel.toWorld(sphericalOffset(_elevation * kRadiansPerDegree,
                                                             _azimuth * kRadiansPerDegree, _radius));
    const EulerAngles view = lookAtAngles(travel.up, (object - eye).normalized());
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
    // The roll found by the look-at is dropped, which keeps the picture level.
    p.roll = 0.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
