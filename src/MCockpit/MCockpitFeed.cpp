// The display feed: the flight and sensor values the cockpit renderer draws, published once a frame.
#include <cmath>
#include <cstdio>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {
constexpr float kKnotsPerMetrePerSecond = 1.9427955f;
constexpr float kGearLimitKnots = 450.0f;
constexpr float kFeetPerMetre = 3.281f;
constexpr float kRadiansToDegrees = 57.29578f;
// Screen units per degree of the HUD on the 640-wide reference screen.
constexpr float kHudUnitsPerDegree = 640.0f / 55.0f;

// The cockpit displays' layout for a camera type: the panel views, the views through the HUD
// without a panel, and every outside view.
int32_t viewModeOf(int cameraType) {
    switch (cameraType) {
    case 2:
    case 6: return 1;
    case 11:
    case 21: return 5;
    default: return 0;
    }
}
}  // namespace

std::string MCockpit::targetNameOf(const CEntity* target) {
    if (!target || !target->descriptor()) return std::string();
    if (isMultiplayerSession() && theMultiplayerGameManager) {
        const int player = theMultiplayerGameManager->getPlayerOfEntity(target->descriptor()->id.packed());
        if (player > 0) return theMultiplayerGameManager->getPlayerName(player);
    }
    std::string name = target->descriptor()->getText1();
    if (name.empty() || name == "[None]") name = target->descriptor()->getText2();
    return name;
}

void MCockpit::publishDisplayData(double time, CEntity* designated) {
    if (!cockpitSharedData || !isPlayerCockpit()) return;
    CEntity* subject = designated ? designated : _entity;
    if (!subject || !subject->motion()) return;
    // Target name, cut to the display's 20 characters.
    CEntity* named = _namedTarget.isNull() ? nullptr : EntityRegistry::findById(_namedTarget);
    const bool showName = named && (isMultiplayerSession() || GameplayOptions::instance().isOn(GameplayOptions::DisplayObjectName));
    cockpitSharedData->setTargetName(showName ? targetNameOf(named).c_str() : "");

    // Overspeed with the gear down.
    const float knots = subject->motion()->getParameter(5, SimTime(time)) * kKnotsPerMetrePerSecond;
    if (knots > kGearLimitKnots && !GameplayOptions::instance().invulnerable() && _lights.isOn(kGearDownLight) &&
        !_malfunctions.isSet(10) && _switches.state(1) == 2)
        applyDamage(10);
    cockpitSharedData->setAirspeed(knots);
    if (designated) return;
    publishHud(time, knots);
    if (!targetTracker()->isTracking()) {
        _lights.turnOff(kSurfaceLockLight);
        _lights.turnOff(kAirLockLight);
    }
    CEntity* locked = lockedTargetEntity();
    if (locked && locked->descriptor()) _namedTarget = locked->descriptor()->id;
    cockpitSharedData->setTargetGeometry(locked ? relativeGeometryTo(locked) : 0.0f, locked ? closureRate(locked) : 0.0f);
}

float MCockpit::closureRate(CEntity* target) const {
    if (!target || !target->motion() || !_entity || !_entity->motion()) return 0.0f;
    const SimTime now(cockpitNow());
    const Vec3 los = target->motion()->getPosition(now) - _entity->motion()->getPosition(now);
    const float range = los.length();
    if (range <= 0.0f) return 0.0f;
    const Vec3 relative = target->motion()->getVelocity(now) - _entity->motion()->getVelocity(now);
    return (relative.x * los.x + relative.y * los.y + relative.z * los.z) / range;
}

void MCockpit::publishHud(double time, float knots) {
    MMotion* m = _entity ? _entity->motion() : nullptr;
    if (!m) return;
    const SimTime now(time);
    const Pose pose = m->getLocation(now);
    const Vec3 v = m->getVelocity(now);
    CockpitDisplayData::Hud h = cockpitSharedData->hud();
    h.x = pose.position.x, h.y = pose.position.y, h.altitude = pose.position.z;
    h.pitch = pose.angles.pitch.value(), h.roll = pose.angles.roll.value(), h.heading = pose.angles.yaw.value();
    h.tSpeed = h.airspeed = knots;
    h.groundSpeed = std::sqrt(v.x * v.x + v.y * v.y) * kKnotsPerMetrePerSecond;
    h.loadFactor = m->getParameter(0, now);
    h.angleOfAttack = m->getParameter(4, now);
    h.sideslip = m->getParameter(8, now);
    h.verticalSpeedFpm = v.z * kFeetPerMetre * 60.0f;
    h.radarAltitudeFeet = h.altitude * kFeetPerMetre;
    // The flight path marker: where the velocity points, off the nose, in reference units.
    const float horizontal = std::sqrt(v.x * v.x + v.y * v.y);
    if (horizontal > 1.0f) {
        const float track = std::atan2(v.x, v.y);
        float drift = track - h.heading;
        while (drift > 3.14159265f) drift -= 6.2831853f;
        while (drift < -3.14159265f) drift += 6.2831853f;
        const float climb = std::atan2(v.z, horizontal);
        h.markerX = int32_t(drift * kRadiansToDegrees * kHudUnitsPerDegree);
        h.markerY = int32_t(-(climb - h.pitch) * kRadiansToDegrees * kHudUnitsPerDegree);
    } else {
        h.markerX = h.markerY = 0;
    }
    const CockpitDisplayData::Navigation& nav = cockpitSharedData->navigation();
    h.steerBearing = nav.bearing;
    h.masterMode = _masterMode;
    h.autopilotMode = _autopilotMode;
    h.refuelling = refuelingActive() ? 1 : 0;
    CEntity* locked = lockedTargetEntity();
    h.targetValid = locked && locked->motion() ? 1 : 0;
    if (h.targetValid) {
        const Vec3 d = locked->motion()->getPosition(now) - pose.position;
        float b = std::atan2(d.x, d.y) - h.heading;
        while (b < 0.0f) b += 6.2831853f;
        h.targetBearing = b;
        h.targetRangeNm = d.length() / 1854.0f;
    }
    const int cameraType = theCameraManager ? theCameraManager->getCameraType(0) : 6;
    h.viewMode = _viewMode != 0 ? _viewMode : viewModeOf(cameraType);
    float headPitch = 0.0f, headYaw = 0.0f;
    if (theCameraManager) theCameraManager->getHeadAngles(headPitch, headYaw);
    h.viewAzimuth = headYaw, h.viewElevation = headPitch;
    h.timeAcceleration = 1.0f;
    for (int d = 0; d < 3; ++d) h.displayPages[d] = displayPage(d);
    // What the outside views print at the bottom of the screen.
    int degrees = int(h.heading * kRadiansToDegrees) % 360;
    if (degrees < 0) degrees += 360;
    std::snprintf(h.status[0], sizeof h.status[0], "%d KTS  %d FT", int(knots), int(h.altitude * kFeetPerMetre));
    std::snprintf(h.status[1], sizeof h.status[1], "HDG %03d", degrees);
    cockpitSharedData->setHud(h);
}
