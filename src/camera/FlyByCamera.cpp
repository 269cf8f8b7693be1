/*
 * Plants an eye in the world near a moving target and keeps sighting it until it has gone by. A
 * restart picks the next layout and places the eye; later updates move it only for the dolly or
 * the look codes, then compare squared distances to find the closest approach. Once past, the view
 * either asks the smart view director for a new shot or sets the restart flag that the next update
 * consumes.
 */
#include "camera/FlyByCamera.h"

#include <algorithm>

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/SmartViewDirector.h"

using namespace camera_view;

FlyByCamera::FlyByCamera() {
    const char* s = "FlyBy";
    _forward = float(CameraSettings::readDistance(s, "distanceForward", 700));
    _rightLeft = float(CameraSettings::readDistance(s, "distanceRightLeft", 30));
    _upDown = float(CameraSettings::readDistance(s, "distanceUpDown", 15));
    _dollyHorizontal = float(CameraSettings::readDistance(s, "dollyHorizontalDistance", 30));
    _dollyFront = float(CameraSettings::readDistance(s, "dollyFrontDistance", 15));
    _dollySpeed = float(CameraSettings::readVelocity(s, "dollySpeed", 700)) / 100.0f;
    _finishNorma = float(CameraSettings::readDistance(s, "finishFlyByNorma", 15));
}

void FlyByCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const ObjectTrackingState& t = *static_cast<const ObjectTrackingState*>(state);
    const Vec3 target = t.location.position;
    const float pitch = t.attitude.pitch.value(), heading = t.attitude.yaw.value();
    // Roll is passed as 0, so a banking target does not tilt the forward and side axes of the
    // layout.
    const Vec3 f = turned(pitch, 0.0f, heading, Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 s = turned(pitch, 0.0f, heading, Vec3(-1.0f, 0.0f, 0.0f));
    if (_restart) {
        _restart = 0;
        // From -1 the layouts run 0, 1, 2, 0; readings of 15 and 30 put the eye of layout 1 15
        // ahead and 30 aside.
        _layout = (_layout + 1) % 3;
        _passed = 0, _autoFlyBy = 1, _first = 1;
        float side = _rightLeft, forward = _forward, up = _upDown;
        if (_layout == 1) side = _dollyHorizontal, forward = _dollyFront, up = 0.2f * _upDown;
        else if (_layout == 2) side = -0.3f * _rightLeft, up = -_upDown;
        _eye3 = target + f * forward + s * side + Vec3(0.0f, 0.0f, up);
        keepAboveGround(_eye3, 15.0f);
        _lastTime = time;
    }
    if (_layout == 1 && !_passed) {
        // The dolly closes the given fraction of the gap per second (per update it would
        // overshoot and swing ever wider at any fraction above 2).
        const float fraction = std::clamp(_dollySpeed * float(time - _lastTime), 0.0f, 1.0f);
        const Vec3 goal = target + f * 110.0f - s * 275.0f;
        // Only x and y close on the goal, so the dolly keeps its height; a speed reading of 700
        // gives 7 per second, and a 0.05 s step then covers 0.35 of the gap.
        _eye3.x += (goal.x - _eye3.x) * fraction;
        _eye3.y += (goal.y - _eye3.y) * fraction;
    }
    _lastTime = time;
    if (!_autoFlyBy) {
        if (look == 1) _eye3 += (target - _eye3) * 0.08f;
        else if (look == 2) _eye3 -= (target - _eye3) * 0.01f;
    }
    _distanceSq = (target - _eye3).lengthSquared();
    // Seeding the last distance keeps a value left from the previous pass from marking the target
    // as passed on the first update.
    if (_first) _lastDistanceSq = _distanceSq, _first = 0;
    if (_distanceSq <= _lastDistanceSq || _passed) _lastDistanceSq = _distanceSq;
    else _passed = 1;

    sightAngles(_eye3, target, p.pitch, p.heading);
    p.roll = 0.0f;
    p.x = _eye3.x, p.y = _eye3.y, p.z = _eye3.z;
    _eye[0] = _eye3.x, _eye[1] = _eye3.y, _eye[2] = _eye3.z;

    if (_passed && _distanceSq > _finishNorma) {
        if (theCameraManager && theCameraManager->isSmartView(0)) {
            SmartViewDirector& director = theCameraManager->smartViewDirector();
            director.schedule(CameraTargets(t.subject), time, director.state() == 8 ? 8 : 5);
        } else if (_autoFlyBy) {
            _restart = 1;
        }
    }
}
