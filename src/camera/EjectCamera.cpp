/*
 * Films an ejection either from a fixed eye placed once ahead of the target or from a moving eye
 * that lines the target up with a second position. The restart chooses between them by object
 * type. The moving view follows the sight line until the player steers, and hands over to camera
 * 12 near the ground or when the motion is about to end.
 */
#include "camera/EjectCamera.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"

using namespace camera_view;

EjectCamera::EjectCamera() {
    const char* s = "EjectCamera";
    _forward = float(CameraSettings::readDistance(s, "initialDistanceForward", 800));
    _sideways = float(CameraSettings::readDistance(s, "initialDistanceSideways", 50));
    _sideRadius = float(CameraSettings::readDistance(s, "sideRadius", 200));
    _zoomOutTime = CameraSettings::readTenthSeconds("Chase2Camera", "zoomOutTime", 15) * 0.1;
    _law.maxAzimuthRate = 2.0f, _law.maxElevationRate = 2.0f, _law.maxZoomRate = 8.0f;
    _law.stopFactor = 1.0f;
}

// A null entity clears the choice. A restart forgets it as well, so the call must come after the
// first update of a new start.
void EjectCamera::handEntity(CEntity* entity) {
    _handed = camera_entity::idOf(entity);
    _hasHandedEntity = entity ? 1 : 0;
}

void EjectCamera::update(int look, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    const EjectState& e = *static_cast<const EjectState*>(state);
    if (_restart) {
        _restart = 0;
        _hasHandedEntity = 0;
        _handed = nullEntityId;
        _s.stop();
        _stopSize = 5.0f * e.size;
        _startTime = time;
        _placed = 0;
        if (e.objectType == 28) {
            _placedOnce = 1;
        } else {
            _placedOnce = 0;
            _userControl = 0;
        }
    }
    Vec3 tracked = e.positionA - Vec3(0.0f, 0.0f, _placedOnce ? 0.0f : 15.0f);
    CEntity* handed = _hasHandedEntity ? camera_entity::find(_handed) : nullptr;
    // Looked up by identity on each update; if the entity is gone or has no motion, the first
    // target's position is used.
    if (camera_entity::hasMotion(handed)) tracked = camera_entity::location(handed, time).position - Vec3(0.0f, 0.0f, 15.0f);

    if (_placedOnce) {
        if (!_placed) {
            _placed = 1;
            float pitch = e.attitudeA.pitch.value(), heading = e.attitudeA.yaw.value();
            // Prefers the direction of flight over the attitude when the target moves. sightAngles
            // gives degrees but turned takes radians, hence the conversion.
            if (camera_entity::hasMotion(e.entityA) && e.velocityA.lengthSquared() > 0.0f) {
                float pd, hd;
                sightAngles(Vec3(), e.velocityA, pd, hd);
                pitch = pd * kRadiansPerDegree, heading = hd * kRadiansPerDegree;
            }
            _fixedEye = tracked + turned(pitch, 0.0f, heading, Vec3(_sideways, _forward, 10.0f));
        }
        sightAngles(_fixedEye, tracked, p.pitch, p.heading);
        p.roll = 0.0f;
        p.x = _fixedEye.x, p.y = _fixedEye.y, p.z = _fixedEye.z;
        _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
        return;
    }
    // The tracked point is already 15 below the target, so this holds once the target itself is
    // less than 45 above the ground.
    const bool low = tracked.z - groundHeight(tracked.x, tracked.y) < 30.0f;
    bool ending = false;
    if (e.entityA && e.entityA->motion() && e.entityA->motion()->currentMotion())
        ending = double(e.entityA->motion()->currentMotion()->timeLeftToUse(SimTime(time))) <= 1.0;
    if ((low || ending) && theCameraManager) {
        theCameraManager->switchCamera(12, e.entityB, currentSimTime(), 0, 0, true);
        return;
    }
    float pd, hd;
    sightAngles(tracked, e.positionB, pd, hd);
    // Until a look code from 1 to 6 arrives, the angles are recomputed from the sight line, 10
    // degrees to its side. Steering then carries on from the last values.
    if (!_userControl) {
        _s.radius = -2.0f * _sideRadius;
        _s.elevation = std::min(pd, -8.0f) * kRadiansPerDegree;
        _s.azimuth = (hd + 10.0f) * kRadiansPerDegree;
        if (look >= 1 && look <= 6) _userControl = 1;
    } else {
        _s.steer(_law, look, 50.0f);
        _s.integrate(1.0f);
        _s.wrapUp();
    }
    Vec3 eye = tracked + polarOffset(_s.azimuth, _s.elevation, _s.radius);
    sightAngles(eye, tracked, p.pitch, p.heading);
    p.roll = 0.0f;
    const double u = time - _startTime;
    if (u < _zoomOutTime + 1.0) {
        // Starts near the target and eases out to the full distance. With a zoom time of 1.5, q *
        // q falls from about 0.69 to 0 at 2.5 seconds.
        const float q = float((u + 0.5) / (_zoomOutTime + 1.5) - 1.0);
        eye += (tracked + Vec3(0.0f, 0.0f, 1.5f) - eye) * (q * q);
    }
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
