/*
 * Aims a camera that hangs in gimbals under a carrier. The aim is kept as elevation and azimuth
 * offsets from the carrier's own angles; slewing changes them, clampToGimbals holds them within
 * the stops, and update turns them into world angles. While tracking, the order is reversed: the
 * angles come from the line to the tracked point and the offsets are worked out from them. Slewing
 * interrupts tracking, and reaching a stop also releases the point lock.
 */
#include "camera/TVCamera.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/AngleDegrees.h"
#include "kernel/SimTime.h"

namespace {
constexpr float kDeg = 57.29578f;
float wrapDeg(float radians) { return AngleDegrees(180.0f * radians / 3.14159265f).value(); }
float reduce(float radians) {
    float d = std::fmod(radians * kDeg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
// Rounding can push a component of a normalized vector just past 1, where asin would return NaN.
float asinClamped(float v) { return std::asin(v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v)); }
float headingOf(const Vec3& d) { return d.x == 0.0f && d.y == 0.0f ? 0.0f : std::atan2(d.x, d.y) * kDeg; }
}  // namespace

TVCamera::TVCamera() {
    static const char* const kZoomKeys[] = {"ZoomAngleOne", "ZoomAngleTwo", "ZoomAngleThree", "ZoomAngleFour"};
    static const int kZoomDefaults[] = {40, 20, 10, 5};
    // A field of view must stay inside (0, 180) degrees.
    for (int i = 0; i < 4; ++i) _zoomAngles[i] = float(CameraSettings::readInt("TVCamera", kZoomKeys[i], kZoomDefaults[i], 1, 179));
    _upperGimbal = CameraSettings::readAngle("TVCamera", "upperGimbal", 15);
    // Stored negative, so the elevation offset can be compared with it directly: 45 becomes -45.
    _lowerGimbal = -CameraSettings::readAngle("TVCamera", "lowerGimbal", 45);
    _yawGimbal = CameraSettings::readAngle("TVCamera", "yawGimbal", 30);
    _restart = 1;
}

// Zoom steps count from 1, and a step outside 2 to 4 gives the first angle; step 3 reads
// _zoomAngles[2].
float TVCamera::getZoomAngle() const { return _zoom >= 2 && _zoom <= 4 ? _zoomAngles[_zoom - 1] : _zoomAngles[0]; }

void TVCamera::setTrackedObject(CEntity* entity) { _trackedObject = camera_entity::idOf(entity); }

CEntity* TVCamera::trackedObject() const { return camera_entity::find(_trackedObject); }

// The limits are rewritten only when the setting changes. The return value is the former setting.
bool TVCamera::setWideGimbals(bool on) {
    const bool was = _wideGimbals != 0;
    if (on && !was) _upperGimbal = 15, _lowerGimbal = -150, _yawGimbal = 60;
    if (!on && was) _upperGimbal = 15, _lowerGimbal = -45, _yawGimbal = 30;
    _wideGimbals = on ? 1 : 0;
    return was;
}

// _pointLock stays as it is, so update can pick up the designated point again on its next call.
void TVCamera::stopTracking() {
    _tracking = 0;
    _trackedObject = nullEntityId;
}

void TVCamera::clampToGimbals() {
    float& e = _elevationOffset;
    float& a = _azimuthOffset;
    const float L = limit(), U = float(_upperGimbal), D = float(_lowerGimbal);
    const float e0 = e, a0 = a;
    bool cleared = false;
    if (std::fabs(a) < 90.0f) {
        if (a > L) a = L;
        if (a < -L) a = -L;
        if (e > U) e = U;
        if (e < D) e = D, cleared = true;
    } else {
        // Past 90 degrees to the side the camera looks over its back, so the elevation is measured
        // through the bottom. With a lower limit of -150, an offset of -20 gives -160, beyond the
        // stop, and is set to -30.
        const float over = -180.0f - e;
        if (L < 175.0f) {
            // Behind the carrier the side limit is counted from straight back: with L = 60, an
            // azimuth of -100 moves to -120 and 100 moves to 120.
            if (a > L - 180.0f && a < 0.0f) a = L - 180.0f;
            if (a > 0.0f && a < 180.0f - L) a = 180.0f - L;
        }
        if (U < over) e = -(U + 180.0f);
        if (over < D) e = -(D + 180.0f), cleared = true;
    }
    // Changing an offset means that the aim could not be held, so both the track and the lock end.
    if (cleared || e != e0 || a != a0) {
        _tracking = 0;
        _pointLock = 0;
    }
}

// Applies the limits of clampToGimbals to the line from the carrier to a point, without changing
// the aim. With a lower limit of -150, a point straight behind and 40 degrees down gives -140 and
// is accepted, while a level one gives -180 and is not.
bool TVCamera::isInGimbals(const Pose& carrier, const Vec3& point) const {
    const Vec3 d = (point - carrier.position).normalized();
    const float e = asinClamped(d.z) * kDeg - wrapDeg(carrier.angles.pitch.value());
    float a = headingOf(d) - reduce(carrier.angles.yaw.value());
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    const float L = limit(), U = float(_upperGimbal), D = float(_lowerGimbal);
    if (std::fabs(a) < 90.0f) return a >= -L && a <= L && e >= D && e <= U;
    const float over = -180.0f - e;
    if (over > U || over < D) return false;
    if (L < 175.0f && ((a < 0.0f && a > L - 180.0f) || (a >= 0.0f && a <= 180.0f - L))) return false;
    return true;
}

void TVCamera::update(int, const CameraTargetState* state, Placement& p, double) {
    if (_restart) {
        _zoom = 1;
        _verticalSlew = _horizontalSlew = 0;
        _elevationOffset = _azimuthOffset = 0.0f;
        _restart = 0;
    }
    if (!state) return;
    const TVState& s = *static_cast<const TVState*>(state);
    const Vec3 carrier = s.carrierLocation.position;
    const float carrierPitch = s.carrierAttitude.pitch.value(), carrierHeading = s.carrierAttitude.yaw.value();
    // Checked on each update, so losing the designated point ends the track at once.
    if (s.designatedValid && (_pointLock || s.weaponInFlight)) {
        _trackPoint = s.designatedLocation.position;
        _tracking = 1;
    } else {
        stopTracking();
    }
    // The fast slew of a fired TV-guided weapon is not told apart yet: every weapon slews at 1.5.
    const float step = slewStep(_zoom, 1.5f);
    const bool vertical = _verticalSlew > kDeadZone || _verticalSlew < -kDeadZone;
    const bool horizontal = _horizontalSlew > kDeadZone || _horizontalSlew < -kDeadZone;
    if (vertical || horizontal) {
        if (vertical) {
            const float s1 = _verticalSlew < -kDeadZone ? -step : step;
            // The sums collect the slew since the last tracked update; under a point lock they are
            // added to the direction of the point.
            _elevationOffset += s1, _elevationSlewSum += s1;
        }
        if (horizontal) {
            const float s1 = _horizontalSlew < -kDeadZone ? -step : step;
            _azimuthOffset += s1, _azimuthSlewSum += s1;
        }
        stopTracking();
    }
    // Works on the offsets left by the previous update, so a track that has carried the aim past a
    // stop ends one update later.
    clampToGimbals();
    if (_tracking) {
        p.x = carrier.x, p.y = carrier.y, p.z = carrier.z;
        // A tracked object that still has motion replaces the designated point with its current
        // position.
        if (CEntity* tracked = camera_entity::find(_trackedObject); tracked && tracked->motion())
            _trackPoint = tracked->motion()->getPosition(SimTime(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0));
        const Vec3 d = (_trackPoint - carrier).normalized();
        const float pitch = asinClamped(d.z) * kDeg, heading = headingOf(d);
        p.pitch = pitch, p.heading = heading, p.roll = 0.0f;
        // Kept up to date during tracking, so that manual slewing continues from the direction
        // last shown.
        _elevationOffset = pitch - wrapDeg(carrierPitch);
        _azimuthOffset = heading - wrapDeg(carrierHeading);
        _elevationSlewSum = _azimuthSlewSum = 0.0f;
        // The difference of two headings can exceed half a turn: 170 minus -170 is 340, which
        // becomes -20.
        if (_azimuthOffset > 180.0f) _azimuthOffset -= 360.0f;
        else if (_azimuthOffset < -180.0f) _azimuthOffset += 360.0f;
        // Without the lock a track lasts for this one update, and the designation is cleared with
        // it.
        if (!_pointLock) {
            stopTracking();
            if (theCameraManager) theCameraManager->clearTVDesignation();
        }
    } else {
        if (_pointLock) {
            const Vec3 d = (_trackPoint - Vec3(p.x, p.y, p.z)).normalized();
            _elevationOffset = asinClamped(d.z) * kDeg + _elevationSlewSum - wrapDeg(carrierPitch);
            _azimuthOffset = headingOf(d) + _azimuthSlewSum - wrapDeg(carrierHeading);
        }
        p.x = carrier.x, p.y = carrier.y, p.z = carrier.z;
        // The offsets ride on the carrier's angles: a carrier heading of 90 with an azimuth offset
        // of -20 looks along 70.
        p.pitch = reduce(carrierPitch) + _elevationOffset;
        p.heading = reduce(carrierHeading) + _azimuthOffset;
        p.roll = 0.0f;
    }
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
