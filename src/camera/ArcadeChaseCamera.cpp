/*
 * Turns a target's position, attitude and velocity into the placement of a chasing eye. An update
 * steers a spherical offset, builds a frame along the travel direction, puts the eye there above
 * the terrain and then takes the view angles. The arcade roll flags, blend and held roll carry
 * over from one update to the next. Steering and blending advance per call, not by elapsed time.
 */
#include "camera/ArcadeChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

ArcadeChaseCamera::ArcadeChaseCamera() {
    const char* c = "Chase2Camera";
    _law.maxAzimuthRate = float(CameraSettings::readVelocity(c, "maxHorizonVelocity", 2));
    _law.maxElevationRate = float(CameraSettings::readVelocity(c, "maxVerticalVelocity", 2));
    _law.maxZoomRate = float(CameraSettings::readVelocity(c, "maxZoomVelocity", 20));
    _initialRadius = -float(CameraSettings::readDistance(c, "initialArcadeRadius", 300));
    _initialAzimuth = float(CameraSettings::readAngle(c, "initialAzimuth", 0));
    _initialElevation = -float(CameraSettings::readAngle(c, "initialElevation", 15));
    // The setting counts tenths of a second, so 15 becomes 1.5 s.
    _zoomOutTime = CameraSettings::readTenthSeconds(c, "zoomOutTime", 15) * 0.1;
    _shift = float(CameraSettings::readInt(c, "arcadeShiftDown", 15, 0, CameraSettings::kDistanceMax));
}

void ArcadeChaseCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    // The cast is unchecked: the mode paired with this controller has to supply an
    // ObjectTrackingState.
    const ObjectTrackingState& t = *static_cast<const ObjectTrackingState*>(state);
    const Vec3 centre = t.location.position;
    const float pitch = t.attitude.pitch.value(), heading = t.attitude.yaw.value();
    const float targetRoll = wrapDegrees(t.attitude.roll.value() / kRadiansPerDegree);
    if (_restart) {
        _restart = 0;
        _s.stop();
        _targetSize = t.size;
        _s.elevation = _initialElevation * kRadiansPerDegree;
        _s.azimuth = _initialAzimuth * kRadiansPerDegree;
        _s.radius = _initialRadius * (t.size > 80.0f ? 2.5f : 1.0f);
        _startTime = time;
        _rollSide = 1, _rollFollow = 0, _rollCapture = 1, _rollBlend = 0.0f;
        _s.upSign = 1.0f;
    }
    // Only a little off the tail.
    const float seven = 7.0f * kRadiansPerDegree, ten = 10.0f * kRadiansPerDegree;
    // Only a look that pushes further out is dropped. At an azimuth of 8 degrees look 3 becomes 0,
    // while look 4 still brings the eye back.
    if ((look == 3 && _s.azimuth > seven) || (look == 4 && _s.azimuth < -seven) ||
        (look == 6 && _s.elevation > seven) || (look == 5 && _s.elevation < -ten))
        look = 0;
    _s.steer(_law, look, _targetSize);
    _s.integrate(1.0f);
    // Radii are negative, so the minimum holds the eye at least 75 out: -60 becomes -75.
    _s.radius = std::min(_s.radius, -75.0f);
    _s.wrapUp();

    Vec3 d = travelDirection(t.velocity, t.attitude, 30.0f, true);
    if (playerOnGround(time)) {
        const float e = -_initialElevation * kRadiansPerDegree;
        // With an initial elevation of -15 degrees the range is -165 to -15.
        _s.elevation = std::clamp(_s.elevation, -kPi + e, -e);
        d.z = 0.0f;
    }
    d = d.normalized();

    float roll = t.attitude.roll.value();
    if (_arcadeMode) {
        roll = _heldRoll * _rollBlend * kRadiansPerDegree;
        if (_rollFollow) {
            // From 0 the blend reaches 0.96 on the 24th update, snaps to 1 and stays there.
            _rollBlend += 0.04f;
            if (_rollBlend > 0.95f) _rollBlend = 1.0f;
        } else {
            _rollBlend = 0.0f;
        }
    }
    const float upZ = (_arcadeMode && !_rollSide) ? -1.0f : 1.0f;
    const Frame frame = frameAlong(d, turned(pitch, roll, heading, Vec3(0.0f, 0.0f, upZ)));
    Vec3 eye = centre + frame.toWorld(sphericalOffset(_s.elevation, _s.azimuth, _s.radius));
    const float h = groundHeight(eye.x, eye.y);
    // Lifted before the angles are taken, so the raised eye still looks at the centre.
    if (eye.z - h < _shift + 2.0f) eye.z = h + _shift + 2.0f;

    const EulerAngles view = lookAtAngles(frame.up, (centre - eye).normalized());
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
    const float viewRoll = wrapDegrees(view.roll.value() / kRadiansPerDegree);
    if (_arcadeMode) {
        if (_rollCapture) _heldRoll = targetRoll;
        const float seventy = 70.0f * kRadiansPerDegree;
        // Following starts only with the nose over 70 degrees up or down and the eye within 15
        // degrees of the tail. _rollSide records which: 1 for up, 0 for down.
        if (!_rollFollow && std::fabs(pitch) > seventy && std::fabs(_s.azimuth) < 15.0f * kRadiansPerDegree) {
            _rollFollow = 1, _rollCapture = 1, _rollBlend = 0.0f;
            _rollSide = pitch > seventy ? 1 : 0;
        }
        if (!_rollFollow) {
            p.roll = _s.upSign > 0.0f ? 0.0f : 180.0f;
        } else {
            float r = viewRoll * _rollBlend - (_rollSide ? 0.0f : 180.0f);
            p.roll = wrapDegrees(r);
            if (!(_rollCapture && (p.pitch >= 5.0f || p.pitch <= -25.0f))) {
                if (_rollCapture) {
                    _heldRoll = r, _rollCapture = 0;
                } else {
                    // Once captured, the roll unwinds in steps per update: 30, 22, 14, 9, 4, -1.
                    // Below 3 it snaps to level and following ends.
                    if (std::fabs(_heldRoll) >= 20.0f) _heldRoll += _heldRoll > 0.0f ? -8.0f : 8.0f;
                    else if (std::fabs(_heldRoll) >= 3.0f) _heldRoll += _heldRoll > 0.0f ? -5.0f : 5.0f;
                    p.roll = wrapDegrees(_heldRoll);
                    if (std::fabs(_heldRoll) < 3.0f) {
                        _heldRoll = 0.0f, p.roll = 0.0f, _rollFollow = 0, _rollCapture = 1, _rollSide = 1;
                    }
                }
            }
        }
    } else {
        p.roll = viewRoll;
    }

    const double since = time - _startTime;
    if (_zoomOutTime > 0.0 && since < _zoomOutTime) {
        // q runs from -1 to 0, so its fourth power fades the extra offset from 70 to nothing;
        // halfway it is already down to about 4.4.
        const float q = float(since / _zoomOutTime - 1.0);
        eye += frame.toWorld(Vec3(0.0f, 70.0f, 0.0f)) * (q * q * q * q);
    }
    // The angles are already fixed, so this raises the eye without tilting the view and the target
    // sits lower in the picture.
    if (_arcadeMode) eye.z += _shift;
    else eye += frame.up * _shift;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
