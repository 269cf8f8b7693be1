/*
 * Drives an entity's damage, life status and control. A hit is weighed in onWeaponHit, then either
 * reported over the network or passed through registerHit to applyDamage, whose handlers tear down
 * motion, brain, sensors and sound, tell the listeners and may queue a revival. Control changes
 * run through switchControlStatus, which leaves the old mode before it enters the new one. Revival
 * and restoring set the control status first and call revive afterwards, because the motion is
 * restarted according to that status. A static initialiser at the end fills the table row through
 * which the component is created and driven.
 */
#include "MStatus/MStatus.h"

#include <new>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MBrain/FormationsManager.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/NetMessage.h"
#include "Weapons/DamageRecord.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/AutoRevival.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/StatusComponents.h"
#include "MStatus/StatusEvents.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/PlayerInputDevice.h"
#include "camera/CameraManager.h"
#include "debrief/StatusMessages.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/IntervalTimer.h"
#include "kernel/PlayerNotice.h"
#include "kernel/SimObjectIndex.h"
#include "radio/FlightController.h"
#include "radio/MissionSoundsManager.h"

int quickMissionScore[2] = {0, 0};

namespace sc = status_components;

namespace {
constexpr int kSmokeTrailKind = 1;
constexpr int kFallingSmokeKind = 2;
constexpr double kSmokeTrailSeconds = 20.0;
constexpr float kSmokeDamage = 0.25f;
constexpr int kCameraGoingDown = 4;
constexpr int kCameraDestroyed = 12;
constexpr int kCameraCockpit = 6;
constexpr int kLockedTargetLost = GameEvent::LockedTargetLost;
constexpr double kFinalStatusDelay = 6.5;
constexpr double kFadeInDelay = 3.5;
constexpr double kKillReportDelay = 5.0;
constexpr double kCrashReportDelay = 2.5;
constexpr int kScoreCommand = 22;
constexpr float kRevivalHeight = 5000.0f;

// Relies on the numeric order of the control enumerators: a new one has to lie between these two
// to be accepted.
bool knownControl(int status) { return status >= MStatus::UNCONTROLLED && status <= MStatus::MASTER_CONTROLED; }

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
bool simRunning() { return theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running; }

int objectTypeOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.objectType : 0; }
bool isPlaneType(int t) { return t == OT_HELICOPTER || t == OT_AIRCRAFT || t == OT_CONTROLLED_AIRCRAFT; }

CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
// The entity that launched a weapon, named by the weapon's parent fields.
CEntity* shooterOf(const EntityId& weapon) { return weapon.isNull() ? nullptr : find(weapon.parentId()); }

// Takes ownership of the message: it goes to the mission context when that keeps messages and is
// deleted otherwise, so callers must not touch it afterwards.
void post(MissionMessage* m) {
    if (missionContext() && missionContext()->keepsMissionMessages())
        missionContext()->postMissionMessage(m);
    else
        delete m;
}

// Takes ownership of the event and answers its id, or 0 when nothing was scheduled. In both
// failing cases the event is deleted here, so a caller has just the id to keep.
uint32_t schedule(SimEvent* e, double delay) {
    if (!theSimGameEventHandler) {
        delete e;
        return 0;
    }
    uint32_t id = theSimGameEventHandler->scheduleEvent(e, now() + delay, 0.0);
    if (!id) delete e;
    return id;
}

// A target counts for the player when it is an enemy of the player.
bool countsForPlayer(const CEntity* target) {
    if (!target || !target->descriptor() || !playerEntity || !playerEntity->descriptor()) return false;
    MultiplayerPlayers* mp = multiplayerPlayers();
    // In a session the local player's side comes from the player table; otherwise it comes from
    // the player's entity.
    if (isMultiplayerSession() && mp) return target->descriptor()->side != mp->getPlayerSide(mp->localPlayer());
    return isOtherIdOrSuspended(target->descriptor()->side, playerEntity->descriptor()->side);
}

bool belongsToLocalPlayer(const CEntity* e) {
    MultiplayerPlayers* mp = multiplayerPlayers();
    // Without a session there is a single player, so the answer is yes whatever the entity, null
    // included.
    if (!isMultiplayerSession() || !mp) return true;
    return e && e->descriptor() && mp->getPlayerOfEntity(e->descriptor()->id.packed()) == mp->localPlayer();
}
}  // namespace

// The kind also seeds the life status and the damage level, so the ALIVE or NOT_ACTIVE chosen by
// the factory row at the end becomes the first value of both.
MStatus::MStatus(CEntity* owner, int kind) : _owner(owner), _kind(kind), _lifeStatus(kind), _damageLevel(kind) {}

MStatus::~MStatus() {
    // The timer is cancelled while its id is still known, so that it does not fire for an entity
    // whose status has gone.
    if (_smokeTimer && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_smokeTimer);
    _smokeTimer = 0;
    if (_smoke && theSimEffectManager) theSimEffectManager->destroyEffect(_smoke);
    _smoke = 0;
    if (theSimObjectIndex) theSimObjectIndex->remove(_owner);
}

bool MStatus::isPlayer() const { return _owner && _owner == playerEntity; }

// False outside a session whatever controlledHere answers, so a single-player game takes the local
// branches.
bool MStatus::controlledElsewhere() const { return isMultiplayerSession() && !sc::controlledHere(_owner); }

void MStatus::raise(int eventId) {
    GameEventRecord record(eventId, _owner);
    record.time = now();
    SimListenerRegistry::instance().dispatch(record);
}

void MStatus::handleUncontrolledEnd(int flag) {
    // The full handling (its simulation event, the multiplayer forward) comes with the status
    // issue; the listeners hear of it now.
    if (flag) raise(28);
}

// --- damage ---------------------------------------------------------------------------------

void MStatus::setDamage(float d, int level) {
    // An explicit level from 1 to 5 wins; otherwise the amount picks one. With level -1, 1.0 gives
    // level 5, 0.85 gives level 3, and 0.5 leaves the level alone. Level 4 can come from an
    // explicit level but not from an amount. An amount outside 0..1 is not stored, yet 1.2 still
    // sets level 5.
    if (level >= 1 && level <= 5) {
        _damageLevel = level;
    } else if (d >= 1.0f) {
        _damageLevel = 5;
    } else if (d >= 0.8f) {
        _damageLevel = 3;
    }
    if (d >= 0.0f && d <= 1.0f) _damage = d;
}

void MStatus::applyDamage(float d, int level, const EntityId& attacker) {
    // Done before the early return, so in a session even a hit on a killed entity updates the last
    // attacker.
    if (isMultiplayerSession() && attacker.packed() != 0) _lastAttacker = attacker;
    if (_lifeStatus == KILLED) return;
    // The machine that controls the entity decides what an amount means. Here the level is taken
    // as given and not derived: 0.9 with level -1 stores the damage but leaves the level as it
    // was.
    if (controlledElsewhere()) {
        if (level >= 1 && level <= 5) _damageLevel = level;
        if (d >= 0.0f && d <= 1.0f) _damage = d;
    } else {
        setDamage(d, level);
    }
    // The cases let the life status move forward from earlier states, so a second level 3 on a
    // DAMAGED entity does not run its handler again, and a DESTROYED one does not become KILLED.
    switch (_damageLevel) {
    case 3:
        if (_lifeStatus == ALIVE) {
            _lifeStatus = DAMAGED;
            onDamaged(_damage);
            if (!attacker.isNull()) _lastAttacker = attacker;
        }
        break;
    case 4:
        if (_lifeStatus == ALIVE || _lifeStatus == DAMAGED) {
            // Set before the handler runs, because finishDestruction and updateVisualState branch
            // on it.
            _lifeStatus = DESTROYED;
            onDestroyed(attacker);
        }
        break;
    case 5:
        if (_lifeStatus == ALIVE || _lifeStatus == DAMAGED) {
            _lifeStatus = KILLED;
            if (!attacker.isNull()) _lastAttacker = attacker;
            // A kill without an attacker passes on the last one known, so an aircraft that crashes
            // after being hit is credited to whoever hit it.
            onKilled(_lastAttacker);
        }
        break;
    default:
        break;
    }
    // Sent after the handlers, so the listeners get the life status that this damage led to.
    DamageEventRecord record(_owner, _damage, attacker.packed(), _lifeStatus);
    record.time = now();
    SimListenerRegistry::instance().dispatch(record);
    if (_lifeStatus == ALIVE) showDamage(attacker);
    reportLoss(_lastAttacker);
}

void MStatus::removeTanker() {
    // Entities without the tanker mark are left alone, so both loss handlers can call this without
    // asking first.
    if (!_owner || !_owner->descriptor() || !_owner->descriptor()->tanker) return;
    if (theFormationsManager) theFormationsManager->getTankers().remove(_owner);
    if (_owner->cockpit()) _owner->cockpit()->onTankerLost();
}

const EffectRecord* MStatus::smokeEffect() const {
    return theSimEffectManager ? theSimEffectManager->effect(_smoke) : nullptr;
}

void MStatus::startSmoke(int kind) {
    // Ends the running effect and cancels its timer, so one entity has one trail. A caller that
    // wants a timer must set it after this call.
    endSmoke();
    if (!theSimEffectManager) return;
    // The trail starts at the owner's place and follows it; no speed or height limits.
    _smoke = theSimEffectManager->createEffect(_owner, kind, nullptr, nullptr, 0, -1.0f, -1.0f, -1.0f, -1.0f);
}

Vec3 MStatus::smokePoint() const {
    // A zero vector stands for no point: the entity is not a controlled aircraft, has no motion,
    // or its pose cannot be told.
    if (objectTypeOf(_owner) != OT_CONTROLLED_AIRCRAFT || !_owner->motion()) return Vec3();
    Pose pose;
    if (!sc::poseAt(_owner, now(), pose)) return Vec3();
    return pose.position;
}

void MStatus::onDamaged(float) {
    if (!controlledElsewhere()) sc::sensorHit(_owner);
    removeTanker();
    // Dropping control stops the brain before the falling motion takes over.
    switchControlStatus(UNCONTROLLED);
    updateVisualState();
    if (sc::currentMotionType(_owner) != 20) sc::startFallingMotion(_owner, now());
    if (isPlaneType(objectTypeOf(_owner))) startSmoke(kFallingSmokeKind);
    // isPlayer compares with playerEntity, which the switch to UNCONTROLLED does not clear, so it
    // still holds for the player's own aircraft here.
    if (isPlayer() && !isEjected()) {
        MissionSoundsManager::instance().playPhrase("EJECT_MESSAGE", _owner, 0, 0, 0);
        if (theCameraManager) theCameraManager->switchCamera(kCameraGoingDown, _owner, now(), 0, 0, true);
        if (_owner->cockpit()) _owner->cockpit()->stop();
    }
    raise(29);
}

void MStatus::notifyLockedTarget() {
    if (!playerCockpit || !_owner || !_owner->descriptor()) return;
    // Compared by identity with the target locked in the player's cockpit; the loss of any other
    // entity posts nothing.
    if (playerCockpit->getLockedTarget() == _owner->descriptor()->id && theSimGameEventHandler) {
        GameEventPayload none;
        theSimGameEventHandler->postGameEvent(kLockedTargetLost, &none);
    }
}

// The DESTROYED path shares the teardown with onKilled, but counts no death, credits no kill and
// leaves the quick mission score alone.
void MStatus::onDestroyed(const EntityId&) {
    if (!controlledElsewhere()) {
        sc::sensorDestroyed(_owner);
        sc::sensorKill(_owner);
    }
    notifyLockedTarget();
    switchControlStatus(UNCONTROLLED);
    if (isPlayer() && !isEjected() && theCameraManager)
        theCameraManager->switchCamera(kCameraDestroyed, _owner, now(), 0, 0, true);
    finishDestruction();
}

void MStatus::sendScore(int kills, int deaths) {
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (!mp) return;
    // The others learn it from the command; the game's own table (which a late joiner is sent)
    // takes it here, as the router never hands a machine its own messages.
    mp->setPlayerScore(mp->localPlayer(), kills, deaths);
    // Without a ready router the score stays in the local table and no command is built.
    if (!netMessageRouterReady()) return;
    sendNetMessage(new ControlMessage(kScoreCommand, mp->localPlayer(), kills, deaths, MultiplayerPlayers::kEveryPlayer));
}

void MStatus::onKilled(const EntityId&) {
    if (simRunning() && !controlledElsewhere()) {
        sc::sensorDestroyed(_owner);
        sc::sensorKill(_owner);
    }
    // Deaths are counted on the machine that controls the entity, so one loss in a session is not
    // counted again on the others.
    if (!controlledElsewhere()) {
        ++_deaths;
        if (isMultiplayerSession()) {
            sendScore(_kills, _deaths);
            if (_owner->cockpit() && multiplayerPlayers() && multiplayerPlayers()->gameMode())
                _owner->cockpit()->showScore(_kills, _deaths);
        }
    }
    if (objectTypeOf(_owner) == OT_CONTROLLED_AIRCRAFT) {
        // A known attacker goes through creditKill, which makes its own announcement; without one
        // the loss is announced as a crash.
        if (!_lastAttacker.isNull())
            creditKill();
        else if (isMultiplayerSession())
            announceKill(true, nullptr);
    }
    if (missionContext() && missionContext()->quickMissionMode() != 0 && _owner->cockpit()) {
        // The two scores move in opposite directions: from 0 and 0, the loss of an entity whose
        // side is accepted gives 1 and -1, any other loss gives -1 and 1.
        int first = missionContext()->acceptsSide(_owner) ? 0 : 1;
        ++quickMissionScore[first];
        --quickMissionScore[1 - first];
    }
    notifyLockedTarget();
    if (isPlayer() && !isEjected()) {
        const char* name = _owner->descriptor() && _owner->descriptor()->name() ? _owner->descriptor()->name() : "";
        playerNotice(std::string("your aircraft ") + name + (_lastAttacker.isNull() ? " crashed" : " was shot down") +
                     " at " + std::to_string(int(now())) + " s");
    }
    if (isPlayer() && !isEjected() && theCameraManager)
        theCameraManager->switchCamera(kCameraDestroyed, _owner, now(), 0, 0, true);
    if (_owner->cockpit()) _owner->cockpit()->notifyLinkedUnits();
    sc::brainEntityDestroyed(_owner);
    removeTanker();
    // reviveAircraft turns away an entity that is not UNCONTROLLED, so the revival queued in
    // finishDestruction depends on this switch.
    switchControlStatus(UNCONTROLLED);
    finishDestruction();
}

void MStatus::finishDestruction() {
    if (_lifeStatus == DESTROYED) sc::setShapeActive(_owner, false);
    if (_owner->motion()) {
        const double t = now();
        // The pose is taken before the motion stops. It places the explosion now, and
        // reviveAircraft later hands it to spawnRingPoint to find a place near the loss.
        sc::poseAt(_owner, t, _lastPose);
        if (simRunning()) sc::stopMotion(_owner, t);
        if (theSimEffectManager) theSimEffectManager->createExplosion(_owner, _lastPose, 0);
    }
    if (missionContext()) missionContext()->addRecentEvent(MissionContext::kExplosionEvent, _owner, now());
    updateVisualState();
    sc::stopEngineSound(_owner);
    if (isPlayer() && theSpeechManager)
        for (int slot = 0; slot < 3; ++slot) theSpeechManager->stopSlot(slot);
    _rwrMode = 0;
    endSmoke();
    sc::stopBrain(_owner);
    const int type = objectTypeOf(_owner);
    const int code = _owner->descriptor() ? _owner->descriptor()->typeCode : 0;
    // Buildings stay solid after their loss, except those with type codes 410 and 420; everything
    // else leaves the collision system.
    bool keepsCollision = isBuildingType(type) && code != 410 && code != 420;
    if (!keepsCollision) sc::unregisterCollision(_owner);
    raise(0);
    // Read before scheduleRevival below spends one: with a single revival left this is true,
    // although the count is 0 when the method returns.
    bool revivalFollows = isRevivalEnabled() && revivalsLeft(_owner) > 0;
    bool missionFlag = missionContext() && missionContext()->keepsPlayerAfterLoss();
    if (isPlayer() && !revivalFollows && simRunning() && !isEjected() && !missionFlag) {
        // With no revival to come, the loss is final for the player: the fade-in follows after 3.5
        // s and the final status after 6.5 s. In game mode the fade-in is left out.
        schedule(new SetFinalStatusEvent(_owner), kFinalStatusDelay);
        if (!(multiplayerPlayers() && multiplayerPlayers()->gameMode()))
            schedule(new FadeInEvent, kFadeInDelay);
    }
    if (_owner->descriptor()) _owner->descriptor()->setFlag(0);
    // Asked on the controlling machine alone, so that a session spends and schedules the revival
    // in one place.
    if (sc::controlledHere(_owner)) scheduleRevival();
}

void MStatus::showDamage(const EntityId& attacker) {
    if (objectTypeOf(_owner) != OT_CONTROLLED_AIRCRAFT || !(_damage > 0.0f)) return;
    if (_owner->cockpit()) _owner->cockpit()->applyDamage(_damage, attacker);
    // A running timer blocks a new trail: damage of 0.3 starts one for 20 s, and a further hit to
    // 0.4 within that time starts none. Lost entities are excluded because finishDestruction has
    // ended their smoke.
    if (_damage >= kSmokeDamage && _smokeTimer == 0 && _lifeStatus != DESTROYED && _lifeStatus != KILLED) {
        startSmoke(kSmokeTrailKind);
        // Must follow startSmoke, which goes through endSmoke and would cancel a timer set
        // earlier.
        _smokeTimer = schedule(new EndSmokeTrailEvent(_owner), kSmokeTrailSeconds);
    }
}

void MStatus::onSmokeTimer() {
    // Heavy damage keeps the trail for good (and the timer set, so no new trail starts).
    if (_damage >= 0.5f) return;
    // This timer has just run out, so its id is cleared before endSmoke can try to cancel it.
    _smokeTimer = 0;
    endSmoke();
}

// Clears both handles along with the effect and the timer, so a second call does nothing.
void MStatus::endSmoke() {
    if (_smoke && theSimEffectManager) theSimEffectManager->destroyEffect(_smoke);
    _smoke = 0;
    if (_smokeTimer && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_smokeTimer);
    _smokeTimer = 0;
}

void MStatus::reportLoss(const EntityId& attacker) {
    if (!simRunning() || (_lifeStatus != DESTROYED && _lifeStatus != KILLED)) return;
    // With an attacker the kill report follows after 5 s, and a splash message goes out at once if
    // the shooter can still be found. Without one the loss counts as a crash: a wingman-down
    // message now and, for a controlled aircraft, a crash report after 2.5 s.
    if (!attacker.isNull()) {
        CEntity* shooter = shooterOf(attacker);
        schedule(new FlightControllerReport(1, shooter, _owner), kKillReportDelay);
        if (shooter) post(new SplashMessage(shooter, _owner, find(attacker)));
    } else {
        post(new WingmanDownMessage(_owner));
        if (objectTypeOf(_owner) == OT_CONTROLLED_AIRCRAFT) schedule(new FlightControllerCrashedReport(_owner), kCrashReportDelay);
    }
}

// Credits the launcher of the last attacking weapon, found through the weapon's parent fields. If
// the launcher is gone or the side test rejects the pair, nothing is counted or announced.
void MStatus::creditKill() {
    CEntity* shooter = shooterOf(_lastAttacker);
    if (!shooter || !shooter->status() || !shooter->descriptor() || !_owner->descriptor()) return;
    if (!isOtherIdOrSuspended(shooter->descriptor()->side, _owner->descriptor()->side)) return;
    MStatus* s = shooter->status();
    const bool local = belongsToLocalPlayer(shooter);
    // In a session the count rises on the machine whose player owns the shooter, and that machine
    // sends the score on below.
    if (!isMultiplayerSession() || local) ++s->_kills;
    if (!isMultiplayerSession()) return;
    if (!isEjected()) announceKill(false, shooter);
    if (local) {
        if (shooter->cockpit() && multiplayerPlayers() && multiplayerPlayers()->gameMode())
            shooter->cockpit()->showScore(s->_kills, s->_deaths);
        sendScore(s->_kills, s->_deaths);
    }
}

void MStatus::announceKill(bool crash, CEntity* killer) {
    // Speaks for the local player's own loss, so in a session the announcement comes from the
    // victim's machine and is not repeated by the others.
    if (!isPlayer() || objectTypeOf(_owner) != OT_CONTROLLED_AIRCRAFT || !multiplayerPlayers()) return;
    MultiplayerPlayers& mp = *multiplayerPlayers();
    std::string own = mp.getPlayerName(mp.localPlayer());
    if (crash) {
        mp.sendChatText(own + MultiplayerPlayers::crashText(), MultiplayerPlayers::kEveryPlayer, 0);
        return;
    }
    std::string name;
    if (killer && killer->descriptor()) {
        int slot = mp.getPlayerOfEntity(killer->descriptor()->id.packed());
        // Player slots count from 1. A lower answer means that no player flies the killer, so a
        // name is taken from its descriptor, the second text standing in when the first is empty
        // or "[None]".
        if (slot >= 1)
            name = mp.getPlayerName(slot);
        else {
            name = killer->descriptor()->getText1();
            if (name.empty() || name == "[None]") name = killer->descriptor()->getText2();
        }
    }
    mp.sendChatText(own + MultiplayerPlayers::killText() + name, MultiplayerPlayers::kEveryPlayer, 0);
    mp.showChatText(std::string(MultiplayerPlayers::killedByText()) + name);
}

// --- hits -----------------------------------------------------------------------------------

void MStatus::playHitForce(CEntity* weapon, bool destroyed, float damage) {
    if (!isPlayer() || !playerInputDevice()) return;
    int code = weapon && weapon->descriptor() ? weapon->descriptor()->typeCode : 0;
    // The weapon's type code picks the strength of the jolt: 565 gives the weak one, and codes not
    // listed give none.
    switch (code) {
    case 560: case 570: case 580: case 590: case 600: case 610: playerInputDevice()->StartAttackedForce(); break;
    case 565: playerInputDevice()->StartAttackedWeakForce(); break;
    default: break;
    }
    if (destroyed) {
        if (_hitShaking) playerInputDevice()->StopStallShake();
        _hitShaking = false;
        // _hitShaking remembers that the shake runs, so further heavy hits do not start it again,
        // and the crash above stops it before its own effect plays.
        playerInputDevice()->StartCrash();
    } else if (damage > 0.5f && !_hitShaking) {
        _hitShaking = true;
        playerInputDevice()->StartStallShake();
    }
}

void MStatus::onWeaponHit(const EntityId& weapon, DamageRecord& hit) {
    // An invulnerable player hears the hit but takes no damage and sends no report.
    if (isPlayer() && GameplayOptions::instance().invulnerable()) {
        CEntity* w = find(weapon);
        if (w && theSpeechManager) {
            // Static, so the pause of 2 s between voices for code 565 lasts across calls; other
            // codes play their voice at each hit.
            static IntervalTimer weakHitVoice(2.0);
            int code = w->descriptor() ? w->descriptor()->typeCode : 0;
            if (code != 565)
                theSpeechManager->playVoice(0x12002000);
            else if (weakHitVoice.isDue(now()))
                theSpeechManager->playVoice(0x12003000);
        }
        return;
    }
    // The hit is worked out on a copy, and _damage itself changes later in applyDamage. The result
    // is the new total, not the increase.
    float damage = _damage;
    bool destroyed = false;
    if (!sc::computeDamage(_owner, hit, damage, destroyed)) return;
    // One's own weapon: its parent fields name the owner.
    if (_owner->descriptor() &&
        weapon.parentId() == EntityId(_owner->descriptor()->id.objectType, _owner->descriptor()->id.sequence))
        return;
    // Measured as growth of the total: from 0.40 to 0.405 adds less than 0.01 and is ignored, 0.45
    // goes on. A destroying hit passes whatever its amount.
    if (!destroyed && damage - _damage < 0.01f) return;
    // An entity controlled elsewhere is not changed here: the hit is reported, and receiveHit is
    // the way in for such a report on the controlling side. The player's own message is posted
    // here because the shooter is the local player.
    if (controlledElsewhere()) {
        sc::sendHitReport(_owner, weapon.packed(), destroyed, damage);
        CEntity* shooter = shooterOf(weapon);
        if (shooter && shooter == playerEntity && damage > _damage && countsForPlayer(_owner))
            post(new PlayerHitMessage(shooter, _owner, find(weapon), 1, destroyed ? 1 : 0));
    } else if (simRunning()) {
        registerHit(weapon, destroyed, damage);
    }
}

void MStatus::registerHit(const EntityId& weapon, bool destroyed, float damage) {
    CEntity* shooter = shooterOf(weapon);
    // A hit whose launcher can no longer be found is dropped whole, before any damage, message or
    // record.
    if (!shooter) return;
    CEntity* w = find(weapon);
    const float before = _damage;
    playHitForce(w, destroyed, damage);
    if (w) {
        _lastAttacker = weapon;
        sc::tellBrainAttacker(_owner, shooter);
        // A kill asks for level 5 outright. Any other hit passes -1, so that setDamage derives the
        // level from the total: 0.85 gives level 3.
        if (destroyed)
            applyDamage(0.0f, 5, weapon);
        else if (damage > 0.0f)
            applyDamage(damage, -1, weapon);
    }
    // A kill stores a damage of 0, so the comparison alone would miss it; destroyed is tested as
    // well.
    const bool grew = _damage > before || destroyed;
    if (shooter == playerEntity && grew) {
        MissionSoundsManager::instance().onFriendlyFire(shooter, _owner);
        if (countsForPlayer(_owner)) post(new PlayerHitMessage(shooter, _owner, w, 1, destroyed ? 1 : 0));
    }
    // The record carries whole percent, cut off and not rounded: 0.456 becomes 45.
    HitEventRecord record(_owner, static_cast<int>(damage * 100.0f), destroyed, w);
    record.time = now();
    SimListenerRegistry::instance().dispatch(record);
    if (isPlayer()) post(new PlayerWasHitMessage(_owner, w, 1, destroyed ? 1 : 0));
}

// Reports count on the machine that controls the entity. One without an attacker must come from
// the host; any other must come from the player who owns the attacker or its launcher.
bool MStatus::acceptsReportFrom(int sender, const EntityId& attacker) const {
    if (!sc::controlledHere(_owner)) return false;
    if (attacker.isNull()) return sender == MultiplayerPlayers::kHostPlayer;
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (!mp) return false;
    // The attacker is a weapon (its launcher in the parent fields) or the shooter itself.
    EntityId shooter = attacker.parentId().isNull() ? attacker : attacker.parentId();
    return mp->getPlayerOfEntity(shooter.packed()) == sender || mp->getPlayerOfEntity(attacker.packed()) == sender;
}

// The network way into registerHit; false tells the caller that the sender was turned down and
// nothing changed.
bool MStatus::receiveHit(int sender, const EntityId& weapon, bool destroyed, float damage) {
    if (!acceptsReportFrom(sender, weapon)) return false;
    registerHit(weapon, destroyed, damage);
    return true;
}

bool MStatus::receiveDamage(int sender, float damage, int level, const EntityId& attacker) {
    if (!acceptsReportFrom(sender, attacker)) return false;
    applyDamage(damage, level, attacker);
    return true;
}

// --- control --------------------------------------------------------------------------------

void MStatus::switchControlStatus(int next) {
    if (next == _controlStatus) return;
    // An unknown status on either side leaves everything as it is, without messages or teardown.
    if (!knownControl(_controlStatus) || !knownControl(next)) return;
    if (_controlStatus == PLAYER_CONTROLLED && next != PLAYER_CONTROLLED)
        post(new PlayerControlMessage(_owner, 1));
    else if (next == PLAYER_CONTROLLED)
        post(new PlayerControlMessage(_owner, 0));
    // In a session a player-controlled entity may belong to another machine; the cockpit and the
    // player globals must follow the local one alone.
    const bool here = !isMultiplayerSession() || sc::controlledHere(_owner);
    // First the old mode is taken down, then the new one is set up, so that both never run
    // together.
    switch (_controlStatus) {
    case MISSION_CONTROLLED:
        sc::stopBrain(_owner);
        sc::sensorKill(_owner);
        break;
    case PLAYER_CONTROLLED:
        if (here) {
            if (_owner && _owner->cockpit()) _owner->cockpit()->stop();
            sc::registerCollision(_owner, 0);
        }
        break;
    default:
        break;
    }
    switch (next) {
    case UNCONTROLLED:
        sc::stopBrain(_owner);
        break;
    case BRAIN_CONTROLLED:
        if (sc::setAutomaticControl(_owner)) {
            sc::setUpdateRate(_owner, 2);
            sc::autopilotTakeOver(_owner);
        }
        // A character script takes the place of the plain brain, so the brain is started just for
        // entities without one.
        if (!sc::hasCharacterScript(_owner)) sc::initBrain(_owner, 0);
        break;
    case MISSION_CONTROLLED:
        if (sc::hasCharacterScript(_owner)) {
            sc::startCharacterScript(_owner);
        } else {
            sc::sensorRestart(_owner);
            sc::initBrain(_owner, 0);
        }
        break;
    case PLAYER_CONTROLLED:
        if (here && _owner) {
            // The entity, cockpit and identity of the player are changed together, before the
            // cockpit starts, since isPlayer and the target check read them.
            playerEntity = _owner;
            playerCockpit = _owner->cockpit();
            if (_owner->descriptor()) playerEntityId = _owner->descriptor()->id;
            if (_owner->cockpit()) _owner->cockpit()->start();
            const double t = now();
            // An aircraft that stands still or runs another motion type gets no stick, control
            // modes, loadout or update rate here.
            if (sc::currentMotionType(_owner) == 30 && sc::speedAt(_owner, t) > 0.0f) {
                sc::sendPlayerStick(_owner, t);
                sc::setPlayerControlModes(_owner);
                if (missionContext()) missionContext()->applyPlayerLoadout(_owner);
                sc::setUpdateRate(_owner, 1);
            }
        }
        sc::registerCollision(_owner, 1);
        raise(11);
        if (playerInputDevice()) playerInputDevice()->StopAllEffects();
        break;
    default:
        break;
    }
    // Changed last, so code called above that asks for the control status still gets the old one.
    _controlStatus = next;
}

void MStatus::revive(bool forced, const Pose& pose) {
    if (_lifeStatus == DESTROYED && !forced) return;
    sc::setShapeActive(_owner, true);
    sc::resetEngineSound(_owner);
    // An unforced call on a KILLED entity brings back its shape and sound but leaves motion, life
    // status and damage as they are.
    if (!(_lifeStatus == KILLED && !forced)) {
        restartMotion(pose);
        _lifeStatus = ALIVE;
        // The level must go back too. If 5 stayed, the next light hit of 0.1 with level -1 would
        // not change it, and applyDamage would kill the entity at once.
        _damageLevel = 1;
        _lastAttacker = nullEntityId;
        _damage = 0.0f;
    }
    updateVisualState();
}

void MStatus::updateVisualState() {
    // DESTROYED has no variant of its own, and an entity without a damaged or destroyed model
    // keeps the one it shows.
    if (_lifeStatus == ALIVE)
        sc::setModelVariant(_owner, 1);
    else if (_lifeStatus == DAMAGED && sc::hasDamagedModel(_owner))
        sc::setModelVariant(_owner, 2);
    else if (_lifeStatus == KILLED && sc::hasDestroyedModel(_owner))
        sc::setModelVariant(_owner, 3);
}

void MStatus::restartMotion(const Pose& pose) {
    const double t = now();
    // The control status picks what restarts, so callers set it first; UNCONTROLLED restarts
    // nothing.
    switch (_controlStatus) {
    case BRAIN_CONTROLLED:
        if (!sc::hasBrain(_owner)) break;
        sc::startFlightModel(_owner, false, pose, t);
        sc::initBrain(_owner, 0);
        break;
    case PLAYER_CONTROLLED:
        sc::initBrain(_owner, 0);
        sc::startFlightModel(_owner, true, pose, t);
        break;
    case MISSION_CONTROLLED:
        if (sc::hasBrain(_owner)) sc::initBrain(_owner, 0);
        sc::sensorRestart(_owner);
        // A path motion starts from the named path and the time; the given pose is not used.
        if (const char* path = sc::brainPathName(_owner)) sc::startPathMotion(_owner, path, t);
        break;
    default:
        break;
    }
}

void MStatus::reviveAircraft(bool asPlayer) {
    // Both loss handlers leave the entity UNCONTROLLED, so one that has a controller was revived
    // already or not lost.
    if (_controlStatus != UNCONTROLLED) return;
    raise(28);
    const bool here = sc::controlledHere(_owner);
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (isMultiplayerSession() && here && isPlayer() && mp)
        mp->sendChatText(mp->getPlayerName(mp->localPlayer()) + MultiplayerPlayers::revivalText(),
                         MultiplayerPlayers::kEveryPlayer, 0);
    Pose at;
    // Game mode has its own spawn points. Otherwise the place comes from the last pose, 5000 above
    // the terrain: ground at 300 gives a height of 5300, and without terrain data the ground
    // counts as 0.
    if (isMultiplayerSession() && mp && mp->gameMode()) {
        int owner = _owner->descriptor() ? mp->getPlayerOfEntity(_owner->descriptor()->id.packed()) : -1;
        at = mp->spawnPoint(owner);
    } else {
        at = MultiplayerPlayers::spawnRingPoint(1, _lastPose);
        float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(at.position.x, at.position.y) : 0.0f;
        at.position.z = ground + kRevivalHeight;
    }
    if (_owner->cockpit()) _owner->cockpit()->reset();
    if (asPlayer) {
        switchControlStatus(simRunning() || isPlayer() ? PLAYER_CONTROLLED : BRAIN_CONTROLLED);
    } else {
        switchControlStatus(BRAIN_CONTROLLED);
        sc::initBrain(_owner, 1);
    }
    _ejected = 0;
    // Comes after the control switch, because restartMotion inside it goes by the control status;
    // forced lets it bring back KILLED and DESTROYED entities.
    revive(true, at);
    Pose ahead;
    sc::poseAt(_owner, now() + 1.0, ahead);
    if (isMultiplayerSession() && isPlayer() && here && mp)
        mp->setEntityControl(_owner, PLAYER_CONTROLLED);
    sc::resetArticulation(_owner);
    sc::registerCollision(_owner, 1);
    sc::setModelVariant(_owner, 1);
    // Also clears the timer that heavy damage leaves set, which would keep showDamage from
    // starting a trail in the new life.
    endSmoke();
    _rwrMode = 1;
    sc::sendCockpitValue(_owner, now());
    if (_owner->cockpit()) _owner->cockpit()->restartSubComponent();
    if (asPlayer && (!isMultiplayerSession() || here)) {
        if (playerCockpit) playerCockpit->setCockpitViewActive(0);
        if (theCameraManager) theCameraManager->switchCamera(kCameraCockpit, playerEntity, now(), 0, 0, true);
    }
}

void MStatus::restore(float damage, int life, int control, const Pose& pose, bool keepSmoke) {
    switchControlStatus(control);
    revive(true, pose);
    // revive has just set the entity ALIVE with no damage, so the saved values are written after
    // it, and the model is chosen again to match them.
    _lifeStatus = life;
    _damage = damage;
    if (!keepSmoke) endSmoke();
    restartMotion(pose);
    updateVisualState();
    // A cockpit that was running (2 running, 4 updated, 5 changed) starts again.
    if (MCockpit* c = _owner->cockpit()) {
        const int s = c->state();
        if (s == CockpitComponent::Running || s == CockpitComponent::Updated || s == CockpitComponent::Changed) c->start();
    }
}

namespace {
// The entity's floor builds, asks and deletes its status component through this row.
[[maybe_unused]] const bool statusRowFilled = [] {
    StatusComponentRow& row = entityComponents.status;
    row.make = [](CEntity* owner, bool alive) -> MStatus* {
        // Answers null when memory runs out instead of throwing, so the caller has to check.
        return new (std::nothrow) MStatus(owner, alive ? MStatus::ALIVE : MStatus::NOT_ACTIVE);
    };
    row.destroy = [](MStatus* status) { delete status; };
    row.damage = [](const MStatus& status) { return status.damage(); };
    row.setDamage = [](MStatus& status, float damage, int level) { status.setDamage(damage, level); };
    row.applyDamage = [](MStatus& status, float damage, int level, const EntityId& attacker) {
        status.applyDamage(damage, level, attacker);
    };
    return true;
}();
}  // namespace
