// The command dispatcher of the cockpit: numbered commands into motion inputs, lights,
// switches, sounds, camera switches and relayed messages.
#include <cstdlib>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/CockpitMessages.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/AirGunPage.h"
#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/NavigationPage.h"
#include "MCockpit/TvDesignation.h"
#include "MCockpit/WeaponSubtype.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponEntity.h"
#include "SimUnit/GameEvent.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/EjectionManager.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/PlayerInputDevice.h"
#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/TVCamera.h"
#include "camera/ChooseCameraEvent.h"
#include "MStatus/StatusComponents.h"
#include "camera/CockpitCamera.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "kernel/SimSettings.h"

namespace {
// One degree in radians, the step by which a trim command moves the trim value.
constexpr float kOneDegree = 0.017453292f;
// The flaps' place in _switches; places 0 to 2 belong to the three gear legs, as moveGearLeg
// computes them.
constexpr int kFlapsSwitch = 3;
constexpr double kFlapsTime = 2.0;
// Toggled by command 116 and published to the cockpit display.
int32_t displayOption = 0;

// Turns a word into a flag and not into the nearest bound: a negative word such as -3 gives 1,
// just as 100 does.
int32_t clampTo01(intptr_t v) { return v != 0 ? 1 : 0; }
}  // namespace

// Copies the payload, applies the control and range gates, then dispatches by number. A nonzero
// relayed marks a command that did not originate here; the handlers use it to drop what is already
// in force and to skip local effects such as sounds. Each case decides for itself whether to relay
// over the network, notify the local listeners or click, so a new case has to make those calls
// itself.
void MCockpit::handleCommand(int id, const GameEventPayload* payload, int relayed) {
    // The copy gives the cases words to read even when the caller passes no payload, and keeps
    // them independent of the caller's object for the rest of the call.
    const GameEventPayload words = payload ? *payload : GameEventPayload{};
    const MStatus* status = _entity ? _entity->status() : nullptr;
    // Only the human pilot's own commands arrive unrelayed; others must carry the flag.
    if (controlStatus() != MStatus::PLAYER_CONTROLLED && relayed == 0) {
        // Command 19 is the one exception to the gate: it passes unrelayed without player control,
        // unless the entity's status says it was killed. With no status to ask, it passes too.
        if (id != 19 || (status && status->lifeStatus() == MStatus::KILLED)) return;
    }
    if (id < 1 || id > 154) return;
    // The int forms serve the cases that carry small numbers. Cases whose word may hold an
    // identity or a pointer, such as the radar commands and WeaponCreated, take words.word0
    // directly, because narrowing would cut off its upper half on a 64-bit build.
    const int first = int(words.word0), second = int(words.word1);
    switch (id) {
    case GameEvent::CockpitCommand1: stickCommand(first, second); break;
    case GameEvent::CockpitCommand4:
    case GameEvent::IncreaseThrust:
    case GameEvent::DecreaseThrust:
    case GameEvent::Throttle: throttleCommand(id, first); break;
    case GameEvent::Rudder:
        if (_malfunctions.isSet(7)) break;
        {
            // Pedal deflection arrives in hundredths: 50 becomes 0.5.
            MotionInput in = MotionInput::pedals(float(first) * 0.01f);
            send(in);
        }
        // A push beyond 50 either way takes the aircraft off the autopilot; 50 itself does not.
        // The pedal input has already gone out, so it applies in both cases.
        if (_lights.isOn(kAutopilotLight) && std::abs(first) > 50) autopilotOff();
        break;
    case GameEvent::Flaps: flapsCommand(first, relayed); break;
    case GameEvent::LandingGear: gearCommand(first, relayed); break;
    case GameEvent::Autopilot:
        if (!_malfunctions.isSet(11)) autopilotCycle(relayed);
        break;
    case GameEvent::SpeedBrakes: speedBrakeCommand(first, relayed); break;
    case GameEvent::WheelBrakes: sendState(9, clampTo01(words.word0)); break;
    case GameEvent::Eject:
        EjectionManager::instance().onEjectKey(_entity);
        break;
    case GameEvent::LandingParachute: {
        MotionInput in;
        in.type = 25;
        send(in);
        relay(id, first, second, relayed);
        notify(id, first, second);
        break;
    }
    case GameEvent::CockpitCommand21: {
        // The flight model and the network receive the word reduced to 0 or 1, while the local
        // listeners get it as it came. A word of 7 is relayed as 1 but notified as 7.
        MotionInput in;
        in.type = 29;
        in.state = clampTo01(words.word0);
        in.value = 5.0f;
        in.index = 5;
        send(in);
        relay(id, in.state, second, relayed);
        notify(id, first, second);
        break;
    }
    case GameEvent::CockpitCommand22:
        sendState(32, clampTo01(words.word0));
        relay(id, clampTo01(words.word0), second, relayed);
        notify(id, first, second);
        break;
    case GameEvent::TrimDown:
    case GameEvent::TrimUp: {
        MotionInput in;
        in.type = 35;
        // The input carries the new absolute trim, not a step: parameter 49 is read and one degree
        // added for command 23 or taken away for the other. Repeated presses therefore build on
        // whatever the parameter reports at that moment.
        in.value = parameter(49) + (id == 23 ? kOneDegree : -kOneDegree);
        send(in);
        break;
    }
    case GameEvent::FullScreenHud:
    case GameEvent::Cockpit3D: viewSwitch(id); break;
    case GameEvent::DisplayMfd:
        // Pages are 0..9; anything else from outside is ignored.
        if (first >= 0 && first <= 9) displayAssignmentCommand(first);
        break;
    case GameEvent::CockpitCommand96:
        // The second word indexes _displayAssignment, which has three places, so its range must be
        // checked before the call.
        if (first >= 0 && first <= 9 && second >= 0 && second <= 2) pageOnDisplayCommand(first, second);
        break;
    case GameEvent::FireExtinguisher: {
        // The flags are copied before anything is cleared, since the damage step below still has
        // to know which side was burning.
        const bool first12 = _malfunctions.isSet(12) != 0, second13 = _malfunctions.isSet(13) != 0;
        const bool heavy = _malfunctions.isSet(38) != 0;
        // The order of the test matters: extinguish() is not called unless one of the three
        // malfunctions is set. When it reports failure the malfunctions and lights stay as they
        // are, and nothing is relayed.
        if (!(first12 || second13 || heavy) || !_engine.extinguish()) break;
        _malfunctions.clear(13);
        _malfunctions.clear(12);
        _lights.turnOff(kRightFireLight);
        _lights.turnOff(kLeftFireLight);
        damageText("Extinguished", 1);
        // With malfunction 38 set, putting the fire out still costs damage: 2 for the side of
        // malfunction 12, 3 for the side of malfunction 13, or both.
        if (heavy) {
            if (first12) applyDamage(2);
            if (second13) applyDamage(3);
            _malfunctions.clear(38);
        }
        relay(id, first, second, relayed);
        break;
    }
    case GameEvent::ChangeMasterMode: masterModeCycle(); break;
    case GameEvent::NextWaypoint:
    case GameEvent::PreviousWaypoint:
        if (id == 106)
            _navigation.nextWaypoint();
        else
            _navigation.previousWaypoint();
        click();
        break;
    case GameEvent::CockpitCommand110:
        // This puts out the light alone; the malfunctions themselves stay set and keep blocking
        // their commands.
        _lights.turnOff(kMalfunctionLight);
        click();
        break;
    case GameEvent::CockpitCommand115:
        // The slew has to end before the view leaves, because while the flag is set stickCommand
        // gives up its autopilot and keyboard handling.
        _slewFlag = 0;
        if (theCameraManager) theCameraManager->switchCamera(11, _entity, cockpitNow(), 0, 0, true);
        break;
    case GameEvent::CockpitCommand116:
        // The option lives at file scope, so every cockpit in the process toggles the same value.
        displayOption = !displayOption;
        if (cockpitSharedData) cockpitSharedData->setDisplayOption(displayOption);
        break;
    case GameEvent::Toggle2DCockpitPosition:
        // The cockpit-angle flag: the 2D cockpit scrolls down to the instruments and back.
        s_cockpitAngleFlag = !s_cockpitAngleFlag;
        if (theCameraManager) theCameraManager->getCockpitCamera().setScrollMode(s_cockpitAngleFlag, cockpitNow());
        click();
        break;
    case GameEvent::MissionStart: start(); break;
    case GameEvent::MissionEnd: stop(); break;
    case GameEvent::ChangeHudColor:
        // Eleven styles, 0 to 10, in a ring: after 10 comes 0. The static copy is kept in step
        // with the member.
        _displayStyleIndex = (_displayStyleIndex + 1) % 11;
        s_processDisplayStyle = _displayStyleIndex;
        if (cockpitSharedData) cockpitSharedData->setDisplayStyle(_displayStyleIndex);
        break;
    case GameEvent::DisplayTargetIndicators:
        _quickUpdateSwitch = !_quickUpdateSwitch;
        if (cockpitSharedData) cockpitSharedData->setQuickUpdateSwitch(_quickUpdateSwitch);
        click();
        break;
    case GameEvent::NightVision:
        // A cockpit without avionics, or with malfunction 19, ignores the key without a click or a
        // notification.
        if (_malfunctions.isSet(19) || !_avionics) break;
        _viewportsOption = !_viewportsOption;
        passViewportsOption();
        click();
        notify(id, first, second);
        break;
    case GameEvent::SelectAgWeapon: weaponStepCommand(false); break;
    case GameEvent::SelectAaWeapon: weaponStepCommand(true); break;
    case GameEvent::FireSelectedWeapon: triggerCommand(); break;
    case GameEvent::FireSelectedWeaponRelease: {
        // The release sequence is ended whatever weapon is selected; the input device's gun effect
        // is stopped just for type 565, the gun.
        getSms()->endRelease();
        // Cockpits 9, 11 and 13 use the Defa gun effects of the input device, all others the
        // Vulcan ones. Start and stop must choose by the same test, or the wrong effect would be
        // left running.
        const bool defa = _cockpitIndex == 9 || _cockpitIndex == 11 || _cockpitIndex == 13;
        if (getSms()->selectedWeaponType() == 565 && playerInputDevice())
            defa ? playerInputDevice()->StopDefaGun() : playerInputDevice()->StopVulcanGun();
        break;
    }
    case GameEvent::FireGun: {
        // With the gear down light on, the gun stays blocked unless _safetyFlag is set.
        if (_lights.isOn(kGearDownLight) && !_safetyFlag) break;
        // The effect follows the gun's own answer: if it does not start, the stop call is made,
        // which also ends an effect left from an earlier burst.
        const bool started = getSms()->startGun(nullptr, 0) != 0;
        const bool defa = _cockpitIndex == 9 || _cockpitIndex == 11 || _cockpitIndex == 13;
        if (playerInputDevice()) {
            if (started) defa ? playerInputDevice()->StartDefaGun() : playerInputDevice()->StartVulcanGun();
            else defa ? playerInputDevice()->StopDefaGun() : playerInputDevice()->StopVulcanGun();
        }
        break;
    }
    case GameEvent::FireGunRelease: {
        // Unlike the start, the stop has no gear condition, so lowering the gear while the trigger
        // is held cannot keep the gun from being stopped.
        getSms()->stopGun(true);
        const bool defa = _cockpitIndex == 9 || _cockpitIndex == 11 || _cockpitIndex == 13;
        if (playerInputDevice()) defa ? playerInputDevice()->StopDefaGun() : playerInputDevice()->StopVulcanGun();
        break;
    }
    case GameEvent::DeployChaff:
    case GameEvent::DeployFlare:
        // Chaff and flares are blocked while the gear down light is on and by malfunction 33,
        // which also blocks the weapon trigger.
        if (_lights.isOn(kGearDownLight) || _malfunctions.isSet(33)) break;
        notify(id, first, second);
        // The two countermeasures differ here only in the store type asked for: 540 for chaff, 550
        // for flares.
        getSms()->releaseStores(id == GameEvent::DeployChaff ? 540 : 550, nullptr, 0);
        break;
    case GameEvent::EcmJammer: ecmCommand(id, first, second, relayed); break;
    case GameEvent::JettisonStores: {
        // Nothing is let go while the gear down light is on, and the listeners are not told of the
        // attempt.
        if (_lights.isOn(kGearDownLight)) break;
        Sms* sms = getSms();
        // The tanks go first; the next press lets the bombs go.
        if (!sms->fuelTanksGone())
            sms->jettisonFuelTanks();
        else if (!sms->bombsJettisoned())
            sms->jettisonBombs();
        notify(id, first, second);
        break;
    }
    case GameEvent::NavMasterMode: navigationPageCommand(first); break;
    case GameEvent::CockpitCommand79:
        // setRipple takes quantity and interval together, so the value that is not being changed
        // is read and handed back. A nonzero word steps the quantity up by one, zero steps it
        // down.
        getSms()->setRipple(getSms()->rippleQuantity() + (first ? 1 : -1), getSms()->rippleIntervalMs());
        click();
        break;
    case GameEvent::CockpitCommand80:
        // The interval moves in steps of 10 ms, for example from 50 to 60 with a nonzero word and
        // to 40 with zero.
        getSms()->setRipple(getSms()->rippleQuantity(), getSms()->rippleIntervalMs() + (first ? 10 : -10));
        click();
        break;
    case GameEvent::IncreaseRadarRange:
    case GameEvent::DecreaseRadarRange:
    case GameEvent::CockpitCommand40:
    case GameEvent::ToggleRadarMode:
    case GameEvent::CockpitCommand42:
    case GameEvent::NextRadarTarget:
    case GameEvent::PreviousRadarTarget:
    case GameEvent::CockpitCommand45:
    case GameEvent::LockedTargetLost:
    case GameEvent::CockpitCommand47:
    case GameEvent::RadarOn:
    case GameEvent::RadarStandby:
    case GameEvent::RadarBoresight:
    case GameEvent::RadarBoresightRelease:
    case GameEvent::CockpitCommand52:
    case GameEvent::CockpitCommand53:
    case GameEvent::DeselectRadarTarget:
    case GameEvent::CockpitCommand55: radarCommand(id, words.word0, words.word1); break;
    case GameEvent::NextHarmTarget:
        // On the anti-radar page the seeker steps through its emitters; on the TV and laser
        // pages the designation steps through the objects it lists.
        if (_currentPage == 8) {
            // With fewer than two contacts there is no other emitter to step to, so the seeker is
            // left alone.
            if (_emitterSeeker.contactCount() >= 2) _emitterSeeker.stepTarget(true);
        } else if ((isPageShown(5) || isPageShown(6)) && activeDesignation()) {
            activeDesignation()->nextTarget();
            click();
        }
        break;
    case GameEvent::CockpitCommand57:
        _emitterSeeker.stepTarget(false);
        click();
        break;
    case GameEvent::CockpitCommand60:
        _emitterSeeker.designate(uint32_t(words.word0));
        click();
        break;
    case GameEvent::CockpitCommand81:
        // Stations outside 0..13 are ignored.
        if (first < 0 || first >= StoresList::kStations) break;
        // The follow-up runs only when the station could be selected. The weapon kind has to be
        // updated before selectPages, so that the pages are chosen with the new kind.
        if (getSms()->storesList().selectStation(int(first))) {
            // Whether the station's class is 2 matters only for weapon type 565, where it decides
            // between weapon kinds 3 and 2.
            updateWeaponKind(MWeapon::stationClass(getSms()->storesList().getCurrentStation()) == 2);
            selectPages();
            notify(id, first, second);
            click();
            getSms()->finish();
        }
        break;
    case GameEvent::CockpitCommand37:
        laserDesignation().toggleLaser();
        // The flag is read back from the designation after the toggle, so it shows what the laser
        // switch really holds. laserSwitchCommand works the other way round and flips the flag
        // first.
        _laserFlag = laserDesignation().laserSwitch() ? 1 : 0;
        click();
        break;
    case GameEvent::PadlockNearestObject: {
        // The padlock view holds the object under the boresight.
        const DesignationObject* d = activeDesignation();
        // Without an active designation the television designation is asked instead, so the
        // padlock also works on pages that designate nothing.
        if (!d) d = &tvDesignation();
        CEntity* e = d->designateUnderBoresight();
        // Finding no object leaves the camera as it is, though the listeners are still notified.
        if (e && theCameraManager) theCameraManager->switchCamera(2, CameraTargets(_entity, e), cockpitNow(), 0, 0, true);
        notify(id, first, second);
        break;
    }
    case GameEvent::CockpitCommand112: {
        // The cast is unchecked: page 3 must be an AirGunPage in every cockpit that accepts this
        // command.
        auto* gun = static_cast<AirGunPage*>(page(3));
        gun->setBulletStream(!gun->bulletStream());
        if (cockpitSharedData) cockpitSharedData->setBulletStream(gun->bulletStream() ? 1 : 0);
        click();
        break;
    }
    case GameEvent::RefuelingMode: refuelToggle(first); break;
    case GameEvent::FullScreenWeaponMfd: slewToggle(); break;
    case GameEvent::Laser: laserSwitchCommand(); break;
    case GameEvent::CockpitCommand62: click(); break;
    // The raw word goes through, as weaponViewCommand compares it with a pointer.
    case GameEvent::WeaponCreated: weaponViewCommand(words.word0); break;
    case GameEvent::CockpitCommand154: sensorSlew(first, second); break;
    default: break;
    }
}

void MCockpit::refuelToggle(int kind) {
    // The parameter is also the weapon kind (0..6; others leave the pages as they are). The
    // pages are chosen first: entering the navigation page clears its cue, which would
    // otherwise never show.
    if (kind >= 0 && kind <= 6) {
        // The outgoing kind is kept because weaponStepCommand looks at it later. Every place that
        // changes _weaponKind in these commands saves it first.
        _previousWeaponKind = _weaponKind;
        _weaponKind = kind;
        selectPages();
    }
    auto* nav = static_cast<NavigationPage*>(page(0));
    // The stage alone decides between asking for fuel and breaking off: stage 0 requests, any
    // other stage stops. The kind passed in has no say in that.
    if (refuelStage() == 0) {
        nav->setRefuelCue(true);
        requestRefueling();
    } else {
        nav->setRefuelCue(false);
        stopRefueling();
    }
}

// --- Flight controls --------------------------------------------------------------------------

void MCockpit::autopilotOff() {
    // The light and the mode are cleared together, since other handlers test the light to learn
    // whether the autopilot is flying and autopilotCycle tests the mode. The autopilot command is
    // sent before the pilot's controls, so the pilot's inputs are the last the flight model
    // receives.
    _lights.turnOff(kAutopilotLight);
    _autopilotMode = 0;
    MotionInput in;
    in.type = MotionInput::AutopilotCommand;
    send(in);
    returnControlsToPilot();
}

void MCockpit::returnControlsToPilot() {
    // The autopilot's last stick and throttle stay on the flight model until something else is
    // sent, and the pilot's controls only speak when they move (the throttle lever is not even
    // heard under NAV): the pilot's own stick and lever are sent now, or a centred stick would
    // leave the jet on the autopilot's last command (a climb, say) and it would pitch up by itself.
    PlayerInputDevice* device = playerInputDevice();
    if (device && !device->isStickOnKeyboard()) {
        // The device axes are in hundredths, elevator first. The aileron axis is negated here,
        // whereas stickCommand scales its x without a change of sign, so the two readings are not
        // interchangeable.
        MotionInput stick = MotionInput::joystick(float(device->getElevatorAxis()) * 0.01f,
                                                  float(device->getAileronAxis()) * -0.01f);
        send(stick);
    } else if (!_slewFlag) {
        // With no device, or with the stick on the keyboard, there is no lever position to read;
        // the keyboard ramps are published at once instead. During a sensor slew they are left
        // out.
        publishRamps(cockpitNow());
    }
    // An axis of -1 means that no throttle lever is in use. Malfunctions 2 and 3 hold the throttle
    // back here just as they do in throttleCommand.
    if (device && device->getThrottleAxis() != -1 && !_malfunctions.isSet(2) && !_malfunctions.isSet(3)) {
        MotionInput lever = MotionInput::throttle(float(device->getThrottleAxis()) * 0.01f);
        send(lever);
    }
}

// Sorts a stick movement into one of three uses: slewing a sensor, setting the target of a
// keyboard ramp, or a direct joystick input. Along the way a firm movement can take the autopilot
// off.
void MCockpit::stickCommand(int x, int y) {
    // Left or right Control held (the input object's modifier bits).
    const bool control = playerInputDevice() && (playerInputDevice()->modifierState() & 0x11) != 0;
    // Page 5 or 6 with Control: the sensor slew, which needs a designation object.
    if (control && (isPageShown(6) || isPageShown(5))) {
        GameEventPayload slew;
        slew.word0 = x, slew.word1 = y;
        // The slew goes back through handleCommand as an unrelayed command, so it passes the
        // control gate again and is dropped for an aircraft the player does not control. The local
        // payload is copied there, so it need not outlive the call.
        handleCommand(GameEvent::CockpitCommand154, &slew, 0);
        return;
    }
    if (_lights.isOn(kAutopilotLight) && !_slewFlag) {
        // Under the autopilot a movement within 50 on both axes is swallowed, which keeps a
        // restless stick from disengaging it. x = 51 with y = 0 is enough to disengage, and that
        // same movement then goes on to fly the aircraft.
        if (std::abs(x) <= 50 && std::abs(y) <= 50) return;
        autopilotOff();
    }
    const bool joystick = playerInputDevice() && !playerInputDevice()->isStickOnKeyboard();
    // On the keyboard nothing is sent here: the ramps only get a new target, and publishRamps
    // delivers the values as they move. A missing input device counts as a keyboard.
    if (!_slewFlag && !joystick) {
        const double now = cockpitNow();
        _ramps[0].aimAt(float(x), now);
        _ramps[1].aimAt(float(y), now);
        return;
    }
    if (_slewFlag && control) return;  // slews the TV camera
    // A keyboard ramp still running would overwrite the stick every frame, and the stick speaks
    // only when it moves.
    for (StickRamp& r : _ramps) r = StickRamp{};
    // The joystick input takes the pitch first, so y comes before x. Full travel of 100 becomes
    // 1.0.
    MotionInput in = MotionInput::joystick(float(y) * 0.01f, float(x) * 0.01f);
    send(in);
}

// Ids 5 and 6 step the throttle up and down; the other ids set it from the value in hundredths, so
// 80 becomes 0.8. In autopilot mode 2 the throttle is left to the autopilot and the command is
// dropped.
void MCockpit::throttleCommand(int id, int value) {
    if (_malfunctions.isSet(2) || _malfunctions.isSet(3)) {
        // With malfunction 2 or 3 set, the step keys and any lever value above 5 do nothing. A
        // lever brought back to 5 or less sends state 27 and clears both malfunctions, after which
        // the same command goes on as a normal throttle input.
        if (id == 5 || id == 6 || value > 5) return;
        sendState(27, 1);
        _malfunctions.clear(2);
        _malfunctions.clear(3);
    }
    // A throttle of -1 means no throttle axis in use.
    if (_autopilotMode == 2 || ((id == 4 || id == 9) && value == -1)) return;
    MotionInput in;
    if (id == 5)
        in.type = MotionInput::ThrottleUp;
    else if (id == 6)
        in.type = MotionInput::ThrottleDown;
    else
        in = MotionInput::throttle(float(value) * 0.01f);
    send(in);
}

// In the player's cockpit the command is a toggle and the value is ignored; elsewhere the value
// names the wanted position. The result goes to the flight model and the listeners either way, and
// to the network only from the player's cockpit.
void MCockpit::flapsCommand(int value, int relayed) {
    if (_malfunctions.isSet(4)) return;
    // The state is taken once, before any switching, because both the choice of direction and the
    // new value are worked out from where the flaps were.
    const int32_t before = _switches.state(kFlapsSwitch);
    const int present = before == SwitchStates::On ? 1 : 0;
    // A relayed command for the position already held is dropped before it can be sent on again.
    if (relayed && value == present) return;
    int newValue;
    if (isPlayerCockpit()) {
        if (before == SwitchStates::On) {
            _switches.switchOff(kFlapsSwitch, kFlapsTime);
            playCockpitSound(SoundId(27, 0, 0));
        } else if (before == SwitchStates::Off) {
            _switches.switchOn(kFlapsSwitch, kFlapsTime);
            playCockpitSound(SoundId(27, 0, 0));
        }
        // Derived from the old state, since the switch itself is still travelling: flaps that were
        // On give 0, flaps that were Off give 1.
        newValue = before == SwitchStates::On ? 0 : 1;
    } else {
        // Other cockpits move the switch in no time and without a sound, and only if the wanted
        // position differs.
        if (value != present) {
            if (value)
                _switches.switchOn(kFlapsSwitch, 0.0);
            else
                _switches.switchOff(kFlapsSwitch, 0.0);
        }
        newValue = value != 0 ? 1 : 0;
    }
    sendState(MotionInput::Flaps, newValue);
    if (isPlayerCockpit()) relay(12, newValue, 0, relayed);
    notify(12, newValue, 0);
}

// The speed brake light doubles as the record of whether the brakes are out. The player's command
// toggles it; in other cockpits the value sets it, and a value that agrees with the light changes
// nothing.
void MCockpit::speedBrakeCommand(int value, int relayed) {
    if (_malfunctions.isSet(8)) return;
    if (isPlayerCockpit()) {
        if (_lights.isOn(kSpeedBrakeLight)) {
            _lights.turnOff(kSpeedBrakeLight);
        } else {
            _lights.turnOn(kSpeedBrakeLight);
            // The brakes coming out shake the pilot's view.
            if (theCameraManager) theCameraManager->getCockpitCamera().startJolt(cockpitNow());
        }
    } else if ((value != 0) != (_lights.isOn(kSpeedBrakeLight) != 0)) {
        if (value)
            _lights.turnOn(kSpeedBrakeLight);
        else
            _lights.turnOff(kSpeedBrakeLight);
    }
    // The light is read again after both branches, so the flight model, the network and the
    // listeners are all given the position that was actually reached.
    const int on = _lights.isOn(kSpeedBrakeLight);
    sendState(MotionInput::SpeedBrakes, on);
    playCockpitSound(SoundId(29, 0, 0));
    if (isPlayerCockpit()) relay(17, on, 0, relayed);
    notify(17, on, 0);
    if (on && !onGround()) {
        // A voice handle of 0 means that the sound is not running; without this test a repeated
        // command would start a second one and lose the first handle. Retracting the brakes, or
        // being on the ground, stops it.
        if (_voiceHandles[kSpeedBrakeVoice] == 0) keepVoice(kSpeedBrakeVoice, SoundId(30, 0, 0));
    } else {
        stopVoiceRole(kSpeedBrakeVoice);
    }
}

// Steps the autopilot through its modes and sends the outcome. Outside refuelling the round is 0,
// 1, 2 and back to 0; with refuelling active it switches between 0 and 3.
void MCockpit::autopilotCycle(int relayed) {
    // On the ground the mode is first forced to 2, the last of the round, so that the step below
    // lands on 0. An ordinary press before take-off therefore leaves the autopilot off.
    if (onGround()) _autopilotMode = 2;
    if (refuelingActive()) {
        // A relayed command during refuelling always enters mode 3, even if the mode was not 0. An
        // unrelayed one toggles.
        if (_autopilotMode == 0 || relayed) {
            _autopilotMode = 3;
            _lights.turnOn(kAutopilotLight);
        } else {
            _autopilotMode = 0;
            _lights.turnOff(kAutopilotLight);
        }
    } else {
        switch (_autopilotMode) {
        case 0:
            _autopilotMode = 1;
            _lights.turnOn(kAutopilotLight);
            break;
        // Going from 1 to 2 leaves the light alone, as it has been on since mode 1 was entered.
        case 1: _autopilotMode = 2; break;
        default:
            _autopilotMode = 0;
            _lights.turnOff(kAutopilotLight);
            break;
        }
    }
    MotionInput in;
    in.type = MotionInput::AutopilotCommand;
    in.state = _autopilotMode;
    // The waypoint goes along whatever the mode is, so the flight model has the current one when
    // it needs it.
    in.index = _navigation.currentWaypointIndex();
    // The refuelling formation flies on the tanker the receiver's component chose.
    if (_autopilotMode == 3)
        if (auto* receiver = dynamic_cast<AircraftRefuelingComponent*>(refueling())) in.target = receiver->tanker();
    send(in);
    // Only an unrelayed switch-off hands the stick and throttle back, since a relayed one did not
    // come from this machine's pilot.
    if (_autopilotMode == 0 && !relayed) returnControlsToPilot();
    click();
}

// --- Landing gear -----------------------------------------------------------------------------

int MCockpit::moveGearLeg(int gearDown, int leg, int relayed) {
    // Legs are numbered from 1 and switches from 0, so legs 1, 2 and 3 use switches 0, 1 and 2. A
    // switch that is On stands for a leg that is down. The gearDown argument is the position
    // before the move: nonzero means that the leg is to come up. The result is 1 if the leg was
    // set moving and 0 if not.
    const int sw = leg - 1;
    if (sw < 0 || sw > 2) return 0;
    // Malfunction 10 jams every leg, for relayed commands as well.
    if (_malfunctions.isSet(10)) return 0;
    if (relayed) {
        // A relayed change is put in place at once, without travel time and without the speed or
        // position checks, because it was decided elsewhere.
        _switches.setState(sw, gearDown ? SwitchStates::Off : SwitchStates::On);
        return 1;
    }
    // Turns the speed in parameter 5 into knots; the 300 knot limit is reached at about 154.4 in
    // the parameter's own unit.
    const float knots = parameter(5) * 1.9427955f;
    if (gearDown) {
        // A leg that is still travelling is neither On nor Off, so it cannot be reversed before it
        // has arrived.
        if (_switches.state(sw) != SwitchStates::On) return 0;
        _switches.switchOff(sw, 2.0);
        return 1;
    }
    // The speed limit applies only to lowering. A parameter of 160 gives about 311 knots, and the
    // leg stays up.
    if (knots > 300.0f || _switches.state(sw) != SwitchStates::Off) return 0;
    _switches.switchOn(sw, 2.0);
    return 1;
}

// Moves the gear the other way from where it is. The value matters only for a relayed command,
// where it names the wanted position and is compared with the present one. The gear down light is
// the record of that position.
void MCockpit::gearCommand(int value, int relayed) {
    // Read once and used to the end, because the light changes halfway through while the later
    // steps still depend on the old position.
    const int g = _lights.isOn(kGearDownLight);
    if (!relayed) {
        if (!isNetworkGame() || locallyOwned()) {
            // The gear does not move while the stores system is busy with a release, and it cannot
            // be raised on the ground. These checks are left out for an aircraft in a network game
            // that is owned elsewhere.
            if (getSms()->isBusy()) return;
            if (g && onGround()) return;
        }
    } else if (g == (value != 0 ? 1 : 0)) {
        return;
    }
    int moved = 0;
    for (int leg = 1; leg <= 3; ++leg) moved += moveGearLeg(g, leg, relayed);
    // If no leg moved there is nothing to report. The exception is an unrelayed command for an
    // aircraft that another machine owns: it goes on so that the relay below can carry it.
    if (moved == 0 && !(!relayed && isNetworkGame() && !locallyOwned())) return;
    const int newState = g ? 0 : 1;
    relay(14, newState, 0, relayed);
    const double now = cockpitNow();
    // The events below run later, so they carry the entity's id and not a pointer to it. Without
    // an entity or descriptor they get the null id.
    const EntityId id = _entity && _entity->descriptor() ? _entity->descriptor()->id : nullEntityId;
    if (g) {
        _lights.turnOff(kGearDownLight);
        // While refuelling is active the transit light is left on when the gear comes up.
        if (!refuelingActive()) _lights.turnOff(kGearTransitLight);
        sendState(31, 1);
        scheduleCockpitEvent(new GearEvent(id, false, GearEvent::kFirstPhase), now + 0.2, 0.0);
    } else {
        _lights.turnOn(kGearDownLight);
        _lights.turnOn(kGearTransitLight);
        sendState(30, 1);
        sendState(31, 1);
        // The gear event follows after 0.2 and the landing request one second later. A command
        // given at 10.0 schedules them for 10.2 and 11.2.
        scheduleCockpitEvent(new GearEvent(id, true, GearEvent::kFirstPhase), now + 0.2, 0.0);
        scheduleCockpitEvent(new RequestLandingEvent, now + 0.2 + 1.0, 0.0);
    }
    // A relayed gear change makes no sound here.
    if (!relayed) playCockpitSound(SoundId(32, 0, 0));
    // A smart view shows the gear moving.
    if (theCameraManager) theCameraManager->notifySmartView(CameraTargets(_entity), 7);
    notify(14, newState, 0);
}

// --- Views and pages --------------------------------------------------------------------------

void MCockpit::viewSwitch(int id) {
    // Command 35 also drops the designated object; command 114 keeps it.
    if (id == 35) _designated = nullEntityId;
    // Without shared display data or a camera manager the defaults stand for a clear flag and
    // camera 6.
    const int flag = cockpitSharedData ? cockpitSharedData->cockpitViewFlag() : 0;
    const int current = theCameraManager ? theCameraManager->getCameraType(0) : 6;
    int chosen;
    bool flagKept = false;
    if (_slewFlag) {
        // The first press during a slew only ends it and returns to camera 6, whichever of the two
        // commands it was.
        _slewFlag = 0;
        chosen = 6;
    } else if (current == 6) {
        if (id == 35) {
            // From camera 6, command 35 goes out to camera 11 unless the flag is set. In that case
            // it stays on 6, and clearing the flag below is its whole effect.
            chosen = flag ? 6 : 11;
        } else if (flag && !(theCameraManager && theCameraManager->getCockpitCamera().headPanned())) {
            // Command 114 takes two presses to leave camera 6. The first finds the flag clear,
            // stays on 6 and sets it; the second finds it set and goes to 11, provided the pilot's
            // head is not panned. The flag is then kept, and the next press returns to 6.
            chosen = 11;
            flagKept = true;
        } else {
            chosen = 6;
        }
    } else if (current == 11) {
        chosen = 6;
    } else {
        // From any other camera the command goes back to 11 if that was the view before, and
        // otherwise to 6.
        chosen = theCameraManager && theCameraManager->previousCameraType(0) == 11 ? 11 : 6;
    }
    if (!flagKept && cockpitSharedData) cockpitSharedData->setCockpitViewFlag(id == 114 ? 1 : 0);
    if (theCameraManager) theCameraManager->switchCamera(chosen, _entity, cockpitNow(), 0, 0, true);
    _cockpitViewWord = id == 114 ? 1 : 0;
}

void MCockpit::updateWeaponKind(bool gunVariant) {
    // Saved before the switch and on every call, so a second call for the same weapon makes the
    // previous kind equal to the current one. A weapon type that is not listed leaves _weaponKind
    // unchanged.
    _previousWeaponKind = _weaponKind;
    switch (getSms()->selectedWeaponType()) {
    case 500: case 510: case 520: case 560: case 655: _weaponKind = 1; break;
    // Type 565 is the one weapon with two kinds, 3 and 2; the caller decides which, since the type
    // alone does not tell.
    case 565: _weaponKind = gunVariant ? 3 : 2; break;
    case 570: case 580: case 590: case 600: case 610: _weaponKind = 4; break;
    case 635: case 640: _weaponKind = 6; break;
    case 650: _weaponKind = 5; break;
    default: break;
    }
}

void MCockpit::weaponStepCommand(bool airToAir) {
    Sms* sms = getSms();
    const int32_t c = sms->selectedWeaponType();
    const bool aaMissile = c == 570 || c == 580 || c == 600 || c == 610;
    if (airToAir) {
        // Coming from kind 0 with an air-to-air missile already selected, the first press only
        // brings that weapon up: type 580 stays selected and the kind becomes 4. Stepping on
        // begins with the next press.
        if (!(_weaponKind == 0 && aaMissile)) sms->selectNextAirToAir();
    } else {
        const bool gunAsAa = c == 565 && _previousWeaponKind != 3;
        if (!(_weaponKind == 0 && !aaMissile && c != 660 && !gunAsAa)) sms->selectNextAirToGround();
    }
    // The direction of the step doubles as the gun variant: the gun becomes kind 3 after an
    // air-to-air step and kind 2 after an air-to-ground one.
    updateWeaponKind(airToAir);
    // Without a weapon there is no page to bring up.
    if (sms->selectedWeaponType() != 0) selectPages();
    // The listeners hear the step as a station selection, the same command that choosing a station
    // by its number sends.
    if (sms->storesList().currentStation()) notify(GameEvent::CockpitCommand81, sms->storesList().selected(), 0);
    click();
}

void MCockpit::triggerCommand() {
    // The trigger works only with a current page from 1 to 8, so page 0 fires nothing.
    if (_currentPage < 1 || _currentPage > 8) return;
    Sms* sms = getSms();
    const int32_t c = sms->selectedWeaponType();
    // With the gear down light on, only the gun can fire, and only with _safetyFlag set.
    if (_lights.isOn(kGearDownLight) && !(_safetyFlag && c == 565)) return;
    const int cls = WeaponSubtype::weaponClass(c);
    // Malfunction 33 blocks every weapon, 25 those of class 2 and 24 those of class 3.
    if (_malfunctions.isSet(33) || (cls == 2 && _malfunctions.isSet(25)) || (cls == 3 && _malfunctions.isSet(24))) return;
    // The store that goes: the selected station's weapon before the release moves it on.
    CEntity* weapon = sms->storesList().getSelectedStation();
    const int released = sms->requestRelease(nullptr, 0, true);
    const bool defa = _cockpitIndex == 9 || _cockpitIndex == 11 || _cockpitIndex == 13;
    if (c == 565) {
        if (playerInputDevice()) {
            if (released) defa ? playerInputDevice()->StartDefaGun() : playerInputDevice()->StartVulcanGun();
            else defa ? playerInputDevice()->StopDefaGun() : playerInputDevice()->StopVulcanGun();
        }
        // The gun stops here because no store leaves the aircraft: there is nothing for a
        // designation object to hold or a camera to follow.
        return;
    }
    if (!released || !weapon) return;
    // A television-guided weapon stays with the designation object that steers it, and the
    // television camera rides it: the missile's from its own nose, the glide bomb's locked on
    // the point it was designated at.
    DesignationObject* d = activeDesignation();
    if (c == 635) {
        if (d) d->setHeldWeapon(weapon);
        assignCameraTarget(weapon, nullptr, nullptr, false);
    } else if (c == 640 && d) {
        // The record is copied before the weapon and camera are reassigned, so the bomb is aimed
        // at the point as it stood at release.
        const DesignationObject::Record spot = d->designationRecord();
        CEntity* on = spot.entity.isNull() ? nullptr : EntityRegistry::findById(spot.entity);
        assignCameraTarget(weapon, &spot.pose.position, on, false);
        d->setHeldWeapon(weapon);
        // The lock is set after assignCameraTarget, once the camera has been started on the bomb.
        if (theCameraManager) theCameraManager->getTVCamera().setPointLock(true);
    }
    // A smart view follows the weapon away from the aircraft.
    if (theCameraManager) theCameraManager->notifySmartView(CameraTargets(_entity, weapon), 8);
}

// The ECM light is the on/off state. If activateEcm refuses, the light stays off, but the command
// is still relayed with its original words.
void MCockpit::ecmCommand(int id, int first, int second, int relayed) {
    if (_malfunctions.isSet(1)) return;
    Sms* sms = getSms();
    if (_lights.isOn(kEcmLight)) {
        _lights.turnOff(kEcmLight);
        sms->switchEcmOff();
        damageText("ECMoff", 1);
    } else if (sms->activateEcm()) {
        _lights.turnOn(kEcmLight);
        damageText("ECMon", 1);
    }
    relay(id, first, second, relayed);
    click();
}

void MCockpit::slewToggle() {
    if (_slewFlag) {
        // Switching off needs no conditions, so the slew can be ended from any page.
        _slewFlag = 0;
        return;
    }
    DesignationObject* d = activeDesignation();
    // Page 5 allows a slew only with something to steer: a designation whose status is not 0, or
    // guidance index 2. Pages 3 and 6 allow it without that test.
    const bool tv = isPageShown(5) && ((d && d->designationStatus() != 0) || _guidanceIndex == 2);
    if (tv || isPageShown(3) || isPageShown(6)) _slewFlag = 1;
}

// Moves the camera of whatever carries the sensor, then aims it again at the spot it now looks at.
// Without an active designation or a carrier nothing happens.
void MCockpit::sensorSlew(int x, int y) {
    DesignationObject* d = activeDesignation();
    if (!d) return;
    CEntity* carrier = nullptr;
    CEntity* weapon = nullptr;
    if (_guidanceIndex == 2) {
        // With guidance index 2 the carrier is the targeting pod and weapon stays null; otherwise
        // it is the weapon held by designation 1.
        carrier = getSms()->getTargetingPod();
    } else {
        DesignationObject* tv = designation(1);
        weapon = tv ? tv->heldWeapon() : nullptr;
        // A TV missile once launched flies by its own camera.
        MWeapon* w = weapon ? weapon->asWeapon() : nullptr;
        if (w && w->inFlight() && w->subtype() == 635) return;
        carrier = weapon;
    }
    if (!carrier) return;
    // The camera is given y before x, and it moves before the deflection is judged, so even a full
    // deflection slews it.
    if (theCameraManager) theCameraManager->setSlew(cockpitNow(), y, x, 10);
    // A full deflection only lets the designation go; the camera slews freely.
    if (std::abs(x) > 9 || std::abs(y) > 9) {
        d->clearDesignation();
        return;
    }
    const Vec3 spot = boresightLaserSpot();
    bool lock = false;
    MWeapon* w = weapon ? weapon->asWeapon() : nullptr;
    // A weapon already in flight under guidance index 1 gets the new spot as its aim point, and
    // the camera stays locked on it. In all other cases the lock is kept only if the designation
    // was being held.
    if (_guidanceIndex == 1 && w && w->inFlight()) {
        if (auto* guided = dynamic_cast<GuidedWeapon*>(w)) guided->setAimPoint(spot.x, spot.y, spot.z);
        lock = true;
    } else {
        lock = d->designationHeld();
    }
    // This must come after designationHeld() has been read, since clearing first would lose the
    // answer that decides the lock.
    d->clearDesignation();
    assignCameraTarget(carrier, &spot, nullptr, false);
    if (theCameraManager) theCameraManager->getTVCamera().setPointLock(lock);
}

void MCockpit::weaponViewCommand(intptr_t word) {
    DesignationObject* d = activeDesignation();
    CEntity* held = d ? d->heldWeapon() : nullptr;
    // The word names the weapon only by identity: it is never followed unless it is the held one.
    if (!held || reinterpret_cast<intptr_t>(held) != word) return;
    const double now = cockpitNow();
    if (_slewFlag) {
        _slewFlag = 0;
        if (theCameraManager) {
            theCameraManager->switchCamera(12, held, now, 0, 0, true);
            // The view of the weapon lasts 6 seconds; the scheduled event then chooses the last
            // cockpit view again.
            scheduleCockpitEvent(new ChooseCameraEvent(theCameraManager->getLastCockpitViewType(), _entity, held), now + 6.0,
                                 0.0);
        }
        // The local player's aircraft, whose cockpit the view leaves; its model stays as its
        // damage has it.
        if (playerEntity && playerEntity->visualSettings()) playerEntity->visualSettings()->setVisibleFlag(1);
    }
    // A TV bomb flies by the camera it carries: the camera starts again on it, unlocked.
    if (getSms()->selectedWeaponType() == 640 && theCameraManager) {
        TVCamera& tv = theCameraManager->getTVCamera();
        // The lock is released and the camera restarted before the new assignment, so the bomb's
        // view does not begin on the old point.
        tv.setPointLock(false);
        tv.restart();
        assignCameraTarget(held, nullptr, nullptr, false);
    }
}

void MCockpit::laserSwitchCommand() {
    if (!_targetingPod) return;
    // The flag is flipped first, so the branches below test the new state: clear means that the
    // laser has just been switched off.
    _laserFlag = _laserFlag ? 0 : 1;
    TVCamera* tv = theCameraManager ? &theCameraManager->getTVCamera() : nullptr;
    if (!_laserFlag) {
        // Only the pod's camera is unlocked; under another guidance index the television camera
        // may be following a weapon.
        if (_guidanceIndex == 2 && tv) tv->setPointLock(false);
        laserDesignation().setLaserMode(1);
    } else {
        if (_guidanceIndex == 2) {
            if (tv) tv->setPointLock(true);
            // With a locked target and the option switched on, the laser follows the radar's lock.
            // Otherwise the pod is aimed at the spot now under the boresight.
            if (getLockedTarget() != nullEntityId &&
                GameplayOptions::instance().isOn(GameplayOptions::DesignationFollowsRadarLock)) {
                laserDesignation().setDesignating(true);
            } else {
                const Vec3 spot = boresightLaserSpot();
                assignCameraTarget(getSms()->getTargetingPod(), &spot, nullptr, false);
            }
        }
        laserDesignation().setLaserMode(0);
    }
    // Sent for both directions with zero words, so the notification says that the switch was used
    // and not which way it went.
    notify(GameEvent::Laser, 0, 0);
}

// Tells whether the radar's locked target can be handed to the current designation. It needs a
// guidance index other than 0, a suitable weapon or the pod, a radar that is not in its air master
// mode, and a locked entity. Callers must set _guidanceIndex first.
bool MCockpit::canDesignateLock() {
    if (_guidanceIndex == 0) return false;
    Sms* sms = getSms();
    if (sms->storesList().getSelectedStation()) {
        const int32_t c = sms->selectedWeaponType();
        if (c == 635 || c == 640) {
            // The weapon the television guides must still be on its station.
            const DesignationObject* d = activeDesignation();
            CEntity* held = d ? d->heldWeapon() : nullptr;
            const MWeapon* w = held ? held->asWeapon() : nullptr;
            // Having no held weapon, or one whose state is 1, rules the designation out.
            if (!held || (w && w->state() == 1)) return false;
        }
        // Without guidance index 2 only types 635, 640 and 650 qualify. Type 565 is refused under
        // index 1 but passes under index 2.
        if (c != 635 && c != 640 && c != 650 && _guidanceIndex != 2) return false;
    } else if (_guidanceIndex != 2) {
        return false;
    }
    return !_radar.airMaster() && lockedTargetEntity() != nullptr;
}

// Points the television camera. The spot and the subject are independent: a spot without a subject
// re-aims the running camera, and a subject without a spot starts the camera on it with no aim
// given. Unless forced, it does nothing without an active designation.
void MCockpit::assignCameraTarget(CEntity* subject, const Vec3* spot, CEntity* spotEntity, bool force) {
    if (!activeDesignation() && !force) return;
    Pose aim;
    if (spot) {
        aim.position = *spot;
        // For a spot on an entity with a motion, the entity's present position replaces the given
        // point, which may be out of date if the entity has moved.
        if (spotEntity && spotEntity->motion()) aim.position = spotEntity->motion()->getPosition(SimTime(cockpitNow()));
        // Stored before the camera manager is checked, so the target is remembered even when there
        // is no camera.
        _cameraTarget = aim.position;
    }
    if (!theCameraManager) return;
    if (spot) {
        // Called with null as well, so that a bare point does not stay tied to the object tracked
        // before it.
        theCameraManager->getTVCamera().setTrackedObject(spotEntity);
        if (auto* tv = dynamic_cast<TVMode*>(theCameraManager->mode(10))) tv->designate(aim);
    }
    if (subject) {
        // A new start of the camera keeps the spot given with it.
        theCameraManager->switchCamera(10, CameraTargets(subject, _entity, spot ? &aim : nullptr), cockpitNow(), 1, 0,
                                       true);
        // The wide gimbals go with the pod, so callers that switch to the pod must set
        // _guidanceIndex to 2 before calling.
        theCameraManager->getTVCamera().setWideGimbals(_guidanceIndex == 2);
    }
}

void MCockpit::navigationPageCommand(int pageId) {
    if (pageId == 5) return;
    if (pageId == 6) {
        if (!_targetingPod) return;
        // Set first because both canDesignateLock and assignCameraTarget read it; with index 0 the
        // former would refuse outright.
        _guidanceIndex = 2;
        if (canDesignateLock()) {
            laserDesignation().setDesignating(true);
        } else {
            const Vec3 spot = boresightLaserSpot();
            // With the laser off no spot is passed, so the pod's camera starts without an aim
            // point.
            assignCameraTarget(getSms()->getTargetingPod(), _laserFlag ? &spot : nullptr, nullptr, false);
        }
    }
    // A release under way keeps its page.
    if (getSms()->isBusy()) return;
    _previousWeaponKind = _weaponKind;
    // Whatever page was asked for, the weapon kind goes to 0, the navigation setting, and
    // selectPages works from that.
    _weaponKind = 0;
    selectPages();
}

void MCockpit::masterModeCycle() {
    if (getSms()->isBusy()) return;
    // Three modes in a ring, 0, 1, 2 and back to 0. Only mode 0 resets the weapon kind.
    _masterMode = (_masterMode + 1) % 3;
    if (_masterMode == 0) {
        _previousWeaponKind = _weaponKind;
        _weaponKind = 0;
    } else {
        _previousWeaponKind = _weaponKind;
    }
    // The fixed layouts below are written after selectPages, so they have the last word on the
    // displays they set. The previous layout is not restored on leaving a mode.
    selectPages();
    click();
    auto& d = _displayAssignment;
    const int count = _description.displayCount;
    switch (_masterMode) {
    case 1:
        // Page 2 takes the first display whatever the count. Three displays show 2, 7, 3; two show
        // 2 and then 3 or 7 according to the flag; a single one shows just page 2.
        d[0] = 2;
        if (count == 3)
            d[1] = 7, d[2] = 3;
        else if (count == 2)
            d[1] = _description.secondDisplayFlag ? 3 : 7;
        break;
    case 2:
        if (count == 3)
            d = {2, 1, 3};
        else if (count == 2)
            d[0] = 2, d[1] = 1;
        else
            d[0] = 1;
        break;
    default:
        if (count == 3)
            d = {2, 0, 3};
        else if (count == 2)
            d[0] = 2, d[1] = 3;
        else
            d[0] = 3;
        break;
    }
}

// Puts a page on a display it picks itself, whereas pageOnDisplayCommand is told which. Page 5
// cannot be asked for. The caller has already limited t to 0..9.
void MCockpit::displayAssignmentCommand(int t) {
    if (t == 5) return;
    if (t == 3 && theCameraManager && theCameraManager->getCameraType(0) == 11) {
        auto& d = _displayAssignment;
        // In camera 11, page 3 is fitted in beside page 2 and the page it displaces moves to the
        // third place. From 2, 7 the result is 2, 3, 7; from 7, 2 it is 3, 2, 7. If page 3 already
        // stands in one of the first two places nothing changes.
        if (_description.displayCount == 1) {
            d[0] = 3;
        } else if (d[0] != 3 && d[1] != 3) {
            if (d[1] == 2) {
                d[2] = d[0];
                d[0] = 3;
            } else {
                d[2] = d[1];
                d[1] = 3;
            }
        }
        return;
    }
    if (isPageShown(t)) {
        // The laser page asked for again aims the pod once more.
        if (t != 6 || !_targetingPod) return;
        // Three displays: the third shows the first's page again, unless that would take the
        // laser page itself away or show it twice.
        auto& d = _displayAssignment;
        if (_description.displayCount == 3 && d[0] != 6 && d[2] != 6) d[2] = d[0];
        if (canDesignateLock()) {
            laserDesignation().setDesignating(true);
        } else {
            if (theCameraManager) theCameraManager->getTVCamera().restart();
            if (_laserFlag) {
                const Vec3 spot = boresightLaserSpot();
                // With no subject the camera is not started again on the pod; it only gets a new
                // aim point, and only while the laser is on.
                assignCameraTarget(nullptr, &spot, nullptr, false);
            }
        }
        return;
    }
    // The laser page needs a targeting pod.
    if (t == 6 && !_targetingPod) return;
    // The first display is the default. A shown page 5 is replaced where it stands; otherwise a
    // shown page 2 is spared, so with page 2 on display 0 the new page goes to display 1, and with
    // page 2 anywhere else it goes to 0.
    int display = 0;
    if (_description.displayCount > 1) {
        if (isPageShown(5)) {
            display = displaySlotOf(5);
        } else if (isPageShown(2)) {
            display = displaySlotOf(2) == 0 ? 1 : 0;
        }
    }
    _displayAssignment[size_t(display)] = t;
    if (t == 6) {
        // Remembering the page itself keeps the weapon pages from taking it back.
        _pageMemory[2] = 6;
        _guidanceIndex = 2;
        const Vec3 spot = boresightLaserSpot();
        assignCameraTarget(getSms()->getTargetingPod(), _laserFlag ? &spot : nullptr, nullptr, false);
        if (theCameraManager) theCameraManager->getTVCamera().restart();
    }
    notify(95, t, 0);
    click();
}

void MCockpit::pageOnDisplayCommand(int t, int display) {
    if (_slewFlag || t == 5) return;
    // Page 6 needs the pod and is refused while page 5 or 6 is already showing.
    if (t == 6 && (!_targetingPod || isPageShown(6) || isPageShown(5))) return;
    if (t == 6) {
        _guidanceIndex = 2;
        // This is the last condition of canDesignateLock on its own; the selected weapon is not
        // considered here.
        if (!_radar.airMaster() && lockedTargetEntity()) {
            laserDesignation().setDesignating(true);
        } else {
            const Vec3 spot = boresightLaserSpot();
            assignCameraTarget(getSms()->getTargetingPod(), _laserFlag ? &spot : nullptr, nullptr, false);
        }
        // The page about to be covered is remembered, so this has to come before the assignment
        // below overwrites it. displayAssignmentCommand stores 6 here instead.
        _pageMemory[2] = _displayAssignment[size_t(display)];
    }
    _displayAssignment[size_t(display)] = t;
    notify(96, t, display);
    click();
}

// --- Radar ------------------------------------------------------------------------------------

void MCockpit::showRadarPage() {
    // A page 2 already on view stays where it is; otherwise it takes the slot that freeDisplaySlot
    // picks.
    if (!isPageShown(2)) _displayAssignment[size_t(freeDisplaySlot())] = 2;
}

// Cases that end in break share the notification and click at the bottom. Those that return have
// made their own, or deliberately stay silent.
void MCockpit::radarCommand(int id, intptr_t first, intptr_t second) {
    switch (id) {
    case GameEvent::IncreaseRadarRange:
    case GameEvent::DecreaseRadarRange:
        _radar.stepRange(id == GameEvent::IncreaseRadarRange);
        showRadarPage();
        break;
    case GameEvent::CockpitCommand40: _radar.setMode(int(first)); break;
    case GameEvent::ToggleRadarMode:
    case GameEvent::CockpitCommand42:
        if (id == GameEvent::ToggleRadarMode)
            _radar.nextMode();
        else
            _radar.previousMode();
        showRadarPage();
        break;
    case GameEvent::NextRadarTarget:
    case GameEvent::PreviousRadarTarget: {
        _radar.stepTarget(id == GameEvent::NextRadarTarget);
        const EntityId locked = getLockedTarget();
        // If stepping leaves no lock, the target named before is kept.
        if (!locked.isNull()) _namedTarget = locked;
        targetCamera();
        // The listeners hear it as the lock of the new target.
        notify(GameEvent::CockpitCommand47, intptr_t(locked.packed()), 0);
        click();
        return;
    }
    case GameEvent::CockpitCommand45:
        _radar.modeAction();
        notify(id, first, second);
        return;
    case GameEvent::LockedTargetLost:
        _radar.refresh();
        // Losing the locked target refreshes the radar and finishes the emitter seeker, without a
        // click or a notification.
        _emitterSeeker.finish();
        return;
    case GameEvent::CockpitCommand47: {
        _radar.lockContact(uint32_t(first));
        CEntity* named = _namedTarget.isNull() ? nullptr : EntityRegistry::findById(_namedTarget);
        // The view is re-aimed only if camera 13 is already showing, so a new lock never pulls the
        // pilot out of another view.
        if ((lockedTargetEntity() || named) && theCameraManager && theCameraManager->getCameraType(0) == 13)
            theCameraManager->switchCamera(13, CameraTargets(_entity, named), cockpitNow(), 0, 0, true);
        break;
    }
    case GameEvent::RadarOn:
        // With page 2 hidden the first press only brings it up; the master mode changes once the
        // page is visible.
        if (isPageShown(2))
            _radar.toggleMasterMode();
        else
            showRadarPage();
        break;
    case GameEvent::RadarStandby:
        showRadarPage();
        _radar.standby();
        break;
    case GameEvent::RadarBoresight:
        showRadarPage();
        // Outside the air master mode the page is still brought up, but there is no boresight to
        // enter and the command ends silently.
        if (!_radar.airMaster()) return;
        _radar.enterBoresight();
        break;
    case GameEvent::RadarBoresightRelease:
        if (!_radar.airMaster()) return;
        _radar.leaveBoresight();
        break;
    case GameEvent::CockpitCommand52: _radar.designateGroundPoint(int32_t(first), int32_t(second)); break;
    case GameEvent::CockpitCommand53: _radar.toggleDesignationView(); break;
    case GameEvent::DeselectRadarTarget: _radar.breakLock(); break;
    case GameEvent::CockpitCommand55: _radar.designateContact(uint32_t(first)); break;
    default: return;
    }
    notify(id, first, second);
    click();
}

// Moves camera 13 to the newly locked target and puts the target's name on the view. A target
// without a status, one killed or destroyed, or one whose visual settings hide it, leaves the
// camera where it was.
void MCockpit::targetCamera() {
    if (!theCameraManager) return;
    CEntity* target = lockedTargetEntity();
    const MStatus* status = target ? target->status() : nullptr;
    if (!target || !status || status->lifeStatus() == MStatus::DESTROYED || status->lifeStatus() == MStatus::KILLED) return;
    if (target->visualSettings() && !target->visualSettings()->isVisible()) return;
    if (theCameraManager->getCameraType(0) != 13) return;
    theCameraManager->switchCamera(13, target, cockpitNow(), 0, 0, true);
    theCameraManager->setViewName(1, 0);
    const EntityDescriptor* d = target->descriptor();
    std::string name = d ? d->getText1() : std::string();
    // The first text is the usual name. The second replaces it when the first is the placeholder
    // or when the TargetName setting is nonzero.
    if (d && (name == "[None]" || readSimSettingInt("Misc", "TargetName", 0) != 0)) name = d->getText2();
    theCameraManager->appendViewName(name.c_str(), 0);
}

// --- Common endings ---------------------------------------------------------------------------

void MCockpit::click() { playCockpitSound(SoundId(37, 0, 0)); }

// Sends a command over the network, for a network-owned aircraft with a descriptor; in any other
// case it quietly does nothing, so callers need not check. The relayed flag travels with the
// message.
void MCockpit::relay(int id, int value, int second, int relayed) {
    if (!networkOwned() || !_entity || !_entity->descriptor()) return;
    auto* message = new RemoteCockpitCommandMessage(_entity->descriptor()->id.packed(), id, value, second, relayed);
    _entity->netControl()->send(message, cockpitNow());
}

// Tells the listeners on this machine, the local counterpart of relay. The record is a local
// object that ends with this call.
void MCockpit::notify(int id, intptr_t first, intptr_t second) {
    if (!theSimGameEventHandler) return;
    CockpitCommandRecord record(_entity, id, first, second, cockpitNow());
    theSimGameEventHandler->notifyListeners(record);
}
