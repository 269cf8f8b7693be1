/*
 * Flies an eye round a missile in two phases: a timed close-in on a scripted path, then steering
 * by look codes. The azimuth is a world bearing, taken from the line to the target when there is
 * one, so the eye swings as that line turns. _userControl marks the second phase and stays set
 * until a restart. Coming from view type 18 skips the timed path and replaces the look code with a
 * constant orbit.
 */
#include "camera/ChaseMissileCamera.h"

#include <cmath>

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"

using namespace camera_view;

ChaseMissileCamera::ChaseMissileCamera() {
    const char* s = "ChaseMissileCamera";
    _initialRadius = -float(CameraSettings::readDistance(s, "initialRadius", 200));
    _finalRadius = -float(CameraSettings::readDistance(s, "finalRadius", 100));
    _azimuthChange = float(CameraSettings::readAngle(s, "azimuthChange", 15));
    _elevationChange = float(CameraSettings::readAngle(s, "elevationChange", 10));
    _closeInTime = CameraSettings::readSeconds("Targ", "closeInTime", 2);
    _cutStartTime = CameraSettings::readTenthSeconds("Targ", "cutStartTime", 2) * 0.1;
    _law.maxAzimuthRate = 2.0f, _law.maxElevationRate = 2.0f, _law.maxZoomRate = 8.0f;
    _law.stopFactor = 2.0f;
    _law.poleEdgeDegrees = 87.0f;
}

void ChaseMissileCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const MissileChaseState& m = *static_cast<const MissileChaseState*>(state);
    const Vec3 missile = m.positionA;
    const float heading = m.attitudeA.yaw.value();
    if (_restart) {
        _restart = 0;
        _s.stop();
        _userControl = 0;
        // With stopFactor 2 the closest zoom is ten missile sizes.
        _stopSize = 5.0f * m.size;
        // The clock starts _cutStartTime in the past, so the close-in begins partway along its
        // curve.
        _startTime = time - _cutStartTime;
        // A target position of exactly zero means no target, decided once per restart.
        _hasTarget = m.positionB == Vec3() ? 0 : 1;
        _s.upSign = 1.0f;
        _s.elevation = -20.0f * kRadiansPerDegree;
    }
    float a = heading + 10.0f * kRadiansPerDegree;
    if (_hasTarget) {
        const Vec3 d = m.positionB - missile;
        a = (d.x == 0.0f && d.y == 0.0f) ? 0.0f : std::atan2(d.x, d.y);
    }
    const bool fromEject = theCameraManager && theCameraManager->getPreviousType() == 18;
    if (!_userControl) {
        const double u = time - _startTime;
        if (fromEject) {
            // Half a turn from the heading, with a negative radius, puts the eye ahead of the
            // missile. Choosing the sign by the heading keeps the sum within one half turn of
            // zero.
            _s.azimuth = heading + (heading <= 0.0f ? kPi : -kPi);
            _s.radius = -15.0f;
            _s.elevation = -25.0f * kRadiansPerDegree;
            _userControl = 1;
        } else if (u >= _closeInTime || _closeInTime <= 0.0) {
            _s.azimuth = a + 5.0f * kRadiansPerDegree;
            if (look >= 1 && look <= 6) _userControl = 1;
        } else {
            const float x = float(2.0 * u / _closeInTime);
            // The two quartic halves meet at x = 1 and e runs from 0 to 2. Halfway, with the
            // defaults, e is 1: the radius is -150, the azimuth offset 12.5 degrees and the
            // elevation -10.
            const float e = x <= 1.0f ? x * x * x * x : 2.0f - (x - 2.0f) * (x - 2.0f) * (x - 2.0f) * (x - 2.0f);
            const float w = 1.0f - e * 0.5f;
            _s.azimuth = a + (w * _azimuthChange + 5.0f) * kRadiansPerDegree;
            _s.elevation = (-5.0f - w * _elevationChange) * kRadiansPerDegree;
            _s.radius = _initialRadius + (_finalRadius - _initialRadius) * e * 0.5f;
        }
    } else {
        if (fromEject) {
            look = 3;
            _s.radius -= 0.1f;
            _s.elevation -= 0.3f * kRadiansPerDegree;
        } else if (_hasTarget) {
            const float d2 = (m.positionB - missile).lengthSquared();
            // Within 500 units of the target the eye backs off 10 units per update; within 50 it
            // is also forced to orbit.
            if (d2 < 250000.0f) _s.radius -= 10.0f;
            if (d2 < 2500.0f) look = 3;
        }
        // A factor of 1 makes the motion per update, not per elapsed time.
        _s.run(_law, look, _stopSize, 1.0f);
    }
    const Vec3 eye = missile + polarOffset(_s.azimuth, _s.elevation, _s.radius);
    sightAngles(eye, missile, p.pitch, p.heading);
    p.roll = _s.upSign > 0.0f ? 0.0f : 180.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
