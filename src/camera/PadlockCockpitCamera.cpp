/*
 * Turns the pilot's head toward a target and writes the resulting eye point and view angles. Each
 * update averages the line of sight over three calls, expresses it in the aircraft's own axes,
 * limits the wanted angles when _realistic is set and moves the kept head angles one step closer.
 * The tilt chosen for the aircraft type goes to theCameraManager, and the same tilt shapes the
 * pose written into the CockpitCamera. Settings are read once, in the constructor.
 */
#include "camera/PadlockCockpitCamera.h"

#include <cmath>

#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraGeometry.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/CockpitCamera.h"

namespace {
const char* const kSections[9] = {"F16", "F15", "F4", "F15E", "F117", "F22", "A10", "MIG29", "F105"};
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The result lies above -180 and up to 180: 190 becomes -170, and -180 becomes 180.
float wrap180(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
// Returns the wanted value itself once it is closer than one step, so the angle neither overshoots
// nor jitters. The step follows the plain difference: a head at 145 sent to -145 turns back
// through 0.
float toward(float value, float wanted, float rate) {
    if (std::fabs(wanted - value) < rate) return wanted;
    return value + (wanted > value ? rate : -rate);
}
}  // namespace

PadlockCockpitCamera::PadlockCockpitCamera(CockpitCamera* cockpit) : _cockpit(cockpit) {
    _maxSide = float(CameraSettings::readAngle("headMovementLimits", "maxSideAngle", 145));
    _maxUp = float(CameraSettings::readAngle("headMovementLimits", "maxUpAngle", 80));
    _maxDown = float(CameraSettings::readAngle("headMovementLimits", "maxDownAngle", 20));
    _realistic = CameraSettings::readFlag("padlockTarget", "realisticModel", 1);
    _parallel2Horizon = CameraSettings::readFlag("padlockTarget", "parallel2Horizon", 0);
    // A value of 50 read here becomes a tilt of -5 degrees.
    for (int i = 0; i < 9; ++i) _cross3D[i] = float(CameraSettings::readTenthAngle(kSections[i], "tiltAngCross3D", 0)) * -0.1f;
}

// With side 145 and the head resting at 145, a target at -150 starts the swing across, while one
// at -170 leaves the head where it is. The exact comparisons with side work because toward lands
// on the limit itself.
float PadlockCockpitCamera::limitAzimuth(float wanted, float head, float side) {
    if (wanted >= -side && wanted <= side) return wanted;
    if (head == side) return wanted >= -side - 10.0f && wanted < -side ? wanted : side;
    if (head == -side) return wanted > side && wanted <= side + 10.0f ? wanted : -side;
    return wanted > side ? side : -side;
}

void PadlockCockpitCamera::update(int, const CameraTargetState* state, Placement& p, double) {
    if (!state) return;
    const PadlockState& s = *static_cast<const PadlockState*>(state);
    const camera_geometry::Axes axes = camera_geometry::axesOf(s.attitudeA);
    float offset[3];
    SimGlobals::instance().renderViews().get3DCockpitView(offset);
    const Vec3 eye = s.locationA.position + axes.toWorld(Vec3(offset[0], offset[1], offset[2]));
    const Vec3 sight = s.locationB.position - eye;
    if (_restart) {
        const int i = CockpitCamera::aircraftIndex(s.typeCode);
        _crossTilt = _cross3D[i < 0 ? 0 : i];
        // Filling the whole history keeps the first averages free of zero vectors or an earlier
        // target.
        for (Vec3& h : _history) h = sight;
        _azimuth = _elevation = 0.0f;
        if (_cockpit)
            for (float& f : _cockpit->headOffsetPose) f = 0.0f;
        _restart = 0;
    }
    _history[0] = _history[1], _history[1] = _history[2], _history[2] = sight;
    const Vec3 mean = (_history[0] + _history[1] + _history[2]) * (1.0f / 3.0f);
    const Vec3 d = axes.toBody(mean.normalized());
    float wantedEl = wrap180(std::asin(clampf(d.z, -1, 1)) * 57.29578f);
    float wantedAz = wrap180(std::atan2(d.x, d.y) * 57.29578f);
    if (_realistic) {
        if (wantedAz >= -_maxSide && wantedAz <= _maxSide) {
            // A target hidden under the nose does not swing the head.
            if (wantedEl < -2.0f * _maxDown) wantedAz = _azimuth;
        } else {
            wantedAz = limitAzimuth(wantedAz, _azimuth, _maxSide);
        }
        // Applied after the azimuth choice, which needs the unclamped elevation to see how far
        // below the nose the target is.
        wantedEl = clampf(wantedEl, -_maxDown, _maxUp);
    }
    _elevation = toward(_elevation, wantedEl, kHeadRate);
    _azimuth = toward(_azimuth, wantedAz, kHeadRate);

    Vec3 f = axes.forward, u = axes.up;
    camera_geometry::turnHead(f, u, _azimuth, _elevation);
    camera_geometry::setViewAngles(p, u, f);
    if (_parallel2Horizon) p.roll = 0.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    p.headPitch = _elevation;
    p.headYaw = _azimuth;
    constexpr float kRad = 0.017453292f;
    if (theCameraManager) theCameraManager->setCrossTilt(_crossTilt * kRad);
    if (_cockpit) {
        Vec3 cf = axes.forward, cu = axes.up;
        // Azimuth 0 leaves the head turn out, so the cockpit pose follows the aircraft and its
        // tilt, not the pilot's gaze.
        camera_geometry::turnHead(cf, cu, 0.0f, _crossTilt);
        const EulerAngles a = camera_geometry::viewAngles(cu, cf);
        float* pose = _cockpit->cockpitPose;
        pose[0] = eye.x, pose[1] = eye.y, pose[2] = eye.z;
        pose[3] = a.pitch.value(), pose[4] = a.roll.value(), pose[5] = a.yaw.value();
    }
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
