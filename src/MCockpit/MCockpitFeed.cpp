// The display feed: the flight and sensor values the cockpit renderer draws, published once a
// frame, with the warnings that follow the same values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/AirGunPage.h"
#include "MCockpit/DesignationObject.h"
#include "MCockpit/InfraredPage.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "SimUnit/SimulationClock.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/PlayerInputDevice.h"
#include "camera/CameraManager.h"
#include "camera/CockpitCamera.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/IntervalTimer.h"
#include "kernel/SimHelpers.h"

namespace {
constexpr float kKnotsPerMetrePerSecond = 1.9427955f;
constexpr float kGearLimitKnots = 450.0f;
constexpr float kShakeHeight = 152.39256f;  // 500 ft
constexpr float kFeetPerMetre = 3.281f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansToDegrees = kDegreesPerRadian;
// Screen units per degree of the HUD on the 640-wide reference screen.
constexpr float kHudUnitsPerDegree = 640.0f / 55.0f;

// The cockpit displays' layout: the full-screen page while slewing; in the cockpit views the
// HUD alone in type 11, the padlock's panel in type 2 and the panel otherwise; outside them the
// arcade view's wide HUD with its corner pages in type 20, and the outside layout in every other.
int32_t displayModeOf(bool slewing, bool cockpitView, int cameraType) {
    if (slewing) return 13;
    if (cockpitView) return cameraType == 11 ? 5 : cameraType == 2 ? 24 : 1;
    return cameraType == 20 ? 7 : 21;
}
// The low-altitude shake: one timer for the process, re-armed by the height each time it shakes.
IntervalTimer shakeTimer(10.0f);
// The afterburner effect starts once per rise of the flight model's afterburner flag.
bool burnerWasOn = false;

// Projected through the main view's scene.
bool screenPoint(const Vec3& at, int32_t& x, int32_t& y) {
    int sx = 0, sy = 0;
    float depth = 0.0f;
    const int scene = SimGlobals::instance().renderViews().viewport(0).scene;
    const bool ok = theCLTgenAPI && scene >= 0 && theCLTgenAPI->worldToScreen(scene, at.x, at.y, at.z, sx, sy, depth);
    x = sx, y = sy;
    return ok;
}
}  // namespace

float MCockpit::s_cockpitAngle = 0.0f;
float MCockpit::s_cockpitAngleLimit = 0.03f;
bool MCockpit::s_cockpitAngleFlag = false;

void MCockpit::resetShakeTimer() { shakeTimer = IntervalTimer(10.0f); }

std::string MCockpit::targetNameOf(const CEntity* target) {
    if (!target || !target->descriptor()) return std::string();
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (isMultiplayerSession() && mp) {
        const int player = mp->getPlayerOfEntity(target->descriptor()->id.packed());
        if (player > 0) return mp->getPlayerName(player);
    }
    std::string name = target->descriptor()->getText1();
    if (name.empty() || name == "[None]") name = target->descriptor()->getText2();
    return name;
}

Pose MCockpit::ownPosition(double time) const {
    if (!_entity || !_entity->motion()) return Pose();
    return _entity->motion()->getLocation(SimTime(time > 0.0 ? time : cockpitNow()));
}

Vec3 MCockpit::noseDirection() const {
    const Pose p = ownPosition(0.0);
    const float pitch = p.angles.pitch.value(), heading = p.angles.yaw.value();
    return Vec3(std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch));
}

void MCockpit::publishDisplayData(double time, CEntity* designated) {
    if (!cockpitSharedData || !isPlayerCockpit()) return;
    CockpitDisplayData& d = *cockpitSharedData;
    CEntity* subject = designated ? designated : _entity;
    if (!subject || !subject->motion()) return;
    const SimTime at(time);
    MMotion& motion = *subject->motion();
    // 1. Target name, cut to the display's 20 characters.
    CEntity* named = _namedTarget.isNull() ? nullptr : EntityRegistry::findById(_namedTarget);
    const bool showName = named && (isMultiplayerSession() || GameplayOptions::instance().isOn(GameplayOptions::DisplayObjectName));
    d.setTargetName(showName ? targetNameOf(named).c_str() : "");

    // 2. Subject pose and the ground under it.
    const Pose pose = motion.getLocation(at);
    const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(pose.position.x, pose.position.y) : 0.0f;
    const float height = pose.position.z - ground;
    const bool airborne = motion.getParameter(27, at) == 0.0f;

    // 3. Low-altitude shake: the lower, the harder and the more often.
    if (height < kShakeHeight && theCameraManager && theCameraManager->isCockpitView(0) && airborne &&
        shakeTimer.isDue(time)) {
        const float fraction = height / kShakeHeight;
        theCameraManager->getCockpitCamera().startShake((1.0f - fraction) * 0.115f, time);
        float next = fraction * 10.0f;
        if (next >= 2.0f)
            next *= float(simRandom()) / 32767.0f < 0.5f ? 1.5f : 0.75f;
        else
            next = 2.0f;
        shakeTimer.setInterval(next);
    }

    // 4. Velocity marker: 200 s ahead along the velocity, or far along the nose when slow.
    const Vec3 v = motion.getVelocity(at);
    Vec3 marker;
    if (v.length() > 25.0f) {
        marker = pose.position + v * 200.0f;
    } else {
        const float pitch = pose.angles.pitch.value(), heading = pose.angles.yaw.value();
        marker = pose.position +
                 Vec3(std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch)) * 20000.0f;
    }
    // The render bridge places viewport 0's scene camera at view slot 0's eye before the cockpit
    // publishes, so the marker is projected through the camera of the frame about to be drawn.
    Pose eye;
    if (theCameraManager) theCameraManager->getCameraPlacement(eye, 0);
    int32_t mx = 0, my = 0;
    const bool markerShown = screenPoint(marker, mx, my);
    const float state[6] = {pose.position.x, pose.position.y, pose.position.z,
                            pose.angles.pitch.value(), pose.angles.roll.value(), pose.angles.yaw.value()};
    d.setOwnState(state, ground, 0.0f);
    d.setVelocityMarker(mx, my, markerShown, subject->visualSettings() ? subject->visualSettings()->modelScale() : 1.0f);

    // 5. Overspeed with the gear down.
    const float knots = motion.getParameter(5, at) * kKnotsPerMetrePerSecond;
    if (knots > kGearLimitKnots && !GameplayOptions::instance().invulnerable() && _lights.isOn(kGearDownLight) &&
        !_malfunctions.isSet(10) && _switches.state(1) == 2)
        applyDamage(10);
    // 6, 7. Speeds, and the flight angles (0 while rolling slowly on the ground).
    d.setAirspeed(knots);
    d.setSpeeds(motion.getParameter(5, at), motion.getParameter(6, at), motion.getParameter(7, at),
                motion.getParameter(16, at), 0.0f);
    const bool slowOnGround = knots < 50.0f && !airborne;
    const float sideslip = slowOnGround ? 0.0f : motion.getParameter(8, at);
    d.setFlightAngles(sideslip, sideslip, slowOnGround ? 0.0f : motion.getParameter(4, at));

    // 8. A designated entity shows only its flight values.
    if (designated) {
        d.setDisplayMode(5);
        d.setWeaponKind(0);
        d.setCockpitAngle(0.0f, 0.0f, 0.0f);
        d.setTargetGeometry(0.0f, 0.0f);
        d.setCue(0);
        d.setDesignatedByte(1);
        return;
    }
    publishHud(time, knots);
    // 9. The locked target's aspect and closure.
    CEntity* locked = lockedTargetEntity();
    if (locked && locked->descriptor()) _namedTarget = locked->descriptor()->id;
    d.setTargetGeometry(locked ? relativeGeometryTo(locked) : 0.0f, locked ? closureRate(locked) : 0.0f);

    // 10. Stall warning and the afterburner effect.
    if (motion.getParameter(30, at) != 0.0f && airborne) {
        if (_voiceHandles[kStallVoice] == 0) {
            keepVoice(kStallVoice, SoundId(26, 17, 0));
            if (playerInputDevice() && isOwnPlayer()) playerInputDevice()->StartStallShake();
        }
    } else if (_voiceHandles[kStallVoice] != 0) {
        stopVoiceRole(kStallVoice);
        if (playerInputDevice() && isOwnPlayer()) playerInputDevice()->StopStallShake();
    }
    const bool burner = motion.getParameter(21, at) != 0.0f;
    if (burner && !burnerWasOn && playerInputDevice() && isOwnPlayer()) playerInputDevice()->StartBurner();
    burnerWasOn = burner;

    // 11. The cue, the display assignment and the weapon kind.
    d.setCue(warningCue(pose, ground, time));
    d.setDisplayAssignment(_displayAssignment.data());
    d.setWeaponKind(_weaponKind);

    // 12. The slew stays with the sensor pages, and elsewhere only while a designation holds.
    if (_slewFlag && !isPageShown(3) && !isPageShown(6)) {
        DesignationObject* active = activeDesignation();
        if (!active || active->designationStatus() == 0) _slewFlag = 0;
    }

    // 13. Display mode by the view.
    const bool cockpitView = theCameraManager && theCameraManager->isCockpitView(0);
    const int cameraType = theCameraManager ? theCameraManager->getCameraType(0) : 0;
    const int32_t displayMode = displayModeOf(_slewFlag != 0, cockpitView, cameraType);
    d.setDisplayMode(displayMode);
    if (cockpitView) {
        _cockpitViewWord = 1;
        d.setCockpitViewFlag(d.cockpitViewFlag());
    }
    // Where the 3D cockpit stands: round the eye, turned with the aircraft.
    MfdFeed::Placement& stand = d.mfd().placement;
    stand = MfdFeed::Placement{};
    stand.world[0] = eye.position.x, stand.world[1] = eye.position.y, stand.world[2] = eye.position.z;
    stand.attitude[0] = pose.angles.pitch.value(), stand.attitude[1] = pose.angles.yaw.value();
    stand.attitude[2] = pose.angles.roll.value();

    // 14. The 2D cockpit's tilt down to the instruments and back.
    if (s_cockpitAngleFlag && s_cockpitAngle < s_cockpitAngleLimit)
        s_cockpitAngle = std::fmin(s_cockpitAngle + 0.005f, s_cockpitAngleLimit);
    else if (!s_cockpitAngleFlag && s_cockpitAngle > 0.0f)
        s_cockpitAngle = std::fmax(s_cockpitAngle - 0.005f, 0.0f);
    const Placement* placement = theCameraManager ? theCameraManager->getEyePlacement(0) : nullptr;
    d.setCockpitAngle(s_cockpitAngle, cockpitView && placement ? placement->gEffect : 0.0f,
                      cockpitView && placement ? placement->reserved : 0.0f);

    // 15. The second target on screen in camera type 2.
    if (cameraType == 2) {
        CEntity* second = _secondTarget.isNull() ? nullptr : EntityRegistry::findById(_secondTarget);
        int32_t sx = 0, sy = 0;
        if (second && second->motion()) screenPoint(second->motion()->getPosition(at), sx, sy);
        d.setSecondTargetPoint(sx, sy);
    }

    // 16. Load, autopilot, the G voices and the speed-brake noise.
    const float g = motion.getParameter(0, at);
    d.setLoad(g, _autopilotMode);
    if (motion.getParameter(28, at) < g && _avionics && _timers[3].isDue(time)) playCockpitSound(SoundId(49, 9, 0));
    if (g > 6.0f && _timers[4].isDue(time)) playCockpitSound(SoundId(21, 0, 0));
    if (_lights.isOn(kSpeedBrakeLight)) {
        if (!airborne)
            stopVoiceRole(kSpeedBrakeVoice);
        else if (_voiceHandles[kSpeedBrakeVoice] == 0)
            keepVoice(kSpeedBrakeVoice, SoundId(30, 0, 0));
    }

    // 17. Time, page name and labels; without threats the lock lights go off.
    d.setClock(time, _selectedPageName.c_str());
    if (_quickUpdateSwitch) _labels.update();
    if (!targetTracker()->isTracking()) {
        _lights.turnOff(kSurfaceLockLight);
        _lights.turnOff(kAirLockLight);
    }

    // 18. The laser spot on the laser page: another aircraft's spot received, or the own laser's.
    const bool spotPage = _currentPage == 0 || (_currentPage >= 4 && _currentPage <= 8);
    if (isPageShown(6) && laserSpotActive() && spotPage) {
        const SpotRecord spot = laserSpot();
        CEntity* onEntity = spot.entity.isNull() ? nullptr : EntityRegistry::findById(spot.entity);
        const Vec3 spotAt = onEntity && onEntity->motion() ? onEntity->motion()->getPosition(at) : spot.pose.position;
        int32_t sx = 0, sy = 0;
        screenPoint(spotAt, sx, sy);
        d.setSpotPoint(sx, sy, true);
    } else {
        d.setSpotPoint(0, 0, false);
    }

    // 19. Clock rate, lock warnings, the views' poses.
    d.setClockRate(theSimulationClock ? float(theSimulationClock->getScale()) : 1.0f, spotPage ? 1 : 0);
    refreshLockWarnings();
    d.setBulletStream(_currentPage == 3 && static_cast<const AirGunPage*>(page(3))->bulletStream() ? 1 : 0);
    const float eyeWords[6] = {eye.position.x, eye.position.y, eye.position.z,
                               eye.angles.pitch.value(), eye.angles.roll.value(), eye.angles.yaw.value()};
    static const float kNone[6] = {0, 0, 0, 0, 0, 0};
    const CockpitCamera* cockpitCamera = theCameraManager ? &theCameraManager->getCockpitCamera() : nullptr;
    d.setViewPoses(eyeWords, cockpitCamera ? cockpitCamera->cockpitPose : kNone,
                   cockpitCamera ? cockpitCamera->headOffsetPose : kNone,
                   GameplayOptions::instance().isOn(GameplayOptions::SmokeTrails) ? 1 : 0);
    // 20. The guidance value stands only while a designation object is active.
    if (!activeDesignation()) d.setGuidance(0);
}

int32_t MCockpit::warningCue(const Pose& pose, float ground, double time) {
    int32_t cue = 0;
    const float feet = (pose.position.z - ground) * kFeetPerMetre;
    const bool gearUp = !_lights.isOn(kGearDownLight);
    uint32_t& altitudeEvent = _eventHandles[kAltitudeWarningEvent];
    uint32_t& diveEvent = _eventHandles[kDiveWarningEvent];
    if (feet < 100.0f && gearUp) {
        if (_avionics && altitudeEvent == 0)
            altitudeEvent = scheduleCockpitEvent(new MCockpitSoundEvent(this, SoundId(49, 1, 0)), time, 4.0);
        cancelCockpitEvent(diveEvent);
    } else {
        cancelCockpitEvent(altitudeEvent);
        const float pitch = pose.angles.pitch.value();
        const bool diving = pitch < 0.0f && std::fabs(pitch * kDegreesPerRadian) > feet * 0.01f;
        if (diving && (_currentPage == 4 || _currentPage == 5 || _currentPage == 6)) {
            cue = 1;
            if (gearUp && _avionics && diveEvent == 0)
                diveEvent = scheduleCockpitEvent(new MCockpitSoundEvent(this, SoundId(49, 10, 0)), time, 4.0);
        } else {
            cancelCockpitEvent(diveEvent);
        }
    }
    // In range: the radar holds the target and it lies inside the selected missile's reach.
    CEntity* target = _radar.getLockedTarget();
    if (target && _radar.hasLock() && lockedTargetEntity() == target && _currentPage != 3 && _currentPage != 4 &&
        target->motion()) {
        if (_timers[0].isDue(time) && WeaponSubtype::isAirToAirOrAntiRadarMissile(getSms()->selectedWeaponType()) && _entity->motion()) {
            const LaunchZone zone = getSms()->launchZone(pose, _entity->motion()->getVelocity(SimTime(time)), target);
            _launchZone = {int32_t(zone.minRange), int32_t(zone.optimumRange), int32_t(zone.maxRange)};
        }
        const float range = (target->motion()->getPosition(SimTime(time)) - pose.position).length();
        cue = range < float(_launchZone[2]) ? 1 : 0;
    }
    return cue;
}

void MCockpit::refreshLockWarnings() {
    TargetTracker* tracker = targetTracker();
    if (!tracker->isTracking()) {
        _lights.turnOff(kSurfaceLockLight);
        _lights.turnOff(kAirLockLight);
        return;
    }
    const bool surface = tracker->anySurfaceDanger();
    const bool air = tracker->firstAirDanger() >= 0;
    if (tracker->anyDangerous()) {
        if (surface && !_lights.isOn(kSurfaceLockLight)) {
            _lights.turnOn(kSurfaceLockLight);
            if (_timers[2].isDue(cockpitNow())) playCockpitSound(SoundId(26, 2, 0));
        }
        if (air && !_lights.isOn(kAirLockLight)) {
            _lights.turnOn(kAirLockLight);
            if (_timers[2].isDue(cockpitNow())) playCockpitSound(SoundId(26, 2, 0));
        }
    }
    if (!surface) _lights.turnOff(kSurfaceLockLight);
    if (!air) _lights.turnOff(kAirLockLight);
}

void MCockpit::publishCameraTexts() {
    if (!cockpitSharedData || !theCameraManager) return;
    const bool orbit = theCameraManager->getCameraType(0) == 19;
    cockpitSharedData->setCameraTexts(theCameraManager->getViewName(0),
                                      orbit ? std::string(theCameraManager->getOrbitLabel()) : std::string());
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
    // The cues of the current weapon page: the seeker pages' shoot cue, the refuelling cue code.
    const CockpitDisplayData::Pages& pages = cockpitSharedData->pages();
    h.shootCue = pages.pageKind == 1 || pages.pageKind == 2 ? pages.shootCue : 0;
    // The heat seeker's tone is the audio cue; the weapon time is the stores' own value.
    const auto* infrared = _currentPage == 1 ? static_cast<const InfraredPage*>(page(1)) : nullptr;
    h.audioCue = infrared && infrared->toneOn() ? 1 : 0;
    h.refuelState = pages.refuelFlag ? pages.refuelCode : 0;
    // The ground cue stands at the bombing page's continuous impact point while that page is
    // the current one.
    const bool impact = pages.pageKind == 5 && pages.bombMode == 0;
    h.groundCueX = impact ? pages.impactPoint[0] : 0.0f;
    h.groundCueZ = impact ? pages.impactPoint[1] : 0.0f;
    h.groundCueHeight = impact ? pages.impactPoint[2] : 0.0f;
    h.groundCueSize = impact ? pages.impactMarkerSize : 0.0f;
    RefuelGuidance guidance;
    h.guidanceShown = refuelGuidance(time, screenPoint, guidance) ? 1 : 0;
    if (h.guidanceShown) {
        std::copy(&guidance.points[0][0], &guidance.points[0][0] + 18, &h.guidancePoints[0][0]);
        h.guidanceMarkAngles[0] = guidance.markAngles[0], h.guidanceMarkAngles[1] = guidance.markAngles[1];
        h.guidanceMarkX = guidance.markX, h.guidanceMarkY = guidance.markY;
    }
    CEntity* locked = lockedTargetEntity();
    h.targetValid = locked && locked->motion() ? 1 : 0;
    if (h.targetValid) {
        const Vec3 d = locked->motion()->getPosition(now) - pose.position;
        float b = std::atan2(d.x, d.y) - h.heading;
        while (b < 0.0f) b += 6.2831853f;
        h.targetBearing = b;
        h.targetRangeNm = d.length() / 1854.0f;
        // The box stands on the target; off the head-up display the renderer clamps it toward
        // the centre and draws the locator line.
        screenPoint(locked->motion()->getPosition(now), h.targetBoxX, h.targetBoxY);
    }
    const int cameraType = theCameraManager ? theCameraManager->getCameraType(0) : 6;
    // The renderer lays the screen out by the same display mode the cockpit publishes.
    const bool cockpitView = theCameraManager ? theCameraManager->isCockpitView(0) : true;
    h.viewMode = _viewMode != 0 ? _viewMode : displayModeOf(_slewFlag != 0, cockpitView, cameraType);
    float headPitch = 0.0f, headYaw = 0.0f;
    if (theCameraManager) theCameraManager->getHeadAngles(headPitch, headYaw);
    h.viewAzimuth = headYaw, h.viewElevation = headPitch;
    h.timeAcceleration = 1.0f;
    for (int d = 0; d < 3; ++d) h.displayPages[d] = displayPage(d);
    h.sensorPicture = theCameraManager && theCameraManager->getCameraType(1) == 10 ? 1 : 0;
    cockpitSharedData->setHud(h);
}
