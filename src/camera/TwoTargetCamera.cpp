/*
 * Derives both eye and view angles from the unit vector between two positions, with no state
 * carried between updates.
 */
#include "camera/TwoTargetCamera.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraModes.h"
#include "camera/CameraSteering.h"

using namespace camera_view;

void TwoTargetCamera::update(int, const CameraTargetState* state, Placement& p, double) {
    _restart = 0;
    if (!state) return;
    const PairState& s = *static_cast<const PairState*>(state);
    const Vec3 d = (s.positionA - s.positionB).normalized();
    const Vec3 eye = s.positionB + Vec3(100.0f * (d.x + 0.01f), 80.0f * (d.y + 0.01f), 60.0f * d.z);
    // The view runs against d, hence the minus here and the half turn below; the clamp keeps
    // rounding from pushing asin out of its range.
    p.pitch = -std::asin(std::clamp(d.z, -1.0f, 1.0f)) / kRadiansPerDegree;
    p.heading = wrapDegrees(((d.x == 0.0f && d.y == 0.0f) ? 0.0f : std::atan2(d.x, d.y)) / kRadiansPerDegree + 180.0f);
    p.roll = 0.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
