/*
 * Shows the view from the pilot's head at a fixed tilt and hands over when the pilot looks around.
 * update turns the look direction into a hat code; the first nonzero one schedules a
 * snapInHudViewEvent and tells the CockpitCamera about the switch. _eventSent blocks further
 * events until _restart is set.
 */
#include "camera/SnapInHudCamera.h"

#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraGeometry.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/CockpitCamera.h"

int snapInHudViewEvent::execute() {
    if (theSimGameEventHandler) {
        GameEventPayload payload;
        theSimGameEventHandler->postGameEvent(_gameEvent, &payload);
    }
    if (theCameraManager) theCameraManager->setLookDirection(_look, false);
    return 0;
}

SnapInHudCamera::SnapInHudCamera(CockpitCamera* cockpit) : _cockpit(cockpit) {
    _tiltAngle = float(CameraSettings::readTenthAngle("Hud", "tiltAngle", 0)) * -0.1f;
    _headHeight = float(CameraSettings::readInt("Hud", "headHeight", 0, CameraSettings::kLengthMin,
                                                CameraSettings::kLengthMax));
}

// Codes 3 to 6 are translated, 13 to 20 pass unchanged, and others give 0: 4 becomes 15, 16 stays
// 16, 7 becomes 0.
int SnapInHudCamera::hatCode(int look) {
    switch (look) {
    case 3: return 19;
    case 4: return 15;
    case 5: return 13;
    case 6: return 17;
    default: return look >= 13 && look <= 20 ? look : 0;
    }
}

void SnapInHudCamera::update(int c, const CameraTargetState* state, Placement& p, double) {
    // Handled before the null check, so the handover is armed again even when there is no state
    // yet.
    if (_restart) {
        _eventSent = 0;
        _restart = 0;
    }
    if (!state) return;
    const EyePointState& s = *static_cast<const EyePointState*>(state);
    const int hat = hatCode(c);
    if (hat && !_eventSent && theSimGameEventHandler) {
        // Set before scheduling, so the following updates do not queue the event again.
        _eventSent = 1;
        SimEvent* e = new snapInHudViewEvent(GameEvent::Cockpit3D, hat);
        if (!theSimGameEventHandler->scheduleEvent(e, theSimGameEventHandler->getSimTime(), 0.0)) delete e;
        if (_cockpit) _cockpit->requestSwitchToHud();
    }
    constexpr float kRad = 0.017453292f;
    if (theCameraManager) theCameraManager->setHeadAngles(_tiltAngle * kRad, 0.0f);
    const camera_geometry::Axes axes = camera_geometry::axesOf(s.location.angles);
    // The height setting counts in tenths: 15 raises the eye by 1.5.
    const Vec3 head(s.eyePoint.x, s.eyePoint.y, s.eyePoint.z + _headHeight / 10.0f);
    const Vec3 eye = s.location.position + axes.toWorld(head);
    Vec3 f = axes.forward, u = axes.up;
    camera_geometry::turnHead(f, u, 0.0f, _tiltAngle);
    camera_geometry::setViewAngles(p, u, f);
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
