#include "camera/CameraGeometry.h"

#include <cmath>

#include "camera/ViewController.h"
#include "kernel/Matrix4.h"

namespace camera_geometry {

Axes axesOf(const EulerAngles& a) {
    const float p = a.pitch.value(), r = a.roll.value(), y = a.yaw.value();
    const float cp = std::cos(p), sp = std::sin(p), cy = std::cos(y), sy = std::sin(y);
    const float cr = std::cos(r), sr = std::sin(r);
    const Vec3 forward(sy * cp, cy * cp, sp);
    const Vec3 right0(cy, -sy, 0.0f);
    const Vec3 up0 = right0.cross(forward);
    // Positive roll lowers the right wing.
    Axes axes;
    axes.forward = forward;
    axes.right = right0 * cr - up0 * sr;
    axes.up = up0 * cr + right0 * sr;
    return axes;
}

Vec3 rotate(const Vec3& v, const Vec3& k, float radians) {
    const float a = kmath::wrapRadians(radians);
    const float c = std::cos(a), s = std::sin(a);
    return v * c + k.cross(v) * s + k * (k.dot(v) * (1.0f - c));
}

void turnHead(Vec3& forward, Vec3& up, float yawDegrees, float pitchDegrees) {
    constexpr float kRad = 0.017453292f;
    // A positive turn about up swings forward to the left, so the yaw turns by its negative.
    forward = rotate(forward, up, -yawDegrees * kRad);
    const Vec3 left = up.cross(forward).normalized();
    // A positive turn about the left axis lowers forward.
    forward = rotate(forward, left, -pitchDegrees * kRad);
    up = rotate(up, left, -pitchDegrees * kRad);
}

EulerAngles viewAngles(const Vec3& up, const Vec3& forward) { return lookAtAngles(up, forward.normalized()); }

void setViewAngles(Placement& p, const Vec3& up, const Vec3& forward) {
    const EulerAngles a = viewAngles(up, forward);
    p.pitch = cameraDegrees(a.pitch.value());
    p.heading = cameraDegrees(a.yaw.value());
    p.roll = cameraDegrees(a.roll.value());
}

}  // namespace camera_geometry
