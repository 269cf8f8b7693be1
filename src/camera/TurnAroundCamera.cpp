/*
 * Swings the eye round a target by adding a growing turn to the target's own heading, then aims it
 * back at the target. A restart begins a quarter turn from that heading with no speed, and takes
 * radius and elevation either from setViewpoint or from size and settings.
 */
#include "camera/TurnAroundCamera.h"

#include <algorithm>

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"

using namespace camera_view;

TurnAroundCamera::TurnAroundCamera() {
    const char* s = "TurnAround";
    _maxTurnVelocity = float(CameraSettings::readVelocity(s, "maxTurnVelocity", 2));
    _turnElevation = -float(CameraSettings::readAngle(s, "elevation", 25)) * kRadiansPerDegree;
    _scaleFactor = float(CameraSettings::readDistance(s, "scaleFactor", 20));
}

void TurnAroundCamera::setViewpoint(float elevationDegrees, float radius) {
    _elevation = elevationDegrees * kRadiansPerDegree;
    _radius = radius;
    _given = 1;
}

void TurnAroundCamera::update(int, const CameraTargetState* state, Placement& p, double) {
    if (!state) return;
    const ObjectTrackingState& t = *static_cast<const ObjectTrackingState*>(state);
    const Vec3 target = t.location.position;
    if (_restart) {
        _restart = 0;
        _azimuthRate = 0.0f;
        _azimuth = kPi * 0.5f;
        // A handed-in viewpoint serves one start only. Otherwise small targets count as 15: size
        // 10 with a factor of 20 gives a radius of -300.
        if (_given) {
            _given = 0;
        } else {
            _radius = -std::max(t.size, 15.0f) * _scaleFactor;
            _elevation = _turnElevation;
        }
    }
    // Degrees per update, not per second: with a limit of 2 full speed comes after about ten
    // updates.
    _azimuthRate = std::max(_azimuthRate - 0.2f, -_maxTurnVelocity);
    _azimuth += _azimuthRate * kRadiansPerDegree;
    Vec3 eye = target + polarOffset(t.attitude.yaw.value() + _azimuth, _elevation, _radius);
    keepAboveGround(eye, 15.0f);
    sightAngles(eye, target, p.pitch, p.heading);
    p.roll = 0.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
