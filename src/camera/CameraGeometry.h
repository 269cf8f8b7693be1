#pragma once
// The small vector steps the cockpit-side view controllers share: body axes of an attitude
// (x right, y forward, z up), turns by Rodrigues' formula, and the placement angles of a view.
#include "camera/Placement.h"
#include "kernel/EulerAngles.h"
#include "kernel/Vec3.h"

namespace camera_geometry {

struct Axes {
    Vec3 right, forward, up;
    // A vector given in the aircraft's axes, in world axes.
    Vec3 toWorld(const Vec3& v) const { return right * v.x + forward * v.y + up * v.z; }
    // A world vector in the aircraft's axes.
    Vec3 toBody(const Vec3& v) const { return Vec3(v.dot(right), v.dot(forward), v.dot(up)); }
};
Axes axesOf(const EulerAngles& attitude);

// v turned about the unit axis by the angle (radians, reduced into (-pi, pi]).
Vec3 rotate(const Vec3& v, const Vec3& axis, float radians);

// The head's turn: forward about up by the yaw (positive turns right), then forward and up
// about the left axis by the pitch (positive looks up). Degrees.
void turnHead(Vec3& forward, Vec3& up, float yawDegrees, float pitchDegrees);

// The view along forward with up: pitch, heading and roll in degrees, each in (-180, 180].
void setViewAngles(Placement& p, const Vec3& up, const Vec3& forward);
// The same in radians, as a pose's angles.
EulerAngles viewAngles(const Vec3& up, const Vec3& forward);

}  // namespace camera_geometry
