/*
 * Places an eye on a steered sphere whose axes follow the target's direction of travel, and aims
 * it back at the target. An update steers the sphere, builds the travel frame, swaps in a delayed
 * heading if asked, then derives position and angles from the result. A small state machine in
 * _rollFollow, _rollSide, _rollCapture and _rollBlend brings the target's roll in during steep
 * flight and unwinds it afterwards. The restart branch must run first, since it seeds the
 * steering, the clock and the heading queue that the later steps use.
 */
#include "camera/Chase2Camera.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraGeometry.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

Chase2Camera::Chase2Camera() {
    const char* s = "Chase2Camera";
    _law.maxAzimuthRate = float(CameraSettings::readVelocity(s, "maxHorizonVelocity", 2));
    _law.maxElevationRate = float(CameraSettings::readVelocity(s, "maxVerticalVelocity", 2));
    _law.maxZoomRate = float(CameraSettings::readVelocity(s, "maxZoomVelocity", 20));
    _law.poleEdgeDegrees = 87.0f;
    _initialRadius = -float(CameraSettings::readDistance(s, "initialRadius", 300));
    _initialAzimuth = float(CameraSettings::readAngle(s, "initialAzimuth", 0));
    // With the negative radius, a negative elevation puts the eye above the target, so the
    // positive setting is negated.
    _initialElevation = -float(CameraSettings::readAngle(s, "initialElevation", 15));
    _zoomOutTime = CameraSettings::readTenthSeconds(s, "zoomOutTime", 15) * 0.1;
    _yawQueueLength = CameraSettings::readInt(s, "yawQueue", 5, CameraSettings::kCountMin, kMaxYawQueue);
}

void Chase2Camera::pushHeading(float heading) {
    if (_queueCount == kMaxYawQueue) popHeading();
    _queue[(_queueHead + _queueCount) % kMaxYawQueue] = heading;
    ++_queueCount;
}

float Chase2Camera::popHeading() {
    // The queue must not be empty; update keeps to this by pushing before it pops.
    const float h = _queue[_queueHead];
    _queueHead = (_queueHead + 1) % kMaxYawQueue;
    --_queueCount;
    return h;
}

void Chase2Camera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    // The cast is unchecked, so the caller must pass a ChaseState.
    const ChaseState& t = *static_cast<const ChaseState*>(state);
    const bool starting = _restart != 0;
    _restart = 0;
    _target = t.location.position;
    const float pitch = t.attitude.pitch.value(), roll = t.attitude.roll.value(), heading = t.attitude.yaw.value();
    if (_rollCapture == 1.0f) _heldRoll = wrapDegrees(roll / kRadiansPerDegree);

    if (starting) {
        _s.stop();
        _s.elevation = _initialElevation * kRadiansPerDegree;
        _s.azimuth = _initialAzimuth * kRadiansPerDegree;
        _s.radius = _initialRadius;
        _targetSize = t.size;
        if (t.size > 80.0f) _s.radius = 2.5f * _initialRadius;
        _startTime = time;
        // _yawDelay is cleared here, so a setYawDelay(true) made before the first update after a
        // restart is lost.
        _rollFollow = 0, _yawDelay = 0, _rollSide = 1, _rollBlend = 0.0f, _rollCapture = 1.0f;
        _s.upSign = 1.0f;
        // Backdating by 0.05 s makes the first k equal to 1, one nominal step at 20 updates per
        // second.
        _lastTime = time - 0.05;
    }
    // The cap limits the jump after a long frame to about 67 ms of motion.
    const float k = std::min(float((time - _lastTime) * 20.0), 1.3333f);
    _lastTime = time;
    _s.run(_law, look, _targetSize, std::max(k, 0.0f));

    Vec3 d = travelDirection(t.velocity, t.attitude, 30.0f, true);
    if (playerOnGround(time)) {
        const float e0 = _initialElevation * kRadiansPerDegree;
        // With the default of 15 the range is -165..-15 degrees, so on the ground the eye cannot
        // sink below its starting angle on either side of the pole.
        _s.elevation = std::clamp(_s.elevation, -kPi - e0, e0);
        d.z = 0.0f;
    }
    d = d.normalized();

    float rollPart = 0.0f;
    if (_rollFollow) {
        rollPart = (_rollSide ? roll : _heldRoll * kRadiansPerDegree) * _rollBlend;
        _rollBlend += 0.04f;
        // From 0 the blend takes 24 updates: the last step reaches 0.96 and snaps to 1.
        if (_rollBlend > 0.95f) _rollBlend = 1.0f;
    } else {
        _rollBlend = 0.0f;
    }
    const float a = (_yawDelay && !_rollFollow) ? 0.0f : pitch;
    const Vec3 u = turned(a, rollPart, heading, Vec3(0.0f, 0.0f, _rollSide ? 1.0f : -1.0f));
    const Frame frame = frameAlong(d, u);
    const EulerAngles fa = lookAtAngles(frame.up, frame.forward);
    if (starting) {
        _queueHead = _queueCount = 0;
        // The first pop leaves one entry fewer than the length, so a length of 5 delivers the
        // heading of 4 updates ago, and a length of 1 gives no delay.
        for (int i = 0; i < _yawQueueLength; ++i) pushHeading(fa.yaw.value());
    } else {
        pushHeading(fa.yaw.value());
    }
    const float delayed = popHeading();
    float fp = fa.pitch.value(), fr = fa.roll.value(), fh = fa.yaw.value();
    if (_yawDelay) fp = 0.0f, fh = delayed;

    // On the dive side the up hint points down, so the elevation is mirrored to keep the eye on
    // the same vertical side.
    const float e = (_rollFollow && !_rollSide) ? -_s.elevation : _s.elevation;
    Vec3 eye = _target + turned(fp, fr, fh, sphericalOffset(e, _s.azimuth, _s.radius));
    keepAboveGround(eye, 5.0f);

    const Vec3 up = turned(fp, fr, fh, Vec3(0.0f, 0.0f, 1.0f)) * _s.upSign;
    // Aiming comes after the ground lift, so a raised eye still looks straight at the target.
    const EulerAngles view = lookAtAngles(up, (_target - eye).normalized());
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);

    const float seventy = 70.0f * kRadiansPerDegree;
    // Roll following starts only from near the tail view, within 15 degrees of azimuth, and not
    // while the heading delay is on.
    if (!_rollFollow && !_yawDelay && std::fabs(pitch) > seventy && std::fabs(_s.azimuth) < 15.0f * kRadiansPerDegree) {
        _rollFollow = 1, _rollCapture = 1.0f, _rollBlend = 0.0f;
        _rollSide = pitch > seventy ? 1 : 0;
    }
    if (!_rollFollow) {
        p.roll = _s.upSign > 0.0f ? 0.0f : 180.0f;
    } else {
        const float v = wrapDegrees(view.roll.value() / kRadiansPerDegree) * _rollBlend;
        // The live roll is used until the view pitch comes between -25 and 5 degrees; there it is
        // frozen in _heldRoll.
        if (_rollCapture == 1.0f && (p.pitch <= -25.0f || p.pitch >= 5.0f)) {
            p.roll = v;
        } else {
            if (_rollCapture == 1.0f) {
                _heldRoll = v, _rollHoldStart = time, _rollCapture = 0.0f;
            } else if (!_rollSide || time - _rollHoldStart > 3.5) {
                // After a climb the held roll waits 3.5 s before unwinding, after a dive it starts
                // at once: 50, 42, 34, 26, 18, 13, 8, 3, and at 3 following ends.
                if (std::fabs(_heldRoll) >= 20.0f) _heldRoll += _heldRoll > 0.0f ? -8.0f : 8.0f;
                else if (std::fabs(_heldRoll) >= 3.0f) _heldRoll += _heldRoll > 0.0f ? -5.0f : 5.0f;
            } else if (pitch < -seventy) {
                // A steep dive during the wait goes back to live capture on the dive side, at full
                // blend.
                _rollCapture = 1.0f, _rollBlend = 1.0f, _rollSide = 0, _heldRoll = v;
            }
            p.roll = _heldRoll;
            if (std::fabs(_heldRoll) <= 3.0f) {
                _heldRoll = 0.0f, p.roll = 0.0f, _rollFollow = 0, _rollCapture = 1.0f, _rollSide = 1;
            }
        }
    }

    const double since = time - _startTime;
    if (_zoomOutTime > 0.0 && since < _zoomOutTime) {
        // q runs from -1 to 0, so the eye starts 70 units forward and eases back: at 0.75 s of 1.5
        // s the offset is 70 * 0.0625, about 4.4 units. The view angles are already set and do not
        // change.
        const float q = float(since / _zoomOutTime - 1.0);
        eye += turned(fp, fr, fh, Vec3(0.0f, 70.0f, 0.0f)) * (q * q * q * q);
    }
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
