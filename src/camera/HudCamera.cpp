/*
 * Builds a view from the aircraft's state alone, keeping nothing from one update to the next but
 * its settings. The look code becomes a yaw and pitch that turn the head away from the aircraft's
 * axes, and the eye point is rotated separately from body to world axes and added to the
 * aircraft's position.
 */
#include "camera/HudCamera.h"

#include "camera/CameraGeometry.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/Matrix3.h"

HudCamera::HudCamera() {
    // The setting is in tenths of a degree with the opposite sign, so a reading of 50 becomes -5
    // degrees.
    _tiltAngle = float(CameraSettings::readTenthAngle("Hud", "tiltAngle", 0)) * -0.1f;
    _headHeight = float(CameraSettings::readInt("Hud", "headHeight", 0, CameraSettings::kLengthMin,
                                                CameraSettings::kLengthMax)) * 0.1f;
}

void HudCamera::lookAngles(int code, float tilt, float& yaw, float& pitch) {
    yaw = 0.0f, pitch = 0.0f;
    switch (code) {
    case 3: case 19: yaw = -80; break;
    case 4: case 15: yaw = 80; break;
    case 5: case 13: pitch = 15; break;
    case 6: case 17: yaw = 180; break;
    case 14: yaw = 30, pitch = 10; break;
    case 16: yaw = 165; break;
    case 18: yaw = -165; break;
    case 20: yaw = -30, pitch = 10; break;
    // The tilt applies only when no listed code is held; the fixed directions ignore it.
    default: pitch = tilt; break;
    }
}

void HudCamera::update(int c, const CameraTargetState* state, Placement& p, double) {
    _restart = 0;
    if (!state) return;
    const EyePointState& s = *static_cast<const EyePointState*>(state);
    const camera_geometry::Axes axes = camera_geometry::axesOf(s.location.angles);
    float yaw, pitch;
    lookAngles(c, _tiltAngle, yaw, pitch);
    Vec3 f = axes.forward, u = axes.up;
    camera_geometry::turnHead(f, u, yaw, pitch);
    camera_geometry::setViewAngles(p, u, f);
    // The eye point, lifted by the head height, in the aircraft's north-east-down frame.
    const Matrix3 m = Matrix3::fromEuler(s.attitude.roll.value(), s.attitude.pitch.value(), s.attitude.yaw.value());
    const float in[3] = {s.eyePoint.y, s.eyePoint.x, -s.eyePoint.z - _headHeight};
    float o[3];
    // The matrix takes world to body, so its transpose brings the eye point back; at yaw 90
    // degrees, 5 forward comes out as o[1] = 5 and is added to x.
    Matrix3::transformTransposed(m, in, o);
    p.x = s.location.position.x + o[1];
    p.y = s.location.position.y + o[0];
    p.z = s.location.position.z - o[2];
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
