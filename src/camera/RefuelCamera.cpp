/*
 * Flies a repeating tour around the aircraft at positionA, alternating between holding a viewpoint
 * and easing to the next. Viewpoints are kept as radius, elevation and azimuth relative to the
 * aircraft's heading, and update turns the current one into an eye position and aims it back at
 * the aircraft. While there is a partner, its boom point supplies the first two viewpoints and is
 * also used directly as the eye at index 0.
 */
#include "camera/RefuelCamera.h"

#include <cmath>
#include <string>

#include "camera/CameraGeometry.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"

RefuelCamera::RefuelCamera() {
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        // Radius and elevation are stored negated because the angles describe the look from the
        // eye to the aircraft. With radius 200, elevation 30 and azimuth 0 the eye ends up behind
        // the aircraft and 100 above it.
        _points[i].radius = -float(CameraSettings::readInt("RefuelCamera", ("radiusViewPoint" + n).c_str(), 200,
                                                           CameraSettings::kLengthMin, CameraSettings::kLengthMax));
        _points[i].elevation = -float(CameraSettings::readAngle("RefuelCamera", ("elevationViewPoint" + n).c_str(), 200));
        _points[i].azimuth = float(CameraSettings::readAngle("RefuelCamera", ("azimuthViewPoint" + n).c_str(), 200));
    }
    _points[4] = _points[0];
    // The extra turn lets the last move run onward: from azimuth 300 to a first viewpoint at 10 it
    // goes up to 370 instead of back.
    _points[4].azimuth += 360.0f;
    _deltaT1 = CameraSettings::readInt("RefuelCamera", "deltaT1", 2, CameraSettings::kSecondsMin, CameraSettings::kSecondsMax);
    _deltaT2 = CameraSettings::readInt("RefuelCamera", "deltaT2", 2, CameraSettings::kSecondsMin, CameraSettings::kSecondsMax);
}

void RefuelCamera::update(int, const CameraTargetState* state, Placement& p, double t) {
    if (!state) return;
    const RefuelState& s = *static_cast<const RefuelState*>(state);
    if (_restart) {
        _phaseStart = t;
        _index = 0;
        _restart = 0;
    }
    constexpr float kRad = 0.017453292f;
    const double u = t - _phaseStart;
    if (u < _deltaT1) {
        _current = _points[_index];
    } else if (u < _deltaT1 + _deltaT2) {
        // x runs from 0 to 2 over the move, and e speeds up, then slows down: 0.5 at x = 1, 0.875
        // at x = 1.5, 1 at the end.
        const float x = float(2.0 * (u - _deltaT1) / _deltaT2);
        const float e = x <= 1.0f ? x * x / 2.0f : (2.0f - (x - 2.0f) * (x - 2.0f)) / 2.0f;
        const Viewpoint& a = _points[_index];
        const Viewpoint& b = _points[_index + 1];
        _current.radius = a.radius + e * (b.radius - a.radius);
        _current.elevation = a.elevation + e * (b.elevation - a.elevation);
        _current.azimuth = a.azimuth + e * (b.azimuth - a.azimuth);
    } else {
        // The update that ends a move still shows the last _current; the next one takes the new
        // viewpoint.
        _phaseStart = t;
        _index = (_index + 1) % 4;
    }
    const float heading = s.attitudeA.yaw.value();
    const float a = heading + _current.azimuth * kRad, el = _current.elevation * kRad;
    Vec3 eye = s.positionA + Vec3(std::sin(a) * std::cos(el), std::cos(a) * std::cos(el), std::sin(el)) * _current.radius;
    // The boom point: 35 behind and 2 below the tanker.
    const Vec3 boom = s.hasPartner ? s.positionB + camera_geometry::axesOf(s.attitudeB).toWorld(Vec3(0, -35, -2)) : Vec3();
    if (_index == 0 && s.hasPartner) eye = boom;
    const Vec3 look = (s.positionA - eye).normalized();
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    p.pitch = std::asin(look.z < -1 ? -1 : (look.z > 1 ? 1 : look.z)) * 57.29578f;
    p.heading = (look.x == 0.0f && look.y == 0.0f) ? 0.0f : std::atan2(look.x, look.y) * 57.29578f;
    p.roll = 0.0f;
    // Only a tanker gives the boom view: without one the tour keeps its configured viewpoints.
    if (s.hasPartner && (_index == 0 || _index == 3)) {
        // Refreshed at index 3 as well, so that the closing move ends at the boom's present
        // position.
        const Vec3 v = s.positionA - boom;
        const float len = v.length();
        if (len > 0.0f) {
            Viewpoint b;
            b.radius = -len;
            b.elevation = std::asin(v.z / len) * 57.29578f;
            // Taken relative to the heading, which update adds back when it places the eye.
            b.azimuth = std::atan2(v.x, v.y) * 57.29578f - heading * 57.29578f;
            while (b.azimuth < 0.0f) b.azimuth += 360.0f;
            _points[0] = _points[1] = b;
            _points[4] = b;
            _points[4].azimuth += 360.0f;
        }
    }
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
