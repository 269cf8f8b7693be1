/*
 * Runs one aircraft's cockpit through its life and answers questions about its state. init picks
 * the aircraft type's settings and marks the cockpit Ready; start brings up the components,
 * schedules two periodic events and ends at Running; update then works on each call until stop.
 * The status decides the path: start lays out pages and displays only when it finds Ready, which
 * init and reset set. stop saves the radar's mode for a later start. Other entities are kept as
 * ids and looked up when needed, while the display style and cockpit angle are static and shared
 * between cockpits.
 */
#include "MCockpit/MCockpit.h"

#include <new>
#include <set>

#include "CEntity/EntityComponents.h"
#include "CEntity/EntityId.h"
#include "MCockpit/TankerRefuelingComponent.h"
#include "camera/CameraManager.h"
#include "camera/CockpitCamera.h"
#include "camera/TVCamera.h"
#include "SimUnit/GameEvent.h"


#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/AirGunPage.h"
#include "MCockpit/BombingPage.h"
#include "MCockpit/CockpitDescription.h"
#include "MCockpit/CockpitPage.h"
#include "MCockpit/RefuelingComponent.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/TvDesignation.h"
#include "MCockpit/WeaponSubtype.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SituationSnapshot.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/PlayerInputDevice.h"
#include "MCockpit/MessageLines.h"
#include "kernel/Angle.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "SimUnit/MultiplayerSession.h"
#include "platform/log.h"
#include "visuals/GraphicObject.h"

namespace {
// A multiplayer game is under way: the radar comes up in a search mode for the fight.
bool isMultiplayerGameRunning() {
    return isMultiplayerSession() && isMultiplayerGameActive();
}

// The aircraft-type table: cockpit index, twin engines, avionics, two-seater and the keys of
// [GunAngles] and [CockpitAngles]; a null gun key gives a gun angle of 1.0.
struct TypeRow {
    // Matched against the descriptor's type code in init. A type without a row keeps the members'
    // defaults, such as cockpit index 6 and gun angle 0.5.
    int32_t type;
    int32_t index;
    int32_t twin, avionics, twoSeater;
    const char* gunKey;
    const char* angleKey;
};
// Searched from the top, and the first match ends the search. Several types share cockpit index 8
// and the "A10" angle key, so changing that key's setting changes the limit for each of them.
constexpr TypeRow kTypeTable[] = {
    {100, 6, 0, 1, 0, "F16", "F16"},         {110, 0, 1, 1, 1, "F15", "F15"},
    {120, 10, 1, 0, 1, "F4", "F4"},          {130, 9, 0, 0, 0, "KFIR", "KFIR"},
    {140, 8, 0, 1, 0, "LAVI", "LAVI"},       {150, 8, 0, 0, 0, "MIG21", "A10"},
    {160, 13, 0, 0, 0, "MIG23", "MIG23"},    {170, 8, 0, 0, 0, "MIG25", "A10"},
    {180, 12, 1, 1, 0, "MIG29", "MIG29"},    {190, 11, 0, 0, 0, "MIRAGE", "MIRAGE"},
    {200, 7, 1, 1, 0, "F2000", "F2000"},     {210, 8, 0, 0, 0, "F17", "A10"},
    {211, 8, 0, 0, 0, "TU22", "A10"},        {219, 8, 0, 0, 0, "TU22", "A10"},
    {212, 8, 0, 0, 0, nullptr, "A10"},       {213, 8, 0, 0, 0, nullptr, "A10"},
    {214, 1, 1, 1, 0, "F15E", "F15E"},       {215, 2, 1, 1, 0, "F117", "F117"},
    {216, 3, 1, 1, 0, "F22", "F22"},         {217, 5, 1, 1, 0, "A10", "A10"},
    {218, 4, 0, 0, 0, "F105", "F105"},
};

}  // namespace

// The HUD's own starting colour (green 0x008800): index 0 is its darkest green.
int32_t MCockpit::s_processDisplayStyle = 4;

// --- Stick ramps ------------------------------------------------------------------------------

void MCockpit::StickRamp::aimAt(float newTarget, double now) {
    // Starts the new ramp where the old one stands, so a change of direction midway makes no jump.
    // valueAt must run before target, startTime and finished are overwritten, because it reads
    // them. Example: from 0 to 100 with a sensitivity of 0.5 s the coefficient is 100 / 0.25 =
    // 400, which gives 25 after 0.25 s and 100 after 0.5 s.
    const float t = keyboardSensitivity();
    start = valueAt(now);
    target = newTarget;
    coefficient = (target - start) / (t * t);
    startTime = now;
    finished = false;
}

float MCockpit::StickRamp::valueAt(double now) {
    if (finished) return target;
    const double dt = now - startTime;
    if (dt <= keyboardSensitivity()) return start + coefficient * float(dt * dt);
    // Past the ramp time the exact target is returned and the ramp is marked finished. update
    // publishes while either ramp is unfinished, so the final value is still sent once before
    // sending stops.
    finished = true;
    return target;
}

// --- Construction -----------------------------------------------------------------------------

MCockpit::MCockpit(CEntity* owner) : _entity(owner) {
    // The cockpit is a CockpitComponent itself and is its own owner.
    _owner = this;
    for (CockpitComponent* c : std::initializer_list<CockpitComponent*>{&_radar, &_malfunctions, &_emitterSeeker, &_lights,
                                                                        &_switches, &_labels, &_engine, &_navigation, &_tracker,
                                                                        &_sms})
        c->setOwner(this);
    // Takes the process-wide style, so a new cockpit comes up in the style carried over from
    // earlier ones.
    _displayStyleIndex = s_processDisplayStyle;
    // init uses the pages, the television and the laser designation without a null test, so they
    // must exist before it runs.
    buildPages();
}

MCockpit::~MCockpit() {
    // The periodic events were created with a pointer to this cockpit, so they must be cancelled
    // before the object goes away.
    cancelCockpitEvent(_quickUpdateHandle);
    cancelCockpitEvent(_slowUpdateHandle);
    for (uint32_t& h : _eventHandles) cancelCockpitEvent(h);
}

void MCockpit::init() {
    // Without an entity or descriptor the type is 0, which matches no row, so the defaults stay.
    const int32_t type = _entity && _entity->descriptor() ? _entity->descriptor()->getTypeCode() : 0;
    for (const TypeRow& row : kTypeTable) {
        if (row.type != type) continue;
        _cockpitIndex = row.index;
        _twinEngine = row.twin;
        _avionics = row.avionics;
        _description.twoSeater = uint8_t(row.twoSeater);
        // A row without a gun key is named after its angle key: types 212 and 213 get the name
        // "A10" and a gun angle of 1.0.
        _description.name = row.gunKey ? row.gunKey : row.angleKey;
        _gunAngle = row.gunKey ? readSimSettingFloat("GunAngles", row.gunKey, 0.5f) : 1.0f;
        // The limit is static, so the last cockpit initialised with a listed type sets it for the
        // whole process.
        s_cockpitAngleLimit = readSimSettingFloat("CockpitAngles", row.angleKey, 0.03f);
        break;
    }
    _radar.init();
    _malfunctions.init();
    _emitterSeeker.init();
    _switches.init();
    _lights.init();
    _labels.init();
    _engine.init();
    _tracker.init();
    _navigation.init();
    _sms.init();
    for (auto& p : _pages) p->init();
    _tv->init();
    _laser->init();
    buildRefueling();
    // The types whose gun sight draws the bullet stream.
    static_cast<AirGunPage*>(_pages[3].get())->setBulletStream(type == 100 || type == 110 || type == 140 || type == 214 || type == 216);
    _selectedPageName.clear();
    _cockpitDebug = readSimSettingInt("Misc", "CockpitDebug", 0);
    if (cockpitSharedData) {
        cockpitSharedData->setDisplayStyle(_displayStyleIndex);
        cockpitSharedData->setCockpitDebug(_cockpitDebug);
        cockpitSharedData->setGunPageScale(40);
    }
    // start reads Ready as a first start and then lays out pages, displays, radar and weapons.
    _status = Ready;
    findGearParts();
    if (theMessageLines) theMessageLines->reset();
}

void MCockpit::readCockpitDescription() {
    // A cockpit whose description cannot be read keeps what it had (three displays at first).
    const CockpitDescriptionReader read = cockpitDescriptionReader();
    // The missing reader is logged once per process, not once per cockpit, because the flag is a
    // function static.
    if (!read) {
        static bool told = false;
        if (!told) plat::log::error("cockpit: no reader of the cockpits' layouts is registered");
        told = true;
        return;
    }
    // Read into a temporary, so a failed read leaves the present description untouched. The
    // two-seater flag is not copied and stays as the type table set it.
    CockpitDescription d;
    if (!read(_cockpitIndex, d)) return;
    _description.displayCount = d.displayCount;
    _description.secondDisplayFlag = d.secondDisplay;
    _description.name = d.name;
}

void MCockpit::aimPodCamera() {
    // Does nothing without a camera manager or a targeting pod, so start and reset can call it for
    // an aircraft of any type.
    if (!theCameraManager || !_sms.getTargetingPod()) return;
    // Forced, because at start or reset there may be no active designation object; reset has just
    // set the guidance index to 0.
    assignCameraTarget(_entity, nullptr, nullptr, true);
    TVCamera& tv = theCameraManager->getTVCamera();
    tv.restart();
    tv.setPointLock(false);
}

void MCockpit::start() {
    const double now = cockpitNow();
    // While an entity is designated, update publishes its data and skips the cockpit's own
    // components, so a start must clear it.
    _designated = nullEntityId;
    for (CockpitComponent* c : std::initializer_list<CockpitComponent*>{&_sms, &_navigation, &_malfunctions, &_engine,
                                                                        &_tracker}) {
        c->start();
        c->finish();
    }
    // A missile still on its way at the aircraft is announced again.
    if (targetTracker()->hasMissileInFlight()) keepVoice(kMissileLaunchVoice, SoundId(26, 3, 0));
    // Step 3: the speed brakes' noise follows the light.
    if (_lights.isOn(kSpeedBrakeLight)) {
        // In the air the sound is started only when no handle is held, so a sound already playing
        // is not doubled.
        if (onGround())
            stopVoiceRole(kSpeedBrakeVoice);
        else if (_voiceHandles[kSpeedBrakeVoice] == 0)
            keepVoice(kSpeedBrakeVoice, SoundId(30, 0, 0));
    }
    // Step 4: the legs, lights and sounds follow the flight model.
    static const int kFollow[3][2] = {{26, 14}, {25, 12}, {23, 17}};
    // The first number of a pair is a flight model parameter, the second the command run when that
    // parameter is not 0. For example, a non-zero parameter 26 runs command 14 with an empty
    // payload, through the same handler as a pilot's command.
    for (const auto& f : kFollow) {
        if (parameter(f[0]) == 0.0f) continue;
        GameEventPayload none;
        handleCommand(f[1], &none, 0);
    }
    _switches.start();
    _switches.finish();
    _lights.start();
    _lights.finish();
    // Step 6: in the air the autopilot holds the aircraft until the pilot moves the stick or
    // the pedals past half way (commands 1 and 10 hand it back to him).
    if (onGround()) {
        _autopilotMode = 0;
        _lights.turnOff(kAutopilotLight);
    } else {
        _autopilotMode = 1;
        _lights.turnOn(kAutopilotLight);
    }
    MotionInput ap;
    ap.type = MotionInput::AutopilotCommand;
    ap.state = _autopilotMode;
    // The mode and its light are set in either case, but the flight model is told only while its
    // current motion type is 30.
    if (_entity && _entity->motion() && _entity->motion()->currentMotionType() == 30) send(ap);
    _radar.start();
    _radar.finish();
    // Modes above kAa belong to the ground side, so a remembered one needs the radar out of its
    // air master mode. The state is tested again after the first toggle, and a second is made if
    // the radar is still in air mode.
    if (_rememberedRadarMode > RadarMode::kAa && _radar.airMaster()) {
        _radar.toggleMasterMode();
        if (_radar.airMaster()) _radar.toggleMasterMode();
    }
    _emitterSeeker.start();
    _emitterSeeker.finish();
    _labels.start();
    _labels.finish();
    for (auto& p : _pages) p->start();
    _tv->start();
    _laser->start();
    // Step 9: an aircraft with a targeting pod carries the television camera from the start.
    aimPodCamera();
    _voiceHandles.fill(0);
    _eventHandles.fill(0);
    // Step 11: both update bodies once, then every 0.25 s and 2.0 s.
    quickUpdate();
    slowUpdate();
    // A start without a stop in between would otherwise overwrite the old handles and leave two
    // sets of periodic events running.
    cancelCockpitEvent(_quickUpdateHandle);
    cancelCockpitEvent(_slowUpdateHandle);
    _quickUpdateHandle = scheduleCockpitEvent(new MCockpitQuickUpdateEvent(this), now + 0.25, 0.25);
    _slowUpdateHandle = scheduleCockpitEvent(new CockpitSlowUpdateEvent(this), now + 2.0, 2.0);
    if (cockpitSharedData) {
        cockpitSharedData->setCockpitIndex(_cockpitIndex);
        cockpitSharedData->setEngineCount(_twinEngine ? 2 : 1);
    }
    readCockpitDescription();
    // Must be read before the status becomes Running at the end. A start after a stop finds
    // Stopped, so it keeps the pages and displays as they were.
    const bool firstStart = _status == Ready;
    if (firstStart) {
        selectPages();
        if (_description.displayCount == 3)
            _displayAssignment = {2, 0, 3};
        else if (_description.displayCount == 2)
            _displayAssignment[0] = 2, _displayAssignment[1] = 3;
        else
            _displayAssignment[0] = 3;
        if (!onGround()) _radar.toggleMasterMode();
        // The gun first: the master mode's cycle below steps on to the first air-to-air store.
        for (int i = 0; i < 13 && getSms()->selectedWeaponType() != WeaponSubtype::GunBullet; ++i)
            getSms()->selectNextAirToAir();
        if (_masterMode != 1) {
            GameEventPayload none;
            // The last argument marks the command as relayed, which skips the pilot gate.
            handleCommand(GameEvent::ChangeMasterMode, &none, 1);
        }
    }
    // On a restart in the air a switched-off radar is toggled first, so that restoreRadarMode has
    // a working radar to step. A remembered mode of 0 means it was off before, and it is left so.
    if (!firstStart && !onGround() && _radar.switchedOff() && _rememberedRadarMode != 0) _radar.toggleMasterMode();
    restoreRadarMode();
    // Step 15 (the threat display reads the mission's sites from the snapshot).
    SituationSnapshot::instance().refresh();
    if (cockpitSharedData) cockpitSharedData->setCockpitViewFlag(0);
    _cockpitViewWord = 0;
    {
        GameEventPayload none;
        handleCommand(GameEvent::SelectAaWeapon, &none, 1);
    }
    // Kept as a member and passed on twice below, as the display data's own flag and in the pages'
    // pod record, so the two agree from the start.
    _targetingPod = getSms()->hasTargetingPod() ? 1 : 0;
    if (cockpitSharedData) {
        cockpitSharedData->setDisplayMode(1);
        cockpitSharedData->setTargetingPod(_targetingPod);
        // The pages' pod record carries the same answer from the start: the menu offers the
        // FLIR page by it before any designation has written the record.
        cockpitSharedData->mfd().pod.available = _targetingPod;
        cockpitSharedData->setDesignationFollowsRadarLock(
            GameplayOptions::instance().isOn(GameplayOptions::DesignationFollowsRadarLock) ? 1 : 0);
    }
    _slewFlag = 0;
    _viewportsOption = 0;
    passViewportsOption();
    _remoteSpot = 0;
    _safetyFlag = 0;
    s_cockpitAngle = 0.0f;
    s_cockpitAngleFlag = false;
    if (theCameraManager) theCameraManager->getCockpitCamera().setScrollMode(false, 0.0);
    // Set near the end, so that update does not run the components until the steps above are done.
    _status = Running;
    if (isPlayerCockpit())
        plat::log::info("cockpit start: %s index %d, %d displays", _description.name.c_str(), int(_cockpitIndex),
                        int(_description.displayCount));
}

void MCockpit::stop() {
    // A second stop must not get past here: it would read the mode of a radar already stopped and
    // could overwrite the remembered one.
    if (_status == Stopped) return;
    for (CockpitComponent* c : std::initializer_list<CockpitComponent*>{&_sms, &_navigation, &_malfunctions, &_engine,
                                                                        &_tracker})
        c->stop();
    _emitterSeeker.stop();
    _switches.stop();
    _lights.stop();
    for (uint32_t& h : _voiceHandles) {
        if (h != 0 && theSpeechManager) theSpeechManager->stopVoice(h);
        // Cleared even without a speech manager, because start takes a non-zero handle as a sound
        // that is still playing.
        h = 0;
    }
    for (uint32_t& h : _eventHandles) cancelCockpitEvent(h);
    // The mode the next start returns to.
    if (_radar.currentMode() <= RadarMode::kStandby)
        _rememberedRadarMode = _radar.currentMode();
    else
        _rememberedRadarMode = _radar.airMaster() ? _radar.selectedAirMode() : _radar.selectedGroundMode();
    _radar.stop();
    _labels.stop();
    for (auto& p : _pages) {
        // Each page is left before it is stopped.
        p->leavePage();
        p->stop();
    }
    _tv->stop();
    _laser->stop();
    stopRefueling();
    cancelCockpitEvent(_quickUpdateHandle);
    cancelCockpitEvent(_slowUpdateHandle);
    _quickUpdateSwitch = 0;
    if (cockpitSharedData) {
        cockpitSharedData->setQuickUpdateSwitch(0);
        cockpitSharedData->setDisplayMode(28);
        // The renderer lays the screen out by the HUD record's view mode: left at the last
        // cockpit view, the panel and HUD would stay drawn over an ejection's outside views.
        CockpitDisplayData::Hud h = cockpitSharedData->hud();
        h.viewMode = 28;
        cockpitSharedData->setHud(h);
    }
    if (_entity && _entity->visualSettings()) _entity->visualSettings()->setVisibleFlag(1);
    if (playerInputDevice()) playerInputDevice()->StopAllEffects();
    _status = Stopped;
}

void MCockpit::reset() {
    _currentPage = 0;
    _weaponKind = 0;
    _guidanceIndex = 0;
    _displayStyleIndex = s_processDisplayStyle;
    _quickUpdateSwitch = 0;
    _secondTarget = nullEntityId;
    _namedTarget = nullEntityId;
    // With 0 here restoreRadarMode would return at once in a single-player game, which is why it
    // is called below only for a multiplayer one.
    _rememberedRadarMode = 0;
    _safetyFlag = 0;
    // Read before the displays are assigned, because the layout depends on the display count.
    readCockpitDescription();
    // Page 2 goes on the first display. Three displays get pages 2, 7 and 3; two get page 2 and
    // either 3 or 7. This holds until the next start, which finds Ready and assigns anew: 2, 7, 3
    // becomes 2, 0, 3.
    _displayAssignment[0] = 2;
    if (_description.displayCount == 3)
        _displayAssignment[1] = 7, _displayAssignment[2] = 3;
    else if (_description.displayCount == 2)
        _displayAssignment[1] = _description.secondDisplayFlag ? 3 : 7;
    _malfunctions.reset();
    _emitterSeeker.reset();
    _switches.reset();
    _lights.reset();
    _labels.reset();
    _engine.reset();
    _navigation.reset();
    _sms.reset();
    _tracker.reset();
    _selectedPageName.clear();
    _status = Ready;
    _lastHitAmount = 0.0f;
    _radar.repair();
    if (isMultiplayerGameRunning()) {
        restoreRadarMode();
    } else {
        // At most two toggles, so a radar that does not reach air master cannot hold up the reset.
        for (int i = 0; i < 2 && !_radar.airMaster(); ++i) _radar.toggleMasterMode();
    }
    s_cockpitAngle = 0.0f;
    s_cockpitAngleFlag = false;
    if (theCameraManager) theCameraManager->getCockpitCamera().setScrollMode(false, 0.0);
    _tv->reset();
    _laser->reset();
    // Comes after the television designation's reset, so the pod camera is set up last.
    aimPodCamera();
    showGearParts(false);
}

bool MCockpit::update() {
    if (!theSimGameEventHandler || theSimGameEventHandler->runState() != SimGameEventHandler::Running) return false;
    if (cockpitSharedData) cockpitSharedData->setDesignatedByte(0);
    const double now = cockpitNow();
    // Done before the status test, so a stick ramp still reaches the flight model when the cockpit
    // itself is not running.
    if (!_ramps[0].finished || !_ramps[1].finished) publishRamps(now);
    if (_status != Running && _status != Updated && _status != Changed) return false;
    CEntity* designated = designatedEntity();
    publishDisplayData(now, designated);
    // The displays now show the designated entity, so the cockpit's own components are not
    // updated, and the status stays as it was.
    if (designated) return true;
    _navigation.update();
    _sms.update();
    // Null when the current page lies outside 0..9.
    if (CockpitPage* p = currentPageObject()) p->update();
    if (DesignationObject* d = activeDesignation()) {
        d->finish();
        d->update();
    }
    _radar.update();
    targetTracker()->update();
    _emitterSeeker.update();
    _engine.update();
    publishCameraTexts();
    _malfunctions.update();
    _switches.update();
    _lights.update();
    _status = Updated;
    return true;
}

void MCockpit::publishRamps(double now) {
    // The stick input carries the second word as its first value.
    const int x = int(_ramps[0].valueAt(now));
    // Values are cut to whole percent and then scaled, and the two ramps change places: 50 and
    // -100 are sent as joystick(-1.0, 0.5), and 37.9 becomes 0.37. A finished axis still
    // contributes its target while the other one moves.
    const int y = int(_ramps[1].valueAt(now));
    MotionInput in = MotionInput::joystick(float(y) * 0.01f, float(x) * 0.01f);
    send(in);
}

void MCockpit::quickUpdate() {
    ++_quickRuns;
    // The labels are refreshed here only while the quick update switch is on; the run is counted
    // either way.
    if (_quickUpdateSwitch) _labels.finish();
}

void MCockpit::slowUpdate() {
    ++_slowRuns;
    // An aircraft without motion has no position to report, but the threat, radar and ground scans
    // below still run.
    if (_entity && _entity->motion()) {
        const Vec3 p = _entity->motion()->getPosition(SimTime(cockpitNow()));
        _navigation.positionReport(p.x, p.y);
    }
    targetTracker()->refreshThreats();
    _radar.refresh();
    _emitterSeeker.scanGround();
}

void MCockpit::restoreRadarMode() {
    // Counts as searching in track-while-scan or in a mode above kAa.
    auto searching = [this] { return _radar.currentMode() == RadarMode::kTws || _radar.currentMode() > RadarMode::kAa; };
    if (isMultiplayerGameRunning()) {
        if (!_radar.airMaster()) _radar.toggleMasterMode();
        // Ten steps at most, so the loop ends even if no search mode comes up. The remembered mode
        // plays no part in a multiplayer game.
        for (int i = 0; i < 10 && !searching(); ++i) _radar.nextMode();
        return;
    }
    // Modes up to kBore, which include off and standby, are not restored.
    if (_rememberedRadarMode <= RadarMode::kBore) return;
    if (_rememberedRadarMode > RadarMode::kAa && _radar.airMaster()) {
        _radar.toggleMasterMode();
        if (_radar.airMaster()) _radar.toggleMasterMode();
    }
    // Steps through air modes only: a current mode above kAa ends the loop at once, as it does
    // after the switch to the ground side above.
    for (int i = 0; i < 10 && _radar.currentMode() != _rememberedRadarMode && _radar.currentMode() <= RadarMode::kAa; ++i)
        _radar.nextMode();
}

CEntity* MCockpit::lockedTargetEntity() const {
    // The radar's own target goes before one set from outside. The latter is kept as an id and
    // looked up on each call, so no pointer to an entity is held here.
    if (CEntity* target = _radar.getLockedTarget()) return target;
    return _lockedTarget.isNull() ? nullptr : EntityRegistry::findById(_lockedTarget);
}

EntityId MCockpit::getLockedTarget() const {
    if (CEntity* target = _radar.getLockedTarget())
        if (target->descriptor()) return target->descriptor()->id;
    // Also reached when the radar's target has no descriptor and so has no id to give.
    return _lockedTarget;
}

// --- Queries ----------------------------------------------------------------------------------

int MCockpit::controlStatus() const {
    const MStatus* s = _entity ? _entity->status() : nullptr;
    return s ? s->controlStatus() : 0;
}

bool MCockpit::isPlayerCockpit() const {
    if (!playerEntity || !_entity || !_entity->descriptor() || !playerEntity->descriptor()) return false;
    // The ids are compared, not the pointers, and the aircraft must also be under player control.
    return playerEntity->descriptor()->id == _entity->descriptor()->id && controlStatus() == MStatus::PLAYER_CONTROLLED;
}

bool MCockpit::isNetworkGame() const { return isMultiplayerSession(); }

// An entity without network control counts as local, as does a cockpit without an entity.
bool MCockpit::locallyOwned() const { return !_entity || !_entity->netControl() || _entity->netControl()->isLocal(); }

bool MCockpit::isOwnPlayer() const { return isPlayerCockpit() && (!isNetworkGame() || locallyOwned()); }

bool MCockpit::recorderActive() const {
    return !(theSimGameEventHandler && theSimGameEventHandler->playingBack());
}

void MCockpit::getGLoad(float& g, bool& applies) const {
    // The load is filled in whatever applies turns out to be; applies only says whether the vision
    // effect should follow.
    g = parameter(0);
    const MStatus* status = _entity ? _entity->status() : nullptr;
    applies = _entity && _entity == playerEntity && status && status->isAliveAndControlled() &&
              !GameplayOptions::instance().noBlackouts();
}

float MCockpit::parameter(int id) const {
    MMotion* m = _entity ? _entity->motion() : nullptr;
    return m ? m->getParameter(id, SimTime(cockpitNow())) : 0.0f;
}

// Without a motion the parameter reads 0, so such an aircraft counts as airborne.
bool MCockpit::onGround() const { return parameter(27) != 0.0f; }

int32_t MCockpit::flightPhase() const { return onGround() ? OnGround : Airborne; }

void MCockpit::send(MotionInput& input) {
    MMotion* m = _entity ? _entity->motion() : nullptr;
    if (!m) return;
    // Stamps the caller's input with the cockpit's time just before it is handed over; without a
    // motion the input is dropped.
    input.setTime(SimTime(cockpitNow()));
    m->handleMotionInput(input);
}

void MCockpit::sendState(int type, int value) {
    MotionInput in;
    in.type = type;
    in.state = value;
    send(in);
}

int32_t MCockpit::landingGearState() const {
    const int32_t a = _switches.state(0), b = _switches.state(1), c = _switches.state(2);
    if (a == SwitchStates::On && b == SwitchStates::On && c == SwitchStates::On) return 2;
    // Switch 0 is not asked here. On, Off, Off gives 0, while On, On, Off gives 1.
    if (b == SwitchStates::Off && c == SwitchStates::Off) return 0;
    return 1;
}

bool MCockpit::isPageShown(int page) const {
    for (int i = 0; i < _description.displayCount && i < 3; ++i)
        if (_displayAssignment[size_t(i)] == page) return true;
    return false;
}

int MCockpit::displaySlotOf(int page) const {
    for (int i = 0; i < _description.displayCount && i < 3; ++i)
        if (_displayAssignment[size_t(i)] == page) return i;
    // A page that is not shown gives 0 as well, the same as the first display; ask isPageShown to
    // tell them apart.
    return 0;
}

int MCockpit::freeDisplaySlot() const {
    const auto& d = _displayAssignment;
    // Keeps page 2 in place where it can. Two displays showing 2 and 3 give slot 1, while 3 and 2
    // give slot 0. With three, 2, 0, 3 gives slot 1, and slot 2 is taken only when the second
    // display shows page 2 as well.
    if (_description.displayCount == 2) return d[0] == 2 && d[1] != 2 ? 1 : 0;
    if (_description.displayCount == 3 && d[0] == 2) return d[1] != 2 ? 1 : 2;
    return 0;
}

void MCockpit::setDesignatedEntity(CEntity* entity) {
    // A null entity, or one without a descriptor, clears the designation.
    _designated = entity && entity->descriptor() ? entity->descriptor()->id : nullEntityId;
}

CEntity* MCockpit::designatedEntity() const { return _designated.isNull() ? nullptr : EntityRegistry::findById(_designated); }

void MCockpit::stepGunPageScale(bool up) {
    if (!isPageShown(3) || !cockpitSharedData) return;
    // Up runs 10, 20, 40, 80 and back to 10; down runs the other way. The last branch covers the
    // remaining step, 10 up or 40 down, and also brings a scale outside the cycle to 20.
    int32_t scale = cockpitSharedData->gunPageScale();
    if (up)
        scale = scale == 20 ? 40 : scale == 40 ? 80 : scale == 80 ? 10 : 20;
    else
        scale = scale == 10 ? 80 : scale == 20 ? 10 : scale == 80 ? 40 : 20;
    cockpitSharedData->setGunPageScale(scale);
}

int MCockpit::gunPageScale() const { return cockpitSharedData ? cockpitSharedData->gunPageScale() : 40; }

void MCockpit::showScore(int kills, int deaths) {
    displayTextMessage(("Kills " + std::to_string(kills) + " Deaths " + std::to_string(deaths)).c_str(), 1, 0, 0);
}

void MCockpit::loadStation(const StationRecord& record, int station) {
    if (station < 0 || station >= kMissionStationCount) return;
    // A copy is kept beside the one given to the stores, so loadedStation can return the record as
    // it was loaded.
    _missionStations[size_t(station)] = record;
    _sms.addStore(record, station);
}

StationRecord MCockpit::loadedStation(int station) const {
    if (station < 0 || station >= kMissionStationCount) return StationRecord();
    return _missionStations[size_t(station)];
}

void MCockpit::findGearParts() {
    // The gear legs' parts are the model's lights of those names, which the script actions
    // that switch the aircraft's lights leave to the gear; a model without one keeps -1.
    const EntityVisualSettings* visuals = _entity ? _entity->visualSettings() : nullptr;
    const GraphicObject* model = visuals ? visuals->mainModel() : nullptr;
    const std::set<int> declared = model ? model->declaredLights() : std::set<int>();
    static const char* const kNames[3] = {"LGF", "LGL", "LGR"};
    for (size_t i = 0; i < _gearParts.size(); ++i) {
        const int light = GraphicObject::lightIndexByName(kNames[i]);
        // The name must be known and this model must declare that light; otherwise the part is -1
        // and showGearParts passes over it. Without a model all three are -1.
        _gearParts[i] = light != -1 && declared.count(light) ? light : -1;
    }
}

void MCockpit::showGearParts(bool visible) {
    EntityVisualSettings* visuals = _entity ? _entity->visualSettings() : nullptr;
    if (!visuals) return;
    for (const int32_t part : _gearParts)
        if (part != -1) visuals->setLight(part, visible);
}

float MCockpit::relativeGeometryTo(CEntity* entity) const {
    if (!entity || !entity->motion() || !_entity || !_entity->motion()) return 0.0f;
    const SimTime now(currentSimTime());
    const Vec3 own = _entity->motion()->getPosition(now);
    const Pose other = entity->motion()->getLocation(now);
    const Vec3 velocity = entity->motion()->getVelocity(now);
    const Vec3 los = other.position - own;
    // Both headings are measured the same way, from x and y, so their difference is the angle off
    // the entity's tail. An entity flying straight away from the aircraft gives 0, one flying
    // straight at it gives pi in size.
    const float lineHeading = safeAtan2(los.x, los.y);
    // The entity's track over the ground when it moves, else where its nose points.
    const float heading = velocity.x != 0.0f || velocity.y != 0.0f ? safeAtan2(velocity.x, velocity.y)
                                                                   : other.attitude().yaw.value();
    return angleDifference(heading, lineHeading).value();
}

float MCockpit::closingVelocity(CEntity* entity) const {
    if (!entity || !entity->motion() || !_entity || !_entity->motion()) return 0.0f;
    const SimTime now(currentSimTime());
    const Vec3 los = entity->motion()->getPosition(now) - _entity->motion()->getPosition(now);
    const float range = los.length();
    // Avoids dividing by zero when both are at the same place.
    if (range <= 0.0f) return 0.0f;
    const Vec3 relative = entity->motion()->getVelocity(now) - _entity->motion()->getVelocity(now);
    // Negated so that closing is positive. With the target 2000 ahead, own speed 200 towards it
    // and its speed 100 towards the aircraft, the relative velocity along the line is -300 and the
    // result is 300.
    return -(relative.x * los.x + relative.y * los.y + relative.z * los.z) / range;
}

namespace {
// The entity's floor builds, asks and deletes the cockpit through this row.
[[maybe_unused]] const bool cockpitRowFilled = [] {
    // Filled during static initialisation, so the entity code can use cockpits through these
    // function pointers without needing the class itself.
    CockpitComponentRow& row = entityComponents.cockpit;
    // If memory for the cockpit object cannot be had, the result is null instead of an exception,
    // so the caller has to test it.
    row.make = [](CEntity* owner) -> MCockpit* { return new (std::nothrow) MCockpit(owner); };
    row.destroy = [](MCockpit* cockpit) { delete cockpit; };
    row.viewActive = [](const MCockpit& cockpit) { return cockpit.cockpitViewActive(); };
    row.directorLight = [](const MCockpit& cockpit, int code) {
        // The cast gives null for a receiver's component or for none, and the light then reads as
        // off.
        const auto* tanker = dynamic_cast<const TankerRefuelingComponent*>(cockpit.refueling());
        return tanker && tanker->directorLight(code);
    };
    return true;
}();
}  // namespace
