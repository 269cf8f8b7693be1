/*
 * Runs an ejection as a chain of timed events, each calling back into the manager to do its step
 * and schedule the next. eject takes control away, tests the height, blows the canopy and
 * schedules seatPhase; that fires the seats and schedules openingStep, which repeats itself up to
 * step 4. The camera change, the report and the jump to the tactical display run beside this chain
 * under their own event ids. Pieces are kept as identities by aircraft and looked up again at each
 * step, so one that has gone is skipped.
 */
#include "Weapons/EjectionManager.h"

#include <cmath>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/EntityNetControl.h"
#include "MMotion/CMParachuteMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/EjectCameraChangeViewEvent.h"
#include "Weapons/EjectDelayEvent.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/JumpToTacticalDisplayEvent.h"
#include "camera/CameraManager.h"
#include "camera/CameraMode.h"
#include "debrief/EjectMessage.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/SimSettings.h"
#include "mission/EntityDescription.h"
#include "platform/dbg.h"
#include "radio/FlightController.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/EntityArticulation.h"
#include "visuals/GraphicObject.h"
#include "visuals/GraphicSubpart.h"

namespace {
// A descriptor may carry no name (an entity made from a network message, a fuzzed command).
const char* nameOf(const CEntity* e) {
    const char* n = e && e->descriptor() ? e->descriptor()->name() : nullptr;
    return n ? n : "";
}

EjectionManager* g_instance = nullptr;

constexpr int kReleaseCanopyVoice = 40;  // SFX_RELEASE_CANOPY
constexpr int kWindVoice = 38;           // SFX_WIND
constexpr int kParachuteOpenVoice = 39;  // SFX_PARACHUTE_OPEN
constexpr int kAutopilotInput = 17;
constexpr int kControlInput = 27;
constexpr int kParachuteKind = 31;
constexpr int kStaticKind = 1;
const Vec3 kOpenParachuteVector(25.0f, 30.0f, -5.0f);

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : EntityId(); }
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
// The null test keeps an entity with a null identity from passing as the player's while no player
// is set.
bool isPlayers(const CEntity* e) { return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id == playerEntityId; }

AircraftArticulation* aircraftArticulation(CEntity* e) {
    return e ? dynamic_cast<AircraftArticulation*>(e->articulation()) : nullptr;
}

// A model without an articulation of its own has its pilot aboard.
bool pilotPresent(CEntity* e) {
    const AircraftArticulation* a = aircraftArticulation(e);
    return !a || a->pilotAboard != 0;
}

// A negative value leaves that flag as it is: (0, -1) removes the canopy and keeps the pilot, (-1,
// 0) does the reverse.
void setFlags(CEntity* e, int canopy, int pilot) {
    if (AircraftArticulation* a = aircraftArticulation(e)) {
        if (canopy >= 0) a->canopyPresent = canopy;
        if (pilot >= 0) a->pilotAboard = pilot;
    }
}

void setParachuteStep(CEntity* e, int step) {
    if (auto* a = e ? dynamic_cast<EntityArticulation*>(e->articulation()) : nullptr) a->parachuteStage = step;
}

// The offset of the aircraft model's sub-part in the body frame (x right, y forward, z up);
// (0, 0, 0) when the model has none. Model nodes sit in the model frame (y up, z forward).
Vec3 subPartOffset(CEntity* aircraft, int code) {
    const EntityVisualSettings* v = aircraft ? aircraft->visualSettings() : nullptr;
    const GraphicObject* g = v ? v->model(EntityVisualSettings::INTACT) : nullptr;
    if (!g) return Vec3();
    // The first sub-part with the code wins. Swapping the last two axes turns a model pivot of (1,
    // 2, 3) into a body offset of (1, 3, 2).
    for (const auto& s : g->subparts())
        if (s && s->code() == code) return Vec3(s->pivot.x, s->pivot.z, s->pivot.y);
    return Vec3();
}

void send(CEntity* e, MotionInput in) {
    if (e && e->motion()) e->motion()->handleMotionInput(in);
}

void postTacticalDisplay(const CEntity* e) {
    if (!theSimGameEventHandler) return;
    GameEventPayload payload;
    payload.word0 = intptr_t(e && e->descriptor() ? e->descriptor()->id.packed() : 0u);
    theSimGameEventHandler->postGameEvent(EjectionManager::kTacticalDisplayEvent, &payload);
}

bool playingBack() {
    return theSimGameEventHandler && theSimGameEventHandler->playingBack();
}

uint32_t playCategory(int category) { return theSpeechManager ? theSpeechManager->playVoiceCategory(category) : 0; }
}  // namespace

// --- Lifetime ---------------------------------------------------------------------------------

EjectionManager::EjectionManager() : _keyTimeDistance(readSimSettingFloat("Eject", "EjectKeyTimeDistance", 1.0f)) {
    // A pilot in his seat or under his parachute stays among the map's recent parachutes while
    // he falls, and leaves them 3 s after he lands or is taken away.
    CMParachuteMotion::setFlightObserver([](CEntity* pilot, double t) {
        // The observer captures nothing and asks for the mission context on each call, so it does
        // not depend on this manager staying alive.
        if (missionContext()) missionContext()->addRecentEvent(MissionContext::kParachuteEvent, pilot, t);
    });
}

EjectionManager::~EjectionManager() {
    // Nothing scheduled outlives the manager.
    cancel(_ejectEventId);
    cancel(_cameraEventId);
    cancel(_reportEventId);
    cancel(_jumpEventId);
}

EjectionManager& EjectionManager::instance() {
    if (!g_instance) g_instance = new EjectionManager;
    return *g_instance;
}

EjectionManager* EjectionManager::existing() { return g_instance; }

void EjectionManager::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

// Takes over the event: if there is no handler, or the handler returns 0, the event is deleted
// here. Callers must not touch it afterwards, and an id of 0 means nothing is pending.
uint32_t EjectionManager::schedule(SimEvent* event, double due) {
    if (!theSimGameEventHandler) {
        delete event;
        return 0;
    }
    const uint32_t id = theSimGameEventHandler->scheduleEvent(event, due, 0.0);
    if (id == 0) delete event;
    return id;
}

// The caller's id is zeroed through the reference, so cancelling twice does no harm.
void EjectionManager::cancel(uint32_t& id) {
    if (id != 0 && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(id);
    id = 0;
}

EjectionManager::Record& EjectionManager::recordOf(CEntity* aircraft) { return _records[idOf(aircraft).packed()]; }

// --- The key and the ejection -----------------------------------------------------------------

void EjectionManager::onEjectKey(CEntity* aircraft) {
    // Once the aircraft is marked ejected, further presses are ignored.
    if (!aircraft || (aircraft->status() && aircraft->status()->isEjected())) return;
    const double t = now();
    // The gap is measured from the previous press, not the first. With a limit of 1 s, presses at
    // 10.0, 10.6 and 11.2 s count 1, 2, 3 and eject; a third press at 11.6 s or later would start
    // again at 1.
    if (t - _lastKeyPressTime < _keyTimeDistance) {
        ++_keyPressCount;
        if (_keyPressCount < 3) {
            _lastKeyPressTime = t;
            return;
        }
        _keyPressCount = 0;
        _lastKeyPressTime = 0.0;
        eject(aircraft);
        return;
    }
    _lastKeyPressTime = t;
    _keyPressCount = 1;
}

void EjectionManager::eject(CEntity* aircraft) {
    // The pilot flag is cleared when the seats fire or the attempt fails, so for a model with an
    // articulation a repeated call ends here.
    if (!aircraft || !pilotPresent(aircraft)) return;
    const double t = now();
    MStatus* status = aircraft->status();
    // This is set before the height test, so an attempt made too low also counts as ejected.
    if (status) status->setEjected(1);
    const uint32_t packed = idOf(aircraft).packed();
    MultiplayerPlayers* mp = multiplayerPlayers();
    // The chat line is only for aircraft controlled on another machine, and only if a player
    // number is found.
    if (isMultiplayerSession() && mp && aircraft->netControl() && !aircraft->netControl()->isLocal()) {
        const int player = mp->getPlayerOfEntity(packed);
        if (player > 0) mp->showChatText(mp->getPlayerName(player) + " ejected");
    }
    cancel(_reportEventId);
    // Scheduled before the height test, so the report is due whether or not the ejection succeeds.
    _reportEventId = schedule(new FlightControllerEjectReport(aircraft), t + kReportDelay);
    const Pose at = aircraft->motion() ? aircraft->motion()->getLocation(SimTime(t)) : Pose();
    // An aircraft already out of control gets none of these inputs. Otherwise the status is
    // switched last, after the inputs have been sent.
    if (status && status->controlStatus() != MStatus::UNCONTROLLED) {
        MotionInput autopilot;
        autopilot.type = kAutopilotInput;
        send(aircraft, autopilot);
        MotionInput control;
        control.type = kControlInput;
        control.state = 0;
        send(aircraft, control);
        send(aircraft, MotionInput::joystick(0.05f, 0.1f));
        status->switchControlStatus(MStatus::UNCONTROLLED);
    }
    const bool player = isPlayers(aircraft);
    if (theSimGameEventHandler) theSimGameEventHandler->notifyListeners(GameEventRecord(kEjectedEvent, aircraft));
    if (missionContext() && missionContext()->keepsMissionMessages()) missionContext()->postMissionMessage(new EjectMessage(aircraft, player));

    const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(at.position.x, at.position.y) : 0.1f;
    const float h = at.position.z - ground;
    // Turns radians into degrees without regard to sign: a pitch of -1.7 becomes about 97.4.
    const float pitch = std::fabs(at.angles.pitch.value()) * 57.29578f;
    // Below 50 m the attempt fails at any pitch. At 120 m it succeeds with a pitch of 10 degrees
    // but fails with 100, and from 200 m up the pitch no longer matters.
    if (h < kLowestHeight || (h < kCarefulHeight && pitch > 90.0f)) {
        // Too low, or too low while inverted: no canopy, seat or parachute.
        setFlags(aircraft, 0, 0);
        if (!playingBack()) postTacticalDisplay(aircraft);
        plat::dbg::debugOut(std::string("EjectionManager: eject ") + nameOf(aircraft) +
                            ": failed " + std::to_string(int(h)) + " m above the ground\n");
        return;
    }
    // openParachute reads this later to decide whether the jump to the tactical display is
    // scheduled.
    _playerEjecting = player ? 1 : 0;
    // The eject view has to be on before the seats fire, because ejectSeats follows the pilot only
    // if that view is current.
    if (player && theCameraManager) theCameraManager->switchCamera(kEjectView, aircraft, t, 0, 0, false);
    blowCanopy(aircraft);
    cancel(_ejectEventId);
    // For an ejection at 100 s the seats are due at 101 s, the parachute opens at 107.5 s and its
    // fourth step comes at about 107.71 s.
    _ejectEventId = schedule(new EjectDelayEvent(aircraft, true, 1), t + kSeatDelay);
}

void EjectionManager::blowCanopy(CEntity* aircraft) {
    // Creates the record even if the model has no canopy parts, in which case createPiece returns
    // before reaching it.
    recordOf(aircraft);
    if (isPlayers(aircraft)) playCategory(kReleaseCanopyVoice);
    createCanopy(aircraft, kCanopyCodes[0], 0);
    createCanopy(aircraft, kCanopyCodes[1], 1);
    setFlags(aircraft, 0, -1);
}

CEntity* EjectionManager::createCanopy(CEntity* aircraft, int code, int index) {
    return createPiece(aircraft, code, index, true);
}

CEntity* EjectionManager::createParachuter(CEntity* aircraft, int code, int index) {
    return createPiece(aircraft, code, index, false);
}

CEntity* EjectionManager::createPiece(CEntity* aircraft, int code, int index, bool canopy) {
    // The index selects one of the two slots in the record's arrays, so anything else is refused.
    if (!aircraft || !aircraft->motion() || index < 0 || index > 1) return nullptr;
    const Vec3 offset = subPartOffset(aircraft, code);
    // A zero offset stands for a missing sub-part, so a model without a second seat or canopy part
    // simply yields no second piece.
    if (offset.equals(Vec3())) return nullptr;
    const double t = now();
    const Pose at = aircraft->motion()->getLocation(SimTime(t));
    const Vec3 world = transformPoint(offset, Matrix4::fromPose(at));
    // The references into the map stay valid while records for other aircraft are added, since
    // std::map does not move its elements.
    Record& r = recordOf(aircraft);
    EntityId& slot = canopy ? r.canopy[index] : r.parachuter[index];
    CEntity* piece = find(slot);
    // A piece from an earlier ejection of the same aircraft is launched again if its entity still
    // exists; only otherwise is a new one made and its identity stored.
    if (!piece) {
        const char* name = canopy ? "Canopy" : "Parachuter";
        EntityDescription d;
        d.baseObjectName = d.name = d.displayName = name;
        d.pose = Pose(world, EulerAngles());
        d.unusedInt = 100;
        d.unusedFloat = 3.0f;
        d.appearOnTsd = true;
        d.passFailTerms = 2;
        piece = missionContext() ? missionContext()->createEntity(d) : nullptr;
        if (!piece) return nullptr;
        if (piece->status()) piece->status()->setShownOnMaps(false);
        slot = idOf(piece);
    }
    const Vec3 velocity = aircraft->motion()->getVelocity(SimTime(t));
    if (MMotion* m = piece->motion()) {
        MotionModel* motion = m->createMotion(kParachuteKind);
        if (auto* p = motion ? motion->params<CMParachuteMotionParams>() : nullptr) {
            // The same motion kind serves canopy and seat; the mode tells them apart. Mode and
            // start values go in before the switch below.
            p->setMode(canopy ? CMParachuteMotion::Canopy : CMParachuteMotion::Seat);
            // The angles follow the position in the order yaw, pitch, roll.
            const float pose[6] = {world.x, world.y, world.z, at.angles.yaw.value(), at.angles.pitch.value(), at.angles.roll.value()};
            const float v[3] = {velocity.x, velocity.y, velocity.z};
            p->setParams(pose, v);
        }
        // The piece starts at the sub-part's place with the aircraft's attitude and velocity, so
        // it leaves the aircraft without a jump.
        m->switchMotionAt(SimTime(t), Pose(world, at.angles), velocity);
    }
    // The map shows a pilot's parachute from the moment his seat fires.
    if (!canopy && missionContext()) missionContext()->addRecentEvent(MissionContext::kParachuteEvent, piece, t);
    if (piece->shape()) piece->shape()->update(t, 1);
    if (theSimObjectIndex) theSimObjectIndex->add(piece, t);
    if (piece->visualSettings()) piece->visualSettings()->show();
    if (theSimEffectManager) {
        const Vec3 effectOffset(0.0f, 0.0f, canopy ? -1.0f : -21.5f);
        theSimEffectManager->createEffect(piece, canopy ? 0 : 7, nullptr, &effectOffset, 0.0f, -1.0f, -1.0f, -1.0f, -1.0f);
        // A seat ends the effect of the canopy piece with the same index, which is why the canopy
        // has to be blown first.
        if (!canopy)
            if (CEntity* c = find(r.canopy[index])) theSimEffectManager->destroyEffectOf(c);
    }
    return piece;
}

// --- Seats, parachutes, camera ----------------------------------------------------------------

void EjectionManager::seatPhase(CEntity* aircraft) {
    // This event has just run, so its id is dropped; a later cancel must not use it.
    _ejectEventId = 0;
    if (!aircraft) return;
    ejectSeats(aircraft);
    _ejectEventId = schedule(new EjectDelayEvent(aircraft, false, 1), now() + kParachuteDelay);
}

void EjectionManager::ejectSeats(CEntity* aircraft) {
    const bool player = isPlayers(aircraft);
    // The voice is kept because the jump event scheduled in openParachute is given it.
    if (player) _windVoice = playCategory(kWindVoice);
    CEntity* first = createParachuter(aircraft, kSeatCodes[0], 0);
    // Clears the pilot flag and leaves the canopy flag alone.
    setFlags(aircraft, -1, 0);
    // Read once for both seats. If the view has been changed since the canopy blew, the camera is
    // left where it is.
    const bool ejectView = theCameraManager && theCameraManager->getCurrentType() == kEjectView;
    auto followPilot = [&](CEntity* pilot) {
        if (!ejectView) return;
        theCameraManager->addEjectObject(pilot);
        // One camera change is pending at a time, so an earlier one is dropped before the new one
        // is scheduled.
        cancel(_cameraEventId);
        _cameraEventId = schedule(new EjectCameraChangeViewEvent(aircraft, pilot, kEjectView), now() + kCameraDelay);
    };
    // For the player's aircraft the first seat is enough and the second is not made. Other
    // aircraft fire both, and the player's uses the second only if the first could not be created.
    if (player && first) {
        setParachuteStep(first, 0);
        followPilot(first);
    } else {
        CEntity* second = createParachuter(aircraft, kSeatCodes[1], 1);
        if (player && second) followPilot(second);
    }
    const Record& r = recordOf(aircraft);
    // Counts the pieces that can still be found, so the log line shows what really exists.
    const int canopies = int(find(r.canopy[0]) != nullptr) + int(find(r.canopy[1]) != nullptr);
    const int pilots = int(find(r.parachuter[0]) != nullptr) + int(find(r.parachuter[1]) != nullptr);
    plat::dbg::debugOut(std::string("EjectionManager: eject ") + nameOf(aircraft) +
                        ": canopy " + std::to_string(canopies) + ", parachuter " + std::to_string(pilots) + "\n");
}

void EjectionManager::openingStep(CEntity* aircraft, int step) {
    _ejectEventId = 0;
    if (!aircraft) return;
    // Only step 1 changes the motion and plays the sound. Steps 2 to 4 do no more than advance the
    // stage shown on the model.
    if (step == 1) {
        openParachute(aircraft, 0);
        if (isPlayers(aircraft)) playCategory(kParachuteOpenVoice);
    }
    setParachuteStep(find(recordOf(aircraft).parachuter[0]), step);
    // Each step schedules the next 0.07 s later, so step 4 comes 0.21 s after step 1 and ends the
    // chain.
    if (step < 4) _ejectEventId = schedule(new EjectDelayEvent(aircraft, false, step + 1), now() + kOpeningStep);
}

void EjectionManager::openParachute(CEntity* aircraft, int index) {
    if (index < 0 || index > 1) return;
    CEntity* pilot = find(recordOf(aircraft).parachuter[index]);
    if (!pilot || !pilot->motion()) return;
    const double t = now();
    MMotion* m = pilot->motion();
    // Only the position is carried over from the seat's flight; attitude and speed are set afresh
    // below.
    const Vec3 p = m->getPosition(SimTime(t));
    MotionModel* motion = m->createMotion(kParachuteKind);
    if (auto* params = motion ? motion->params<CMParachuteMotionParams>() : nullptr) {
        params->setMode(CMParachuteMotion::Parachute);
        const float pose[6] = {p.x, p.y, p.z, 0.0f, 0.0f, 0.0f};
        const float v[3] = {kOpenParachuteVector.x, kOpenParachuteVector.y, kOpenParachuteVector.z};
        params->setParams(pose, v);
    }
    // The switch starts the pilot straight down at 100, with the third angle at -90 degrees in
    // radians.
    m->switchMotionAt(SimTime(t), Pose(p, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(-1.5707964f))), Vec3(0, 0, -100.0f));
    // The jump is due at the last usable time of the motion, so this must follow the switch, when
    // the parachute's motion is the current one.
    if (_playerEjecting && index == 0 && m->currentMotion()) {
        cancel(_jumpEventId);
        _jumpEventId = schedule(new JumpToTacticalDisplayEvent(playerEntity, _windVoice),
                                m->currentMotion()->lastTimeToUse().seconds());
    }
}

void EjectionManager::cameraChange(CEntity* aircraft, CEntity* parachuter, int type) {
    _cameraEventId = 0;
    if (!aircraft || type != kEjectView || !theCameraManager) return;
    // The change is dropped if the eject view was left during the delay, so the viewer is not
    // pulled back.
    if (theCameraManager->getCurrentType() != kEjectView) return;
    // If the pilot's entity has gone, the aircraft alone is the target.
    const CameraTargets targets = parachuter ? CameraTargets(parachuter, aircraft) : CameraTargets(aircraft);
    theCameraManager->switchCamera(kEjectView, targets, now(), 0, 0, true);
}

// --- Playback and removal ---------------------------------------------------------------------

void EjectionManager::restoreAfterEjection(CEntity* aircraft) {
    if (!aircraft) return;
    // Undoes what eject and the later steps changed on the aircraft: the ejected mark, the control
    // status, the control input and both flags. With the pilot flag set again, eject can run once
    // more.
    if (MStatus* s = aircraft->status()) {
        s->setEjected(0);
        s->switchControlStatus(MStatus::PLAYER_CONTROLLED);
    }
    MotionInput control;
    control.type = kControlInput;
    control.state = 1;
    send(aircraft, control);
    setFlags(aircraft, 1, 1);
}

void EjectionManager::removeObject(CEntity* entity) {
    if (!entity) return;
    if (MMotion* m = entity->motion()) {
        // The piece is not deleted. It is parked at the origin with a static motion and leaves the
        // index, so its stored identity stays usable and createPiece can launch it again.
        m->createMotion(kStaticKind);
        m->switchMotionAtPosition(SimTime(now()), Vec3(), EulerAngles(), Vec3());
    }
    if (theSimObjectIndex) theSimObjectIndex->remove(entity);
}

void EjectionManager::cancelPending() {
    cancel(_ejectEventId);
    cancel(_cameraEventId);
    cancel(_reportEventId);
    cancel(_jumpEventId);
}

// The records are kept, so a new ejection finds the parked pieces. Only the seat, opening and
// camera events are cancelled here; cancelPending also drops the report and the jump.
void EjectionManager::removeAll() {
    cancel(_ejectEventId);
    cancel(_cameraEventId);
    for (auto& [aircraft, r] : _records) {
        (void)aircraft;
        // Empty slots and entities that have gone come back from find as null, which removeObject
        // ignores.
        for (const EntityId& id : {r.parachuter[0], r.parachuter[1], r.canopy[0], r.canopy[1]}) removeObject(find(id));
    }
}
