/*
 * Selects one of four pairs of eye and look points and carries both from the aircraft's frame into
 * the world, so the view pitches, rolls and turns with it. The index and the key latches last
 * between updates until a restart clears them.
 */
#include "camera/MountPointCamera.h"

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSteering.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

void MountPointCamera::update(int look, const CameraTargetState* state, Placement& p, double) {
    if (!state) return;
    const MountPointState& m = *static_cast<const MountPointState*>(state);
    bool named = false;
    if (_restart) {
        _restart = 0;
        _viewIndex = 0, _nextArmed = 0, _otherArmed = 0;
        named = true;
    }
    const int before = _viewIndex;
    if (look == 22) {
        // The latch makes a held code step once; both codes step forward.
        if (!_nextArmed) ++_viewIndex;
        _nextArmed = 1, _otherArmed = 0;
    } else if (look == 23) {
        if (!_otherArmed) ++_viewIndex;
        _otherArmed = 1, _nextArmed = 0;
    }
    // The index must be back in 0 to 3 before it selects a name from 8 to 11 and the points below.
    if (_viewIndex > 3) _viewIndex = 0;
    if ((named || _viewIndex != before) && theCameraManager) theCameraManager->setViewName(8 + _viewIndex, 0);
    const float pitch = m.attitude.pitch.value(), roll = m.attitude.roll.value(), heading = m.attitude.yaw.value();
    const Vec3 eye = m.position + turned(pitch, roll, heading, m.eyePoints[_viewIndex]);
    const Vec3 at = m.position + turned(pitch, roll, heading, m.lookPoints[_viewIndex]);
    const Vec3 up = turned(pitch, roll, heading, Vec3(0.0f, 0.0f, 1.0f));
    const EulerAngles view = lookAtAngles(up, (at - eye).normalized());
    p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
    p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
    p.roll = wrapDegrees(view.roll.value() / kRadiansPerDegree);
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
