/*
 * Computes a view of one target along the line from its viewer, with one path for targets in the
 * air and one for targets on the ground. The update after a restart picks the path and stores the
 * target's size; both choices hold until the next restart. Each path plays a timed opening that
 * fills the shared steering state, then lets look keys 1 to 6 steer on from that same state. Radii
 * are negative, so an offset along the sight line falls back toward the viewer.
 */
#include "camera/TargCamera.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/Matrix4.h"
#include "kernel/SimHelpers.h"

using namespace camera_view;

namespace {
// The ease of the openings: x^4 / 2 up to halfway, then mirrored.
float ease4(float x) {
    // Takes 0 to 2 and gives 0 to 1: both formulas give 0.5 at 1, and 1.5 gives (2 - 0.0625) / 2 =
    // 0.969.
    if (x <= 1.0f) return x * x * x * x * 0.5f;
    const float d = x - 2.0f;
    return (2.0f - d * d * d * d) * 0.5f;
}
bool steeringKey(int look) { return look >= 1 && look <= 6; }
}  // namespace

TargCamera::TargCamera() {
    const char* s = "Targ";
    _air.step = _ground.step = 0.4f;
    _air.decay = _ground.decay = 0.6f;
    _air.decayFrom = _ground.decayFrom = 0.4f;
    _air.deadBand = _ground.deadBand = 0.4f;
    _air.deceleration = _ground.deceleration = 2.0f;
    _air.stopFactor = 1.2f, _ground.stopFactor = 2.0f;
    _air.zoomOutLimit = 2000.0f, _ground.zoomOutLimit = 0.0f;
    _air.poleEdgeDegrees = _ground.poleEdgeDegrees = 84.0f;
    _air.maxZoomRate = _ground.maxZoomRate = float(CameraSettings::readVelocity(s, "maxZoomVelocity", 20));
    _air.maxAzimuthRate = _ground.maxAzimuthRate = float(CameraSettings::readVelocity(s, "maxHorizonVelocity", 2));
    _air.maxElevationRate = _ground.maxElevationRate = float(CameraSettings::readVelocity(s, "maxVerticalVelocity", 2));
    _initialRadius = -float(CameraSettings::readDistance(s, "initialRadius", 300));
    _flyByElevation = float(CameraSettings::readAngle(s, "flyByElevation", 17));
    _flyByTime = CameraSettings::readSeconds(s, "flyByTime", 7);
    _closeInTime = CameraSettings::readSeconds(s, "closeInTime", 2);
    _rollOn = CameraSettings::readFlag(s, "RollOn", 0);
    _finalRadius = -float(CameraSettings::readDistance(s, "finalRadius", 100));
    _cutStartTime = CameraSettings::readTenthSeconds(s, "cutStartTime", 2) * 0.1;
    _startingRadius = -float(CameraSettings::readDistance(s, "startingRadius", 1000));
}

void TargCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const TargetViewState& t = *static_cast<const TargetViewState*>(state);
    if (!t.viewer || !t.target) return;
    const Vec3 viewer = t.viewer->location.position, target = t.target->location.position;
    // Comes after the null checks, so a restart stays pending until a record with both objects
    // arrives; updateAir or updateGround then clears it.
    if (_restart) {
        _onGround = t.target->onGround == 1 ? 1 : 0;
        _targetSize = t.target->size;
    }
    if (_onGround) updateGround(look, viewer, target, p, time);
    else updateAir(look, viewer, target, p, time);
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}

void TargCamera::updateAir(int look, const Vec3& viewer, const Vec3& target, Placement& p, double time) {
    float pitch, heading;
    sightAngles(viewer, target, pitch, heading);
    const float h = heading * kRadiansPerDegree, e = pitch * kRadiansPerDegree;
    if (_restart) {
        _restart = 0;
        // Backdating the start enters the opening part-way: a cutStartTime of 2 skips its first
        // 0.2 seconds.
        _startTime = time - _cutStartTime;
        _s.stop();
        _lastTime = time - 0.05;
        _userControl = 0;
        _s.upSign = 1.0f;
    }
    const float base = _finalRadius * (_targetSize > 80.0f ? 2.5f : 1.0f);
    // One step is 0.05 seconds: a frame of 0.025 gives 0.5, a long one is held at 1.3333, and a
    // clock that runs back gives 0.
    const float k = std::clamp(float((time - _lastTime) * 20.0), 0.0f, 1.3333f);
    _lastTime = time;
    if (!_userControl) {
        const double u = time - _startTime;
        // After the opening the eye follows the sight line at its last radius until a steering key
        // arrives; from then on the steering alone sets the angles. Keys pressed during the
        // opening have no effect.
        if (u >= _closeInTime) {
            _s.azimuth = h, _s.elevation = e;
            if (steeringKey(look)) _userControl = 1;
        } else {
            const float q = ease4(float(2.0 * u / _closeInTime));
            const float forty = 40.0f * kRadiansPerDegree;
            _s.azimuth = h - forty + forty * q;
            _s.elevation = e - forty + forty * q;
            // Runs from three times _initialRadius to base: with -300 and -100 it is -900 at q =
            // 0, -500 at 0.5 and -100 at 1.
            _s.radius = (base - 3.0f * _initialRadius) * q + 3.0f * _initialRadius;
        }
    }
    if (_userControl) _s.run(_air, look, _targetSize, k);
    Vec3 eye = target + sphericalOffset(_s.elevation, _s.azimuth, _s.radius);
    keepAboveGround(eye, 2.0f);
    const EulerAngles view = lookAtAngles(Vec3(0.0f, 0.0f, 1.0f), (target - eye).normalized());
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
    p.roll = _rollOn ? wrapDegrees(view.roll.value() / kRadiansPerDegree) : (_s.upSign > 0.0f ? 0.0f : 180.0f);
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
}

void TargCamera::updateGround(int look, const Vec3& viewer, const Vec3& target, Placement& p, double time) {
    float pitch, heading;
    sightAngles(viewer, target, pitch, heading);
    const float h = heading * kRadiansPerDegree;
    if (_restart) {
        _restart = 0;
        _s.radius = _startingRadius;
        _targetSize = std::max(_targetSize, 35.0f);
        // Large targets are seen from further off: size 200 becomes 600, size 600 is capped at
        // 1700, and the start radius triples.
        if (_targetSize > 150.0f) {
            _targetSize = std::min(_targetSize * 3.0f, 1700.0f);
            _s.radius = 3.0f * _startingRadius;
        }
        // Both choices are the same direction, half a turn from h; the sign decides which way
        // round the eye swings to the viewer's side.
        _s.azimuth = (simRandom() & 1) ? h - kPi : h + kPi;
        _s.stop();
        _s.upSign = 1.0f;
        _userControl = 0;
        _s.elevation = -_flyByElevation * kRadiansPerDegree;
        _startTime = time;
        _lastTime = time - 0.05;
    }
    const float k = std::clamp(float((time - _lastTime) * 20.0), 0.0f, 1.3333f);
    _lastTime = time;
    if (!_userControl) {
        const double u = time - _startTime, T = _flyByTime;
        if (u >= T || T <= 0.0) {
            _s.azimuth = h;
        } else {
            // Each update closes a growing share of the remaining gap: with T = 7 and u = 3.5, a
            // quarter for the azimuth and half for the radius. The test on T above keeps zero out
            // of the divisions.
            _s.azimuth += (h - _s.azimuth) * float(u * u / (T * T));
            _s.radius += ((_initialRadius - _targetSize) - _s.radius) * float(u / T);
        }
        if (u > 0.3 * T && steeringKey(look)) _userControl = 1;
    }
    if (_userControl) {
        // The eye stays above the target: up and down keys stop at 165 and 15 degrees.
        const float el = _s.elevation / kRadiansPerDegree;
        if ((look == 5 && el < -165.0f) || (look == 6 && el > -15.0f)) {
            // A rate of 2.0 drops to 0.5 and one below 0.6 to zero; clearing look keeps the key
            // from steer.
            float& r = _s.elevationRate;
            r = std::fabs(r) >= 0.6f ? r + (r > 0.0f ? -1.5f : 1.5f) : 0.0f;
            look = 0;
        }
        _s.steer(_ground, look, _targetSize);
        if (!_s.poleSkip(_ground)) _s.integrate(k);
    }
    _s.wrapUp();
    const float el = _s.elevation / kRadiansPerDegree;
    // Needs the wrapped elevation: -120 degrees lies past the pole, so upSign is -1 and the roll
    // 180.
    _s.upSign = el >= -90.0f && el <= 90.0f ? 1.0f : -1.0f;
    Vec3 eye = target + polarOffset(_s.azimuth, _s.elevation, _s.radius);
    keepAboveGround(eye, 2.0f);
    sightAngles(eye, target, p.pitch, p.heading);
    p.roll = _s.upSign > 0.0f ? 0.0f : 180.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
}
