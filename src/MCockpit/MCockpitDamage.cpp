// Damage and malfunctions, cockpit sounds and texts, radar-lock warnings, cheats and the laser
// spot of the cockpit.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/CockpitMessages.h"
#include "MCockpit/MCockpit.h"

#include "SimUnit/RenderViews.h"
#include "camera/CameraManager.h"
#include "camera/CockpitCamera.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SoundUnit/SpeechManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimHelpers.h"
#include "kernel/SimSettings.h"
#include "SimUnit/MultiplayerSession.h"
#include "radio/MissionSoundsManager.h"

namespace {

// The damage-localisation texts: key and default, read once from [DamageLocalization].
constexpr const char* kDamageTexts[][2] = {
    {"ECMon", "ECM on"},
    {"ECMoff", "ECM off"},
    {"RWRdamage", "RWR damage"},
    {"Radardamage", "Radar damage"},
    {"Gundamage", "Gun damage"},
    {"ECMdamage", "ECM damage"},
    {"WeaponSystemsDamage", "Weapon systems damage"},
    {"MainGeneratorFailure", "Main generator failure "},
    {"TotalGeneratorFailure", "Total generator failure"},
    {"LeftEngineOnFire", "Left engine on fire - use extinguisher "},
    {"EngineOnFire", "Engine on fire - use extinguisher "},
    {"RightEngineOnFire", "Right engine on fire - use extinguisher "},
    {"FlapsDamage", "Flaps damage"},
    {"InstumentsDamage", "Instruments damage"},
    {"HudDamage", "Hud damage"},
    {"AirBrakesDamage", "Air brakes damage"},
    {"GearDamage", "Gear damage"},
    {"LeftAfterBurnerDamage", "Left after burner damage "},
    {"AfterBurnerDamage", "After burner damage"},
    {"RightAfterBurnerDamage", "Right after burner damage"},
    {"FuelLeak", "Fuel leak - reduce throttle  "},
    {"TotalFlightControl", "Total flight control "},
    {"HydraulicControl", "Hydraulic control"},
    {"Leftenginecutout", "Left engine cut out - restart throttle"},
    {"Enginecutout", "Engine cut out - restart throttle"},
    {"Rightenginecutout", "Right engine cut out - restart throttle"},
    {"LeftEnginePermanentDamage", "Left engine permanent damage"},
    {"EnginePermanentDamage", "Engine permanent damage"},
    {"RightEnginePermanentDamage", "Right engine permanent damage"},
    {"RandomMalfunctionsDamage", "Random malfunctions damage"},
    {"SafetyOff", "Safety Off"},
    {"SafetyOn", "Safety On"},
    {"AileronsMalfunction", "Ailerons malfunction"},
    {"ElevatorMalfunction", "Elevator malfunction"},
    {"RudderMalfunction", "Rudder malfunction"},
    {"WheelBrakesMalfunction", "Wheel brakes malfunction"},
    {"TotalAfterburnerMalfunction", "Total afterburner failure"},
    {"IlsMalfunction", "ILS malfunction"},
    {"NvgMalfunction", "NVG malfunction"},
    {"DashMalfunction", "DASH malfunction"},
    {"BayDoorsMalfunction", "Bay doors malfunction"},
    {"AgMalfunction", "AG malfunction"},
    {"AaMalfunction", "AA malfunction"},
    {"RefuelBoomMalfunction", "Refuel boom malfunction"},
    {"RefuelHatchMalfunction", "Refuel hatch malfunction"},
    {"EngineFireHeavyMalfunction", "Heavy engine fire - use extinguisher"},
    {"Extinguished", "Fire extinguished"},
};

// The map is built by the lambda on the first call and kept for the rest of the run, so a setting
// changed after that first call is not picked up. The second column of kDamageTexts is passed
// along as the default for each key.
const std::map<std::string, std::string>& damageTexts() {
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> t;
        for (const auto& row : kDamageTexts) t[row[0]] = readSimSettingString("DamageLocalization", row[0], row[1]);
        return t;
    }();
    return texts;
}

// An unknown key gives an empty string, never null, so callers can pass the result straight on.
// The pointer leads into the static map, which never changes after it is built, so it stays valid
// after the call.
const char* damageTextOf(const char* key) {
    const auto& t = damageTexts();
    auto it = t.find(key);
    return it == t.end() ? "" : it->second.c_str();
}

// Indexed by the colour argument of displayTextMessage, which forces the index into 0 to 4. If the
// table changes size, that check must change with it.
constexpr uint32_t kTextColours[5] = {0xB2D7FF, 0xFFFFFF, 0x0000FF, 0x1132EE, 0x7B7B7B};
// One switch for all cockpits, flipped by cheat 28 and tested in displayTextMessage. While it is
// false, damage texts and cheat texts are dropped alike.
bool textMessages = true;

// Shared by every cockpit: a multiplayer session warns of one lock per 5 s, one loss per 10 s.
IntervalTimer& lockWindow() {
    // Handed out by reference so that resetLockWarnings can assign a fresh timer over it. The same
    // holds for lockLostWindow.
    static IntervalTimer t(5.0f);
    return t;
}
IntervalTimer& lockLostWindow() {
    static IntervalTimer t(10.0f);
    return t;
}

// The locker's display name, at most 20 characters.
std::string boundedName(const CEntity* e) {
    // Either a missing entity or a missing descriptor leads to a null name, which becomes an empty
    // string. strnlen looks at no more than 20 characters, so a name without a terminator in that
    // span is cut there instead of being read further.
    const char* n = e && e->descriptor() ? e->descriptor()->name() : nullptr;
    return n ? std::string(n, strnlen(n, 20)) : std::string();
}

// An entity without a descriptor counts as type 0 and so is not ignored here. That is why both
// callers test the descriptor themselves right after this call, before they read its id.
bool ignoredLocker(const CEntity* e) {
    const int32_t t = e && e->descriptor() ? e->descriptor()->getTypeCode() : 0;
    return t == 211 || t == 250 || t == 270;
}

}  // namespace

// Replaces both shared timers with new ones of the same length, which drops whatever state they
// had gathered. The lengths must match those in lockWindow and lockLostWindow.
void MCockpit::resetLockWarnings() {
    lockWindow() = IntervalTimer(5.0f);
    lockLostWindow() = IntervalTimer(10.0f);
}

bool MCockpit::textMessagesOn() { return textMessages; }

// --- Sounds and texts -------------------------------------------------------------------------

uint32_t MCockpit::playCockpitSound(uint32_t sound, int) {
    // A result of 0 means that nothing was started, and stopVoiceRole reads a stored 0 the same
    // way. Outside these three states, in a cockpit that is not the own player's, or without a
    // speech manager, the request is dropped silently. The second parameter is ignored.
    if (_status != Running && _status != Updated && _status != Changed) return 0;
    if (!isOwnPlayer() || !theSpeechManager) return 0;
    return theSpeechManager->playVoice(sound);
}

// Overwrites the stored handle without stopping the voice it belonged to, so that voice could no
// longer be stopped through this slot. Check first that the slot is 0, as onMissileLaunched does.
void MCockpit::keepVoice(int role, uint32_t sound) { _voiceHandles[size_t(role)] = playCockpitSound(sound); }

// The role is used as an index without a check, so it must already be in range. The handle is
// cleared even when there is no speech manager, and a second call for the same role then does
// nothing.
void MCockpit::stopVoiceRole(int role) {
    uint32_t& h = _voiceHandles[size_t(role)];
    if (h != 0 && theSpeechManager) theSpeechManager->stopVoice(h);
    h = 0;
}

// The range-checked way in to stopVoiceRole: a role outside 0 to kHandleCount - 1 is ignored.
void MCockpit::stopCockpitVoice(int role) {
    if (role >= 0 && role < kHandleCount) stopVoiceRole(role);
}

// Out-of-range input is corrected, not refused: colour 7 becomes 0 and a negative b becomes 0. The
// result is 1 only if the ticker took the message, and 0 while texts are switched off.
int MCockpit::displayTextMessage(const char* text, int colour, int a, int b) {
    if (colour < 0 || colour > 4) colour = 0;
    if (!textMessages) return 0;
    return SimGlobals::instance().renderViews().showTickerMessage(text, kTextColours[colour], a != 0, uint32_t(b < 0 ? 0 : b)) ? 1 : 0;
}

void MCockpit::damageText(const char* key, int colour) {
    if (isOwnPlayer()) displayTextMessage(damageTextOf(key), colour, 0, 0);
}

// --- Damage -----------------------------------------------------------------------------------

bool MCockpit::isEngineDamaged() const {
    return _malfunctions.isSet(13) || _malfunctions.isSet(3) || _malfunctions.isSet(36) || _malfunctions.isSet(38);
}

// Here 0 and 1 pick one engine and 2 picks both. Bits 14 and 15 act as guards, so the motion side
// is told once per engine however often this runs. With two engines and no bits set, a call with 2
// sends 12 and 11 and sets 14, 15 and 16; with one engine it sends 12 and sets 14 and 16.
void MCockpit::loseEngines(int which) {
    if ((which == 0 || which == 2) && !_malfunctions.isSet(14)) {
        _malfunctions.set(14);
        sendState(MotionInput::Damage, 12);
    }
    if (_twinEngine && (which == 1 || which == 2) && !_malfunctions.isSet(15)) {
        _malfunctions.set(15);
        sendState(MotionInput::Damage, 11);
    }
    if (which == 2 || !_twinEngine) _malfunctions.set(16);
}

// Takes the same selector as loseEngines but keeps no guard, so each call sends again. Code 9
// stands for engine 0 and code 10 for engine 1, the latter only on a twin.
void MCockpit::cutEngines(int which) {
    if (which == 0 || which == 2) sendState(MotionInput::Damage, 9);
    if (_twinEngine && (which == 1 || which == 2)) sendState(MotionInput::Damage, 10);
}

// The type number is also the index of its bit in _malfunctions. The gates come first, so an
// invulnerable player's damage is neither applied nor sent out. The switch then does what is
// special to the type, and every case that ends in break reaches the common tail, which sets the
// bit, lights the lamp and plays a sound. A type whose case only shows a text still becomes a
// malfunction through that tail.
void MCockpit::applyDamage(int type) {
    if (!recorderActive()) return;
    if (isPlayerCockpit() && GameplayOptions::instance().invulnerable()) return;
    if (networkOwned() && _entity && _entity->descriptor())
        _entity->netControl()->send(new CockpitDamageMessage(_entity->descriptor()->id.packed(), type), cockpitNow());
    if (type < 1 || type > kDamageTypes) return;
    const bool twin = _twinEngine != 0;
    // For spoken warnings that need _avionics. Sounds that must be heard without it call
    // playCockpitSound directly.
    auto voice = [&](uint32_t s) {
        if (_avionics) playCockpitSound(s);
    };
    // The codes belong to the motion side and differ from the damage types: type 17, for example,
    // sends code 13. Don't replace them with type.
    auto fail = [&](int code) { sendState(MotionInput::Damage, code); };
    switch (type) {
    case 1:
        _lights.turnOff(kEcmLight);
        getSms()->failEcm();
        damageText("ECMdamage");
        break;
    case 2:
    case 3:
        // Types 2 and 3 become engine 0 and 1, the numbering cutEngines expects.
        cutEngines(type - 2);
        voice(SoundId(49, 5, 0));
        damageText(twin ? (type == 2 ? "Leftenginecutout" : "Rightenginecutout") : "Enginecutout");
        break;
    case 4: damageText("FlapsDamage"); break;
    case 5: fail(1), damageText("AileronsMalfunction"); break;
    case 6: fail(2), damageText("ElevatorMalfunction"); break;
    case 7: fail(3), damageText("RudderMalfunction"); break;
    case 8: damageText("AirBrakesDamage"); break;
    case 9: fail(4), damageText("WheelBrakesMalfunction"); break;
    case 10:
        for (int leg = 0; leg < 3; ++leg) _switches.setState(leg, 1);
        damageText("GearDamage");
        break;
    case 11:
        // The autopilot's lamp serves as the test for whether it is engaged. No text is shown
        // here, but the tail still records the malfunction.
        if (_lights.isOn(kAutopilotLight)) autopilotOff();
        break;
    case 12:
    case 13:
        _lights.turnOn(type == 12 ? kLeftFireLight : kRightFireLight);
        // Type 12 starts the fire in engine 0 and type 13 in engine 1. The loseEngines(2) that
        // follows does not depend on which of them burns.
        _engine.startFire(type - 12);
        loseEngines(2);
        voice(SoundId(49, 4, 0));
        damageText(twin ? (type == 12 ? "LeftEngineOnFire" : "RightEngineOnFire") : "EngineOnFire");
        break;
    case 14:
    case 15:
        loseEngines(2);
        if (twin) {
            damageText("LeftAfterBurnerDamage");
            damageText("RightAfterBurnerDamage");
        } else {
            damageText("AfterBurnerDamage");
        }
        break;
    case 16:
        // Returning instead of breaking skips the tail, so a repeat gives no lamp, sound or text.
        // loseEngines(2) sets bit 16 too, so a type 16 that follows a fire or an afterburner
        // failure also ends here.
        if (_malfunctions.isSet(16)) return;
        loseEngines(2);
        damageText("TotalAfterburnerMalfunction");
        break;
    case 17: fail(13), damageText("FuelLeak"); break;
    case 18: damageText("IlsMalfunction"); break;
    case 19:
        // The option is held both here and in the shared cockpit data, and both must drop to 0 to
        // agree. The shared data may be absent.
        _viewportsOption = 0;
        if (cockpitSharedData) cockpitSharedData->setViewportsOption(0);
        damageText("NvgMalfunction");
        break;
    case 20: damageText("DashMalfunction"); break;
    case 21: damageText("InstumentsDamage"); break;
    case 22: damageText("HudDamage"); break;
    case 23: fail(6), damageText("BayDoorsMalfunction"); break;
    case 24: damageText("AgMalfunction"); break;
    case 25: damageText("AaMalfunction"); break;
    case 26:
        getSms()->disableGun();
        damageText("Gundamage");
        break;
    case 27:
        _lights.turnOff(kSurfaceLockLight);
        _lights.turnOff(kAirLockLight);
        // The missile warning voice has to be stopped by hand, since it otherwise runs until
        // onMissileGone finds no missile left in flight.
        stopVoiceRole(kMissileLaunchVoice);
        targetTracker()->clearDisplay();
        damageText("RWRdamage");
        break;
    case 28:
        _radar.fail();
        damageText("Radardamage");
        break;
    case 29:
        fail(7), damageText("RefuelBoomMalfunction");
        endRefuelingByFailure();
        break;
    case 30:
        fail(8);
        endRefuelingByFailure();
        if (refuelingActive() && !_lights.isOn(kGearDownLight)) _lights.turnOff(kGearTransitLight);
        damageText("RefuelHatchMalfunction");
        break;
    case 31: fail(14), damageText("HydraulicControl"); break;
    case 32:
    case 34:
        // Without power the radar fails and the threat display goes blank.
        _radar.fail();
        // The systems that lose power are marked directly. Calling applyDamage for each would show
        // a text and play a sound every time. Type 32 ends with bits 1, 19, 21, 22, 27, 28 and 32
        // set, type 34 with 1, 21, 22, 27, 28, 33 and 34; the last of each is set by the tail.
        _malfunctions.set(28);
        if (type == 34) {
            getSms()->disableWeapons();
            _malfunctions.set(33);
        }
        targetTracker()->clearDisplay();
        _malfunctions.set(27);
        getSms()->failEcm();
        _malfunctions.set(1);
        _malfunctions.set(21);
        _malfunctions.set(22);
        if (type == 32) {
            _viewportsOption = 0;
            if (cockpitSharedData) cockpitSharedData->setViewportsOption(0);
            _malfunctions.set(19);
        }
        // Not routed through voice, so it does not depend on _avionics. The tail adds its own
        // sound afterwards.
        playCockpitSound(SoundId(18, 1, 0));
        damageText(type == 32 ? "MainGeneratorFailure" : "TotalGeneratorFailure");
        break;
    case 33:
        getSms()->disableWeapons();
        damageText("WeaponSystemsDamage");
        break;
    case 35:
    case 36:
        _malfunctions.set(type == 35 ? 14 : 15);
        loseEngines(2);
        cutEngines(type - 35);
        voice(SoundId(49, 5, 0));
        damageText(twin ? (type == 35 ? "LeftEnginePermanentDamage" : "RightEnginePermanentDamage")
                        : "EnginePermanentDamage");
        break;
    case 37: {
        MotionInput ap;
        ap.type = MotionInput::AutopilotCommand;
        send(ap);
        sendState(27, 0);
        // A fixed deflection, the same on each call and sent once, not a random or lasting input.
        MotionInput stick = MotionInput::joystick(0.8f, 0.6f);
        send(stick);
        damageText("TotalFlightControl");
        break;
    }
    case 38:
        voice(SoundId(49, 4, 0));
        damageText("EngineFireHeavyMalfunction");
        // Runs the whole of applyDamage again for type 16, including its tail, and then returns
        // here so that 38 gets its own bit. If bit 16 is already set, the inner call returns early
        // and only 38 is recorded.
        applyDamage(16);
        break;
    default: break;
    }
    // Setting the bit comes after the switch because case 16 tests its own bit to detect a repeat.
    // Other types have no such test, so damage that is already present shows its text and plays
    // its sound again.
    _malfunctions.set(type);
    _lights.turnOn(kMalfunctionLight);
    playCockpitSound(_avionics ? SoundId(49, 6, 0) : SoundId(26, 1, 0));
}

// Works in two independent parts. The first lets the player feel and hear the hit and needs a
// known shooter; the second may turn the hit into a malfunction and runs for other cockpits too. A
// null shooter therefore skips the jolt but can still cause damage.
void MCockpit::onHit(float amount, const EntityId& shooter) {
    if (!shooter.isNull() && isPlayerCockpit()) {
        const CEntity* by = EntityRegistry::findById(shooter);
        // A shooter that is no longer in the registry, or has no descriptor, is handled as
        // something other than a gun round and gives the full jolt.
        const bool gunRound = by && by->descriptor() && by->descriptor()->getTypeCode() == 565;
        if (!gunRound) {
            const float sign = (simRandom() & 1) ? 1.0f : -1.0f;
            // A hit stronger than the last one jolts by the difference, any other by a random
            // amount. With a last hit of 0.2, a hit of 0.5 gives 0.3, doubled to 0.6 with a random
            // sign, while a hit of 0.9 gives 1.4 and is limited to 1.
            float jolt = amount > _lastHitAmount ? amount - _lastHitAmount : float(simRandom()) / 32767.0f;
            jolt = sign * jolt * 2.0f;
            jolt = jolt < -1.0f ? -1.0f : (jolt > 1.0f ? 1.0f : jolt);
            MotionInput in;
            in.type = 15;
            in.value = jolt;
            send(in);
            // Seen from inside, the hit shakes the pilot's view as hard as it struck.
            if (theCameraManager && cockpitSharedData && cockpitSharedData->cockpitViewFlag())
                theCameraManager->getCockpitCamera().startShake(amount * 0.9f, cockpitNow());
            // Holds the last hit, not the strongest one, so after a weak hit a medium one counts
            // as stronger again. Gun rounds leave it alone.
            _lastHitAmount = amount;
            playCockpitSound(SoundId(18, 2, 0));
        } else if (_timers[1].isDue(cockpitNow())) {
            // Gun rounds neither jolt nor shake the view, and the timer keeps a burst from playing
            // this sound for each round.
            playCockpitSound(SoundId(18, 3, 0));
        }
    }
    // In a multiplayer session only the side that owns the aircraft picks the damage, and only
    // while the game is active. Otherwise each machine would draw its own random malfunction.
    // Outside such a session the test lets everything pass.
    if (isMultiplayerSession() && !(isMultiplayerGameActive() && locallyOwned()))
        return;
    if (!recorderActive()) return;
    // Both limits are exclusive: hits of exactly 0.25 or 1 cause no malfunction here, while 0.3
    // leads to a draw. A draw of 0 means that no malfunction was picked.
    if (amount > 0.25f && amount < 1.0f) {
        const int kind = _malfunctions.pickRandom(amount);
        if (kind != 0) applyDamage(kind);
    }
}

// --- Missiles fired at the aircraft ------------------------------------------------------------

void MCockpit::onMissileLaunched(CEntity* launcher, CEntity* weapon, int relayed) {
    if (!recorderActive() && !relayed) return;
    // A smart view cuts to the missile; the director hears it only while it drives its slot.
    if (isOwnPlayer() && theCameraManager) theCameraManager->notifySmartView(CameraTargets(weapon, launcher), 9);
    // Checked only after the camera call, so a launch without a known launcher can still trigger
    // the smart view but leaves tracker and voices untouched.
    if (!launcher) return;
    targetTracker()->onMissileLaunched(launcher, weapon);
    // One warning voice covers all missiles in flight. A second launch finds the handle set and
    // starts no other, while a handle still at 0, because the first sound could not be played,
    // lets the next launch try again.
    if (_voiceHandles[kMissileLaunchVoice] == 0) keepVoice(kMissileLaunchVoice, SoundId(26, 3, 0));
    if (_avionics) playCockpitSound(SoundId(49, 2, 0));
    if (weapon) notifyThreat(launcher, weapon, true);
}

void MCockpit::onMissileGone(CEntity* launcher, CEntity* weapon, int relayed) {
    if ((!recorderActive() && !relayed) || !launcher) return;
    TargetTracker* tracker = targetTracker();
    tracker->onMissileGone(launcher, weapon);
    // The tracker has to drop the missile first, or it would still count here. With two missiles
    // in flight, the voice goes on after the first is gone and stops with the second.
    if (!tracker->hasMissileInFlight()) stopVoiceRole(kMissileLaunchVoice);
    if (weapon) notifyThreat(launcher, weapon, false);
}

// --- Radar locks ------------------------------------------------------------------------------

void MCockpit::notifyThreat(CEntity* threat, CEntity* missile, bool added) {
    // Only the player's own threats are recorded.
    if (!theSimGameEventHandler || !_entity || _entity != playerEntity) return;
    theSimGameEventHandler->notifyListeners(ThreatEventRecord(_entity, threat, missile, added));
}

// A lock passes the filters, is registered if it is new, and then lights its lamp. A relayed lock
// comes from the network and is accepted even when recorderActive is false.
void MCockpit::onRadarLock(CEntity* locker, bool relayed) {
    if (!locker || (!recorderActive() && !relayed)) return;
    // A lock refused here is dropped whole: no threat entry, no lamp and no sound.
    if (isMultiplayerSession() && lockWindow().isWaiting(cockpitNow())) return;
    if (ignoredLocker(locker) || !locker->descriptor()) return;
    TargetTracker* tracker = targetTracker();
    const EntityId id = locker->descriptor()->id;
    // Registering, recording and sending happen once per locker. A repeated lock from a threat
    // already held skips to the lamp and the sound below.
    if (!tracker->holds(id)) {
        tracker->addThreat(locker);
        notifyThreat(locker, nullptr, true);
        // A relayed lock is not sent on, otherwise two machines could pass the same lock back and
        // forth. The 1 in the message marks a lock; onRadarLockLost sends 0.
        if (isMultiplayerSession() && !relayed && _entity && _entity->descriptor() && _entity->netControl())
            _entity->netControl()->send(new RadarLockMessage(_entity->descriptor()->id.packed(), 1, id.packed()),
                                        cockpitNow());
        if (isMultiplayerSession() && isMultiplayerGameActive() && relayed) {
            // Network names are bounded and terminated before they reach the radio.
            MissionSoundsManager::instance().playPhrase("RADAR_LOCK_MESSAGE", locker, boundedName(locker).c_str(), 0, 0);
        }
    }
    // These object types light the surface lamp and all others the air lamp. onRadarLockLost
    // repeats the list, and the two must stay the same so that a lamp is turned off by the kind
    // that lit it.
    const int32_t t = id.objectType;
    const bool surface = t == 5 || t == 8 || t == 9 || t == 10 || t == 16;
    _lights.turnOn(surface ? kSurfaceLockLight : kAirLockLight);
    if (_timers[2].isDue(cockpitNow())) playCockpitSound(SoundId(26, 2, 0));
}

void MCockpit::onRadarLockLost(CEntity* locker, bool relayed) {
    if (!locker || (!recorderActive() && !relayed)) return;
    if (isMultiplayerSession() && lockLostWindow().isWaiting(cockpitNow())) return;
    if (ignoredLocker(locker) || !locker->descriptor()) return;
    TargetTracker* tracker = targetTracker();
    const EntityId id = locker->descriptor()->id;
    // A loss for a locker that was never registered, or was already removed, ends here without a
    // record or a network message.
    if (!tracker->holds(id)) return;
    tracker->removeThreat(id);
    notifyThreat(locker, nullptr, false);
    if (isMultiplayerSession() && !relayed && _entity && _entity->descriptor() && _entity->netControl())
        _entity->netControl()->send(new RadarLockMessage(_entity->descriptor()->id.packed(), 0, id.packed()),
                                    cockpitNow());
    // Asked after removeThreat, so the locker just lost no longer counts. While the tracker still
    // follows something, no lamp is turned off.
    if (!tracker->isTracking()) {
        const int32_t t = id.objectType;
        const bool surface = t == 5 || t == 8 || t == 9 || t == 10 || t == 16;
        _lights.turnOff(surface ? kSurfaceLockLight : kAirLockLight);
    }
}

// --- Laser spot -------------------------------------------------------------------------------

int MCockpit::setLaserSpot(int active, float x, float y, float z) {
    // The owner only announces the spot and leaves _spot and _remoteSpot alone; those serve
    // cockpits owned elsewhere. Both paths return 1.
    if (locallyOwned()) {
        if (_entity && _entity->descriptor() && _entity->netControl())
            _entity->netControl()->send(new LaserSpotMessage(_entity->descriptor()->id.packed(), active, x, y, z),
                                        cockpitNow());
        return 1;
    }
    if (active) {
        _spot.pose.position = Vec3(x, y, z);
        // The received spot is a bare point in space, so any entity it was tied to before is
        // cleared.
        _spot.entity = nullEntityId;
        _remoteSpot = 1;
    } else {
        // Only the flag is cleared. The last position stays in _spot, so _remoteSpot must be
        // checked before it is used.
        _remoteSpot = 0;
    }
    return 1;
}

// --- Cheats -----------------------------------------------------------------------------------

void MCockpit::handleCheat(const GameEventPayload* payload) {
    if (!payload || !isPlayerCockpit()) return;
    auto text = [&](const char* t) {
        if (isOwnPlayer()) displayTextMessage(t, 4, 0, 0);
    };
    switch (int(payload->word0)) {
    case 4:
        // The radar must stand by: a reload in the middle of a fight is refused.
        if (isMultiplayerSession() || _radar.currentMode() != RadarMode::kStandby) break;
        getSms()->reloadStores();
        text("Cheat: Reload Weapons");
        break;
    case 27:
        // Flipped before the text is chosen, so the message names the new state: true reads as
        // SafetyOff.
        _safetyFlag = !_safetyFlag;
        text(damageTextOf(_safetyFlag ? "SafetyOff" : "SafetyOn"));
        break;
    case 28:
        if (textMessages) {
            // The order matters in both branches, since displayTextMessage shows nothing while
            // textMessages is false. The farewell text must go out before the flag is cleared, and
            // the other one after it is set.
            text("Cheat: Text messages off");
            textMessages = false;
        } else {
            textMessages = true;
            text("Cheat: Text messages on");
        }
        break;
    default:
        // Refuelling needs the release test of its component.
        break;
    }
}
