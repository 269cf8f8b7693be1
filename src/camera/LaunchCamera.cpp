/*
 * Follows a weapon through carriage, release, approach and closing orbit, with flags and start
 * times marking the stage. Until release each update stores the pylon pose, from which the release
 * ease then starts. After release the eye eases to a goal pose behind the weapon, which is
 * recomputed on each update. Coming near the aim point latches the close phase, and a look key
 * after the ease latches user control; both last until a restart. The spherical state gives the
 * eye, and a sideways slide is added last.
 */
#include "camera/LaunchCamera.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/ChooseCameraEvent.h"
#include "kernel/Matrix4.h"

using namespace camera_view;

namespace {
// Both easing curves take x from 0 to 2 and return 0 to 1, with 0.5 at x = 1 where their halves
// meet, so callers scale their time to 2.
float ease2(float x) { return x <= 1.0f ? x * x * 0.5f : (2.0f - (x - 2.0f) * (x - 2.0f)) * 0.5f; }
float ease4(float x) {
    if (x <= 1.0f) return x * x * x * x * 0.5f;
    const float d = x - 2.0f;
    return (2.0f - d * d * d * d) * 0.5f;
}
// The shortest turn from a to b, radians.
float turnTo(float a, float b) {
    // From 170 to -170 degrees the raw difference of -340 becomes +20, so an ease does not swing
    // the long way round.
    float d = std::fmod(b - a, 2.0f * kPi);
    if (d > kPi) d -= 2.0f * kPi;
    if (d < -kPi) d += 2.0f * kPi;
    return d;
}
bool aimedCode(int code) {
    // These type codes count as aimed even without a target link; without one they also select the
    // ground variant of distances and limits.
    return code == 500 || code == 510 || code == 520 || code == 640 || code == 650 || code == 655 || code == 660;
}
}  // namespace

LaunchCamera::LaunchCamera() {
    const char* d = "DollyCamera";
    _law.maxAzimuthRate = float(CameraSettings::readVelocity(d, "maxHorizonVelocity", 2));
    _law.maxElevationRate = float(CameraSettings::readVelocity(d, "maxVerticalVelocity", 2));
    _law.maxZoomRate = float(CameraSettings::readVelocity(d, "maxZoomVelocity", 100));
    _minimumZoomRadius = float(CameraSettings::readDistance(d, "minimumZoomRadius", 100));
    _law.stopFactor = 2.0f;
    _law.poleEdgeDegrees = 87.0f;
    const char* l = "LaunchCamera";
    _radiusFromMissile = float(CameraSettings::readDistance(l, "radiusFromMissile", 100));
    _startRadius = -_radiusFromMissile;
    _slowDownTime = CameraSettings::readTenthSeconds(l, "explosionSlowDownTime", 2) * 0.1;
    _sideMovement = float(CameraSettings::readDistance(l, "sideMovementFactor", 100)) / 10.0f;
    _zoomOutTime = CameraSettings::readTenthSeconds("Chase2Camera", "zoomOutTime", 15) * 0.1;
    _missileRadius = float(CameraSettings::readDistance("ChaseMissileCamera", "initialRadius", 200));
}

void LaunchCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const LaunchState& w = *static_cast<const LaunchState*>(state);
    const Vec3 weapon = w.followedLocation.position;
    const float pitch = w.followedAttitude.pitch.value(), heading = w.followedAttitude.yaw.value();
    const int code = camera_entity::typeCode(w.weapon);
    if (_restart) {
        _restart = 0;
        _startTime = time;
        _closeSince = _slideStart = 0.0;
        _closePhase = _userControl = _sliding = 0;
        _orbitSide = 0;
        _s.stop();
        _viewRoll = 0.0f;
        _s.upSign = 1.0f;
        if (!w.launched || code == 565) {
            _s.radius = _radiusFromMissile;
            _startElevation = 10.0f * kRadiansPerDegree;
            _startAzimuth = w.sideFlag ? kPi : -kPi;
        } else if (theCameraManager && theCameraManager->isSmartView(0)) {
            _s.radius = _startRadius;
            _startElevation = 10.0f * kRadiansPerDegree;
            _startAzimuth = kPi;
        } else {
            _s.radius = -_missileRadius;
            _startElevation = -35.0f * kRadiansPerDegree;
            _startAzimuth = heading + 40.0f * kRadiansPerDegree;
            // Backdating the start by 2.5 s puts the view past a slow-down time of 0.2 s at once,
            // so the ease is skipped: the angles take their goals and the radius stays at the
            // missile radius.
            _startTime -= 2.5;
        }
    }
    const bool ground = aimedCode(code) && !w.targetLink;
    _aimedKind = (w.targetLink || aimedCode(code)) ? 1 : 0;
    _goalRadius = ground || !w.launched ? -50.0f : -100.0f;

    if (!w.launched) {
        // On the pylon: ahead of the station and a little below, looking back at it.
        const Vec3 ref = weapon + turned(pitch, w.followedAttitude.roll.value(), heading, w.stationPosition);
        const Vec3 eye = ref + turned(pitch, w.followedAttitude.roll.value(), heading, Vec3(0.0f, _radiusFromMissile, -2.0f));
        const Vec3 up = turned(pitch, w.followedAttitude.roll.value(), heading, Vec3(0.0f, 0.0f, 1.0f));
        const EulerAngles view = lookAtAngles(up, (ref - eye).normalized());
        p.pitch = wrapDegrees(view.pitch.value() / kRadiansPerDegree);
        p.heading = wrapDegrees(view.yaw.value() / kRadiansPerDegree);
        p.roll = _viewRoll = wrapDegrees(view.roll.value() / kRadiansPerDegree);
        p.x = eye.x, p.y = eye.y, p.z = eye.z;
        _s.radius = -(eye - ref).length();
        _startElevation = view.pitch.value();
        _startAzimuth = view.yaw.value();
        _s.elevation = _startElevation, _s.azimuth = _startAzimuth;
        // Moving the start time along on each update keeps the elapsed time near 0 at release, so
        // the ease begins from the last pylon pose.
        _startTime = time;
        _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
        return;
    }

    const Vec3 aim = w.aimPoint.position;
    if (!_aimedKind) {
        _goalAzimuth = heading + 15.0f * kRadiansPerDegree;
        _goalElevation = -8.0f * kRadiansPerDegree;
    } else {
        float pd, hd;
        sightAngles(weapon, aim, pd, hd);
        _goalAzimuth = hd * kRadiansPerDegree, _goalElevation = pd * kRadiansPerDegree;
        if (!_closePhase) {
            // A ground weapon counts as near by its height above the terrain, the others within
            // 1200 of the aim point, as 1200 squared is 1440000.
            const bool near = ground ? weapon.z - groundHeight(weapon.x, weapon.y) < 200.0f
                                     : (aim - weapon).lengthSquared() < 1440000.0f;
            if (near) {
                _closeTime = _closeSince = time;
                // The current pose becomes the start of the closing ease; the latch makes sure it
                // is captured just once.
                _startAzimuth = _s.azimuth, _startElevation = _s.elevation, _startRadius = _s.radius;
                _closePhase = 1;
            }
        }
    }
    const double T = _slowDownTime;
    if (!_userControl) {
        const double u = time - _startTime;
        if (u >= T) {
            if (!_closePhase) _s.azimuth = _goalAzimuth, _s.elevation = _goalElevation;
            // The orbit side is fixed once, by which way the goal lies from the weapon's heading,
            // so later changes of heading cannot reverse the orbit.
            if (!_orbitSide) _orbitSide = turnTo(heading, _goalAzimuth) > 0.0f ? 1 : 2;
            if (look >= 1 && look <= 6) _userControl = 1;
        } else {
            // At T = 0.2 and u = 0.1 the argument is 1 and the eye is halfway; with T = 0 the
            // branch above is taken, so there is no division by zero.
            const float e = ease4(float(2.0 * u / T));
            _s.azimuth = _startAzimuth + turnTo(_startAzimuth, _goalAzimuth) * e;
            _s.elevation = _startElevation + (_goalElevation - _startElevation) * e;
            _s.radius = _startRadius + (_goalRadius - _startRadius) * e;
        }
    }
    const float orbitLimit = ground ? 0.25f : 0.5f;
    if (_userControl) {
        if (_closePhase && time - _closeSince >= 10.0 && theSimGameEventHandler && theCameraManager) {
            auto* back = new ChooseCameraEvent(theCameraManager->getLastCockpitViewType(), playerEntity, w.weapon);
            // If the handler does not accept the event, it still belongs to this method and must
            // be deleted here.
            if (!theSimGameEventHandler->scheduleEvent(back, currentSimTime(), 0.0)) delete back;
        }
        // For the first 2 T of a close phase that is not a ground one, the chosen orbit side
        // overrides the player's key.
        if (_closePhase && !ground && time - _closeTime < 2.0 * T) look = _orbitSide == 1 ? 3 : 4;
        if (_closePhase && (look == 3 || look == 4)) {
            const float limit = _law.maxAzimuthRate * (ground ? 0.2f : 0.5f);
            _s.azimuthRate = std::clamp(_s.azimuthRate + (look == 3 ? 0.01f : -0.01f), -limit, limit);
            // The key has already changed the rate, under a tighter limit than the normal one, so
            // it is cleared to keep steer from applying it again.
            look = 0;
        }
        _s.steer(_law, look, _minimumZoomRadius);
        if (!_s.poleSkip(_law)) _s.integrate(1.0f);
        while (_s.elevation > kPi) _s.elevation -= 2.0f * kPi;
        while (_s.elevation < -kPi) _s.elevation += 2.0f * kPi;
        // Beyond 90 degrees of elevation the eye has gone over the top; at 100 degrees the sign is
        // -1 and the roll below becomes 180.
        _s.upSign = std::fabs(_s.elevation) > kPi * 0.5f ? -1.0f : 1.0f;
    }
    if (_closePhase) {
        const double since = time - _closeTime;
        if (T > 0.0 && since < 2.0 * T) {
            // since / T runs from 0 to 2, so this ease takes 2 T, or 0.4 s at T = 0.2; afterwards
            // elevation and radius are no longer driven here.
            const float e = ease2(float(since / T));
            const float el = (ground ? -23.0f : -13.0f) * kRadiansPerDegree, r = ground ? -800.0f : -400.0f;
            _s.elevation = _startElevation + (el - _startElevation) * e;
            _s.radius = _startRadius + (r - _startRadius) * e;
        }
        const float limit = _law.maxAzimuthRate * orbitLimit;
        // The rate grows by 0.01 degrees per update, so from rest a maximum of 2 is held at 0.5
        // after 50 updates for ground weapons, or at 1.0 after 100.
        _s.azimuthRate = std::clamp(_s.azimuthRate + (_orbitSide == 2 ? -0.01f : 0.01f), -limit, limit);
        _s.azimuth += _s.azimuthRate * kRadiansPerDegree;
    }

    Vec3 eye = weapon + polarOffset(_s.azimuth, _s.elevation, _s.radius);
    if (!_orbitSide || !_aimedKind) {
        sightAngles(eye, weapon, p.pitch, p.heading);
        p.roll = _s.upSign > 0.0f ? _viewRoll : 180.0f;
    } else {
        // The slide starts at the first update with a chosen orbit side, not at release, so the
        // eye does not jump sideways.
        if (!_sliding) _sliding = 1, _slideStart = time;
        const double u = time - _slideStart, Z = _zoomOutTime;
        const float e = (Z > 0.0 && u < Z) ? ease2(float(2.0 * u / Z)) : 1.0f;
        Vec3 side = turned(0.0f, pitch, heading, Vec3(1.0f, 0.0f, 0.0f));
        if (_orbitSide == 1) side = -side;
        const Vec3 undisplaced = eye;
        eye += side * (e * _sideMovement);
        if (!_userControl) {
            // The same fraction moves the eye aside and the sight point from the weapon to its
            // aim, so both arrive together.
            sightAngles(eye, weapon + (aim - weapon) * e, p.pitch, p.heading);
        } else {
            Vec3 at = weapon;
            if (u >= Z) at.z = std::max(at.z, groundHeight(at.x, at.y));
            // Under user control the angles come from the eye before its shift, which leaves the
            // weapon off centre by the sideways movement.
            sightAngles(undisplaced, at, p.pitch, p.heading);
        }
        p.roll = _s.upSign > 0.0f ? _viewRoll : 180.0f;
    }
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
    // The roll taken over from the pylon fades per update, halving in about 115 updates; below 0.1
    // degrees it fades faster.
    _viewRoll *= 0.994f;
    if (std::fabs(_viewRoll) < 0.1f) _viewRoll *= 0.85f;
}
