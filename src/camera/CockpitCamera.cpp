/*
 * Works out where the player's eye is and which way it looks in the cockpit, as a fixed 2D panel
 * or a 3D cockpit with a turning head. The constructor loads one settings row for each aircraft,
 * and the select methods copy a row into the current fields. Each update picks 2D or 3D from the
 * state, moves the head by pan rate, peep or return to front, then turns the aircraft's axes by
 * the head angles to fill the placement. It also writes the pose records, and shake is added last.
 * A restart must come first, since it resets the clock and the aircraft's values.
 */
#include "camera/CockpitCamera.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraGeometry.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "platform/crt.h"

namespace {
// Runs parallel to kTypeCodes: an index found there by aircraftIndex picks the settings section
// here, so both tables must change together.
const char* const kSections[CockpitCamera::kAircraftCount] = {"F16", "F15", "F4", "F15E", "F117",
                                                             "F22", "A10", "MIG29", "F105"};
// The codes are not in ascending order (217 is followed by 180), so they need a linear search.
const int kTypeCodes[CockpitCamera::kAircraftCount] = {100, 110, 120, 214, 215, 216, 217, 180, 218};
constexpr int kF117 = 4;

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One step toward the target that stops at it: a step past the target band would swing the head
// from one side of it to the other for ever.
float approach(float value, float target, float band, float step) {
    // Inside the band the value snaps to the target. With target 10, band 2 and step 3, a value of
    // 20 goes to 17, 14, 11 and then 10.
    if (value > target + band) return value - step < target ? target : value - step;
    if (value < target - band) return value + step > target ? target : value + step;
    return target;
}

RenderViews& bridge() { return SimGlobals::instance().renderViews(); }
}  // namespace

// Gives -1 for an unknown code. Callers must test for it before indexing, and each picks its own
// fallback.
int CockpitCamera::aircraftIndex(int typeCode) {
    for (int i = 0; i < kAircraftCount; ++i)
        if (kTypeCodes[i] == typeCode) return i;
    return -1;
}

// Lengths are read in hundredths and tilts in tenths of a degree. The factor -0.1 also flips the
// sign, so a tilt read as 150 becomes -15 degrees, which is downward because the lower pitch limit
// is negative too.
CockpitCamera::CockpitCamera() {
    using S = CameraSettings;
    _realistic = S::readFlag("panningCockpit", "realisticModel", 1);
    _fovZoom = S::readFlag("panningCockpit", "FOVZoom", 0);
    _shortPeep = float(S::readAngle("peepCockpit", "shortPeepVelocity", 14));
    _mediumPeep = float(S::readAngle("peepCockpit", "mediumPeepVelocity", 20));
    _longPeep = float(S::readAngle("peepCockpit", "longPeepVelocity", 26));
    _maxPitchRate = float(S::readAngle("panningCockpit", "maxHorizonVelocity", 5));
    _maxYawRate = float(S::readAngle("panningCockpit", "maxVerticalVelocity", 5));
    // The lean settings are distance per degree of head yaw: the fallback of 4 gives 0.04 for each
    // degree past the threshold in update.
    _headForward = float(S::readInt("panningCockpit", "headForwardParameter", 4, -10000, 10000)) * 0.01f;
    _headSide = float(S::readInt("panningCockpit", "headSideParameter", 2, -10000, 10000)) * 0.01f;
    _maxZoom = float(S::readInt("panningCockpit", "maxForwardZoom", 3, 1, 20));
    _gEffectOn = S::readFlag("panningCockpit", "gEffectOn", 0);
    _defaultCross2D = float(S::readTenthAngle("panningCockpit", "tiltAngCross2D", 0)) * -0.1f;
    // The jolt length shares its key with the zoom of DualViewCamera, so changing that setting
    // changes both. The fallback of 15 gives 1.5 seconds.
    _joltTime = float(S::readInt("DualView", "zoomInTime", 15, S::kTenthSecondsMin, S::kTenthSecondsMax)) * 0.1f;
    for (int i = 0; i < kAircraftCount; ++i) {
        const char* s = kSections[i];
        AircraftView& a = _aircraft[i];
        a.sideLimit = float(S::readAngle(s, "sideAngleLimit", 145));
        a.upLimit = float(S::readAngle(s, "upAngleLimit", 80));
        a.downLimit = float(S::readAngle(s, "downAngleLimit", 20));
        a.backDownLimit = float(S::readAngle(s, "backDownAngleLimit", 20));
        a.headUpwards = float(S::readInt(s, "headUpwards", 0, S::kLengthMin, S::kLengthMax)) * 0.01f;
        a.headBackwards = float(S::readInt(s, "headBackwards", 0, S::kLengthMin, S::kLengthMax)) * 0.01f;
        a.tilt = float(S::readTenthAngle(s, "tiltAngle", 0)) * -0.1f;
        a.cross2D = float(S::readTenthAngle(s, "tiltAngCross2D", 0)) * -0.1f;
        a.cross3D = float(S::readTenthAngle(s, "tiltAngCross3D", 0)) * -0.1f;
        // The F117 row keeps the sign of its scroll tilt, while the other rows have it reversed.
        a.scroll2D = float(S::readTenthAngle(s, "tiltAngleScroll2D", 0)) * (i == kF117 ? 0.1f : -0.1f);
        a.cockpitSize = float(S::readInt(s, "cockpitSizeParam", 0, S::kLengthMin, S::kLengthMax)) * 0.01f;
    }
    // Puts usable limits in place before an aircraft is selected; lowerPitchLimit divides by the
    // side limit.
    _limits = _aircraft[0];
}

// Loads the 3D values. An unknown type borrows the first row's limits and tilts but gets no head
// offsets.
void CockpitCamera::selectAircraft(int typeCode) {
    const int i = aircraftIndex(typeCode);
    const AircraftView& a = _aircraft[i < 0 ? 0 : i];
    _limits = a;
    _headBackwards = i < 0 ? 0.0f : a.headBackwards;
    _headUpwards = i < 0 ? 0.0f : a.headUpwards;
    _tiltAngle = a.tilt;
    _crossTilt = a.cross3D;
    _cockpitSize = a.cockpitSize;
}

// Picks the 2D tilt by scroll mode, or the general default for an unknown type. It overwrites the
// 3D cross tilt left by selectAircraft, as both share _crossTilt.
void CockpitCamera::selectCrossTilt(int typeCode) {
    const int i = aircraftIndex(typeCode);
    if (i < 0) _crossTilt = _defaultCross2D;
    else _crossTilt = _scroll ? _aircraft[i].scroll2D : _aircraft[i].cross2D;
}

// Slides the pitch between the two 2D tilts during the half second after setScrollMode. With
// cross2D -5, scroll2D -25 and scrolling just switched on, 0.25 seconds gives b = 0.5 and a pitch
// of -15. Later calls leave the pitch alone.
void CockpitCamera::blendScrollTilt(int typeCode, double t) {
    if (t - _scrollStart > 0.5) return;
    selectCrossTilt(typeCode);
    const int i = aircraftIndex(typeCode);
    if (i < 0) return;
    const float b = float((t - _scrollStart) * 2.0);
    const float c = _aircraft[i].cross2D, s = _aircraft[i].scroll2D;
    _headPitch = _scroll ? c + b * (s - c) : s + b * (c - s);
}

// A negative amplitude is ignored and leaves a running shake as it is; values above 1 are capped.
// The random phase fixes the direction of the whole shake in the x-z plane.
void CockpitCamera::startShake(float amplitude, double time) {
    if (amplitude < 0.0f) return;
    _shakeActive = 1;
    _shakeKind = 0;
    _shakeStart = time;
    _shakeAmplitude = amplitude > 1.0f ? 1.0f : amplitude;
    _shakePhase = float(plat::crt::rand() % 360) * 0.017453292f;
}

// Replaces a running shake. Amplitude and phase are not set because the jolt moves along the
// velocity with a fixed size.
void CockpitCamera::startJolt(double time) {
    _shakeActive = 1;
    _shakeKind = 1;
    _shakeStart = time;
}

// y runs from 0 in front to 2 at the side limit, and f eases from 0 to 2 along an S-curve, so the
// limit blends from downLimit to backDownLimit. Past 1.8 it shrinks further. With a side limit of
// 145 and both down limits at 20, yaw 145 gives y = 2 and 20 * 0.2 * 2.5 = 10 degrees.
float CockpitCamera::lowerPitchLimit(float yaw) const {
    const float y = 2.0f * std::fabs(yaw) / _limits.sideLimit;
    const float f = y <= 1.0f ? y * y : 2.0f - (y - 2.0f) * (y - 2.0f);
    float low = _limits.downLimit + (_limits.backDownLimit - _limits.downLimit) * f * 0.5f;
    if (y > 1.8f) low = low * (2.2f - y) * 2.5f;
    return low;
}

// Moves the head one step toward the direction of the code. Steps are degrees per call, not scaled
// by elapsed time as panning is. The chosen speed stays in _peepVelocity because update uses it to
// bring the head back.
void CockpitCamera::peep(int code) {
    switch (code) {
    case 13:
        _peepVelocity = _shortPeep;
        _headYaw = approach(_headYaw, 0, 5, _peepVelocity);
        _headPitch = approach(_headPitch, 15, 5, 5);
        break;
    case 14: case 20:
        _peepVelocity = _shortPeep;
        _headYaw = approach(_headYaw, code == 14 ? 30.0f : -30.0f, 10, _peepVelocity);
        _headPitch = approach(_headPitch, 10, 2, 3);
        break;
    case 15: case 19:
        _peepVelocity = _mediumPeep;
        _headYaw = approach(_headYaw, code == 15 ? 80.0f : -80.0f, 15, _peepVelocity);
        _headPitch = approach(_headPitch, 0, 2, 3);
        break;
    case 16:
        _peepVelocity = _longPeep;
        // Takes full steps until 110 is reached, then jumps to 145: with a step of 26, yaw 80 goes
        // to 106, 132 and 145.
        _headYaw = _headYaw >= 110.0f ? 145.0f : _headYaw + _peepVelocity;
        _headPitch = approach(_headPitch, 0, 2, 3);
        break;
    case 18:
        _peepVelocity = _longPeep;
        _headYaw = _headYaw > -110.0f ? _headYaw - _peepVelocity : -145.0f;
        _headPitch = approach(_headPitch, 0, 2, 3);
        break;
    case 17:
        _peepVelocity = _longPeep;
        if (_headYaw >= 150.0f) _headYaw = _limits.sideLimit;
        else if (_headYaw <= -150.0f) _headYaw = -_limits.sideLimit;
        else if (_headYaw > 0.0f) _headYaw += _peepVelocity;
        else if (_headYaw < 0.0f) _headYaw -= _peepVelocity;
        else {
            // A yaw of exactly zero favours neither side, so a nudge of 5 degrees decides which
            // way the head goes. Flipping the sign sends the next such look the other way.
            _headYaw = _sideSign;
            _sideSign = -_sideSign;
        }
        _headPitch = approach(_headPitch, 0, 2, 3);
        break;
    default: break;
    }
}

// Back in front: to the HUD view when it asked for it, else out of a 3D cockpit entered from
// the 2D one. True when the view left for the HUD.
bool CockpitCamera::leaveHeadFront(int typeCode) {
    // The request is cleared before the switch, so it is served once, and it takes precedence over
    // going back to the 2D cockpit.
    if (_switchToHud) {
        _switchToHud = 0;
        if (theCameraManager && playerEntity) theCameraManager->switchCamera(11, playerEntity, _lastTime, 0, 0, true);
        return true;
    }
    if (_enteredFrom2D) {
        if (playerEntity && playerEntity->cockpit()) playerEntity->cockpit()->setCockpitViewActive(0);
        // _crossTilt still holds the 3D value here, so the 2D one has to be chosen again.
        selectCrossTilt(typeCode);
        _enteredFrom2D = 0;
    }
    return false;
}

// The state must really be a CockpitState, as the cast is unchecked. A null state leaves the
// placement untouched.
void CockpitCamera::update(int c, const CameraTargetState* state, Placement& p, double t) {
    if (!state) return;
    const CockpitState& s = *static_cast<const CockpitState*>(state);
    const bool cockpit3D = s.cockpitViewActive == 1;
    if (_restart) {
        _headBackwards = _headUpwards = _cockpitSize = 0;
        // The parity of the second chooses the first side for looking straight back: -5 in an even
        // second, 5 in an odd one.
        _sideSign = (int64_t(t) % 2) != 0 ? 5.0f : -5.0f;
        if (cockpit3D) {
            selectAircraft(s.typeCode);
        } else {
            _headBackwards = 0;
            selectCrossTilt(s.typeCode);
        }
        _shakeActive = 0;
        _forwardOffset = 0;
        _headPanned = 0;
        // The eye offset is fetched only on a restart, so a changed offset shows after the next
        // one.
        bridge().get3DCockpitView(_eyeOffset);
        if (cockpit3D) {
            _headPitch = _tiltAngle;
        } else {
            _headPitch = _crossTilt;
            // Cleared in 2D only. When a look key has just opened the 3D cockpit, the flag must
            // survive this restart so that leaveHeadFront can go back.
            _enteredFrom2D = 0;
        }
        _pitchRate = _yawRate = 0;
        // Makes the first step count as one twentieth of a second, so k is 1.
        _lastTime = t - 0.05;
        _headYaw = 0;
        _zoom = 1.0f;
        _previousLoad[0] = _previousLoad[1] = 0;
        _restart = 0;
    }
    // Scales panning to 20 updates a second. The cap keeps the head from leaping after a pause: a
    // full second counts as about 0.067 seconds.
    float k = float((t - _lastTime) * 20.0);
    if (k > 1.3333f) k = 1.3333f;
    _lastTime = t;
    Vec3 eye = s.location.position;

    if (cockpit3D) {
        switch (c) {
        case 3: _yawRate = std::fmax(_yawRate - 1, -_maxYawRate), _headPanned = 1; break;
        case 4: _yawRate = std::fmin(_yawRate + 1, _maxYawRate), _headPanned = 1; break;
        case 5: _pitchRate = std::fmin(_pitchRate + 1, _maxPitchRate), _headPanned = 1; break;
        case 6: _pitchRate = std::fmax(_pitchRate - 1, -_maxPitchRate), _headPanned = 1; break;
        default: break;
        }
        // A rate loses half a unit per update unless its own key is held, and what falls below
        // half a unit becomes zero. A yaw rate of 3 fades through 2.5, 2, 1.5, 1 and 0.5 to 0.
        if (c != 6 && _pitchRate <= -0.5f) _pitchRate += 0.5f;
        if (c != 5 && _pitchRate >= 0.5f) _pitchRate -= 0.5f;
        if (c != 3 && _yawRate <= -0.5f) _yawRate += 0.5f;
        if (c != 4 && _yawRate >= 0.5f) _yawRate -= 0.5f;
        if (_pitchRate > -0.5f && _pitchRate < 0.5f) _pitchRate = 0;
        if (_yawRate > -0.5f && _yawRate < 0.5f) _yawRate = 0;
        _headPitch += k * _pitchRate;
        _headYaw += k * _yawRate;
        if (_realistic) {
            // The pitch limit depends on the yaw, so it is worked out after the yaw has moved.
            const float low = lowerPitchLimit(_headYaw);
            _headPitch = clampf(_headPitch, -low, _limits.upLimit);
            _headYaw = clampf(_headYaw, -_limits.sideLimit, _limits.sideLimit);
        }
        if (c >= 13 && c <= 20) {
            peep(c);
        } else {
            // Codes outside 13 to 21 count as front at once, whatever the yaw. Code 21 first
            // brings the head back at the last peep speed: at 26 a step, yaw 80 goes to 54, 28, 2
            // and then 0. The pitch may still be moving when front is reported.
            bool front = c != 21;
            if (c == 21) {
                if (_headYaw > 20.0f) _headYaw -= _peepVelocity;
                else if (_headYaw < -20.0f) _headYaw += _peepVelocity;
                else _headYaw = 0, front = true;
                if (std::fabs(_headPitch - _tiltAngle) <= 2.0f) _headPitch = _tiltAngle;
                else _headPitch += _headPitch > _tiltAngle ? -3.0f : 3.0f;
            }
            // After a switch to the HUD view, this update writes no placement.
            if (front && leaveHeadFront(s.typeCode)) return;
        }
    } else {
        // In 2D a look key opens the 3D cockpit. Pan codes 3 to 6 become the peeps 19, 15, 13 and
        // 17; other codes from 13 to 20 stay as they are.
        int code = -1;
        switch (c) {
        case 3: case 19: code = 19; break;
        case 4: case 15: code = 15; break;
        case 5: case 13: code = 13; break;
        case 6: case 17: code = 17; break;
        case 14: case 16: case 18: case 20: code = c; break;
        default: break;
        }
        if (code >= 0) {
            if (code != c && theCameraManager) theCameraManager->setLookDirection(code, false);
            if (playerEntity && playerEntity->cockpit()) playerEntity->cockpit()->setCockpitViewActive(1);
            _enteredFrom2D = 1;
            // Lets the next update load the 3D values; this one finishes as 2D because cockpit3D
            // was read at the start.
            _restart = 1;
        } else {
            _headYaw = 0;
            _headPitch = _crossTilt;
        }
        // Has to follow the assignment of _crossTilt above, which would otherwise overwrite the
        // blended pitch.
        blendScrollTilt(s.typeCode, t);
    }

    // Zooming and leaning forward work only within 10 degrees of straight ahead; turning further
    // cancels them.
    const bool front = _headYaw >= -10.0f && _headYaw <= 10.0f;
    if (_fovZoom) {
        if (c == 1 && cockpit3D && front && _zoom < _maxZoom) _zoom += 0.05f, bridge().setViewportZoom(0, _zoom);
        if (c == 2 && cockpit3D && front && _zoom > 1.0f) _zoom -= 0.05f, bridge().setViewportZoom(0, _zoom);
    } else {
        if (c == 1 && cockpit3D) _forwardOffset = std::fmin(_forwardOffset + 0.2f, 2.5f);
        if (c == 2 && cockpit3D) _forwardOffset = std::fmax(_forwardOffset - 0.2f, 0.0f);
        if (!front) _forwardOffset = 0;
    }
    if (!front && _zoom != 1.0f) {
        _zoom = 1.0f;
        bridge().setViewportZoom(0, 1.0f);
    }

    // Looking back moves the head forward past 80 degrees and sideways past 100. With factors 0.04
    // and 0.02, yaw 120 adds 1.6 forward and 0.4 sideways; yaw -120 gives 1.6 and -0.4.
    float forward = _fovZoom ? 0.0f : _forwardOffset, lateral = 0.0f;
    if (_headYaw > 80.0f) forward += (_headYaw - 80.0f) * _headForward;
    if (_headYaw > 100.0f) lateral = (_headYaw - 100.0f) * _headSide;
    if (_headYaw < -80.0f) forward += (-_headYaw - 80.0f) * _headForward;
    if (_headYaw < -100.0f) lateral += (_headYaw + 100.0f) * _headSide;

    const camera_geometry::Axes axes = camera_geometry::axesOf(s.attitude);
    eye += axes.toWorld(Vec3(_eyeOffset[0], _eyeOffset[1], _eyeOffset[2]));
    // Kept without the head's lean, because the pose records need the plain eye point.
    const Vec3 afterOffset = eye;
    const Vec3 head = cockpit3D && _realistic
                          ? Vec3(lateral * _cockpitSize, forward * _cockpitSize - _headBackwards, _headUpwards)
                          : Vec3();
    const Vec3 turnedHead = axes.toWorld(head);
    eye += turnedHead;

    Vec3 f = axes.forward, u = axes.up;
    camera_geometry::turnHead(f, u, _headYaw, _headPitch);
    camera_geometry::setViewAngles(p, u, f);

    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    p.headPitch = _headPitch;
    p.headYaw = _headYaw;
    p.zoom = _zoom;
    p.reserved = 0.0f;
    constexpr float kRad = 0.017453292f;
    if (theCameraManager) theCameraManager->setHeadAngles(_headPitch * kRad, _headYaw * kRad);
    if (!cockpit3D) {
        // The first two values change meaning with the mode: world position in 2D, the reversed
        // head lean in realistic 3D, zero otherwise. The third is the world height in each case.
        cockpitPose[0] = afterOffset.x, cockpitPose[1] = afterOffset.y;
    } else if (_realistic) {
        cockpitPose[0] = -turnedHead.x, cockpitPose[1] = -turnedHead.y;
    } else {
        cockpitPose[0] = cockpitPose[1] = 0.0f;
    }
    cockpitPose[2] = afterOffset.z;
    if (cockpit3D) {
        if (theCameraManager) theCameraManager->setCrossTilt(_crossTilt * kRad);
        Vec3 cf = axes.forward, cu = axes.up;
        // Uses the cross tilt alone, not the head angles, so the recorded cockpit attitude does
        // not follow the head.
        camera_geometry::turnHead(cf, cu, 0.0f, _crossTilt);
        const EulerAngles a = camera_geometry::viewAngles(cu, cf);
        cockpitPose[3] = a.pitch.value(), cockpitPose[4] = a.roll.value(), cockpitPose[5] = a.yaw.value();
        const Vec3 o = camera_geometry::rotate(head, Vec3(-1, 0, 0), _crossTilt * kRad);
        headOffsetPose[0] = o.x, headOffsetPose[1] = o.y, headOffsetPose[2] = o.z;
    }

    if (_gEffectOn) {
        // Averages the last three loads and maps -9 to 9 onto about -1 to 1, staying below 1 at
        // the top. Loads of 6 give about 0.67. After a restart two of the samples are zero, so the
        // effect builds up.
        const float a = (_previousLoad[0] + _previousLoad[1] + s.motionParam0) * 0.33333f;
        _previousLoad[0] = _previousLoad[1];
        _previousLoad[1] = s.motionParam0;
        p.gEffect = a > 9.0f ? 0.9999f : std::fmax(a, -9.0f) * 0.1111f;
    } else {
        p.gEffect = 0.0f;
    }

    // Changes only the placement, after the pose records are written, so the eye moves against a
    // steady cockpit.
    if (_shakeActive && cockpit3D && _realistic) {
        const double tau = t - _shakeStart;
        if (_shakeKind == 1) {
            // A jolt of no duration ends at once.
            if (_joltTime > 0.0f && tau < _joltTime) {
                const Vec3 dir = s.velocity.normalized();
                // One full cosine wave: no offset at the start, 0.04 halfway and none again at the
                // end, so the eye does not jump.
                const float m = float((1.0 - std::cos(tau / _joltTime * 6.283185307)) * 0.02);
                p.x += dir.x * m, p.y += dir.y * m, p.z += dir.z * m;
                return;
            }
            _shakeActive = 0;
        } else {
            if (tau < 1.0) {
                float a = float(std::sin(10.0 * tau)) * _shakeAmplitude * 0.2f;
                // Damping starts at half a second, where the divisor is 1, so there is no step; it
                // grows to 6 at one second.
                if (10.0 * tau > 5.0) a /= float(10.0 * tau - 4.0);
                p.z += a * std::cos(_shakePhase);
                p.x += a * std::sin(_shakePhase);
                return;
            }
            _shakeActive = 0;
        }
    }
}
