/*
 * Carries a pooled weapon through repeated flights: launch loads its values and motion, a stored
 * fire request gives it something to fly at, fire puts it in the air, and explode brings it to
 * rest, deals the damage and tells the listener. Derived classes decide how a request is taken,
 * which entities are victims and what follows fire and explode. These paths share _inFlight,
 * _state, _stateTime and the fire request, so the request has to be stored before fire. Static
 * initialisers at the end register the weapon creators and link collisions to explode.
 */
#include "Weapons/MWeapon.h"

#include <cmath>
#include <new>

#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/WeaponAim.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/DamageRecord.h"
#include "Weapons/WeaponEntity.h"
#include "Weapons/WeaponMotionParams.h"
#include "Weapons/WeaponTimers.h"
#include "debrief/WeaponFiredMessage.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"
#include "radio/MissionSoundsManager.h"

namespace {

// The last gun-fire call of the process; negative until the first gun fire of a mission.
double g_gunCallTime = -1.0;
constexpr double kGunCallInterval = 30.0;

bool hasMotorSound(int subtype) {
    switch (subtype) {
        case 500: case 510: case 520: case 560: case 570: case 580: case 590: case 600: case 610: case 620:
        case 630: case 635: case 640: case 650: case 655: case 660: return true;
        default: return false;
    }
}

bool isPlayer(const CEntity* e) {
    return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id == playerEntityId;
}

// Without a player, a formations manager or a formation for the player the answer is false, and
// radioCall then gives no warning for the target.
bool inPlayersFlight(const CEntity* e) {
    if (!e || !playerEntity || !theFormationsManager) return false;
    const Formation* f = theFormationsManager->getFormationOf(playerEntity);
    return f && f->sameFormation(e);
}

std::string voiceOf(const CEntity* e) {
    return e && e->engineSound() ? e->engineSound()->voicePrefix() : std::string();
}

bool sessionRuns() { return isMultiplayerSession(); }

// An entity without net control counts as controlled here, so the blast damage of such a weapon is
// worked out on this computer.
bool controlledHere(const CEntity* e) { return !e->netControl() || e->netControl()->isLocal(); }

}  // namespace

bool isPlayersEnemy(const CEntity* e) {
    if (!e || !e->descriptor()) return false;
    const int side = e->descriptor()->side;
    if (playerEntity && playerEntity->descriptor()) return isOtherIdOrSuspended(side, playerEntity->descriptor()->side);
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (isMultiplayerSession() && mp) {
        const int own = mp->getPlayerSide(mp->localPlayer());
        // Sides other than 1 and 2 are not hostile in this branch: with the local player on side
        // 2, side 1 is an enemy while sides 2 and 3 are not.
        return (side == 1 && own != 1) || (side == 2 && own != 2);
    }
    return side == 2 || side == 3;
}

MWeapon::MWeapon(const EntityId& description) : _weaponId(description), _launcher(description.parentId()) {
    if (CEntity* l = _launcher.get())
        if (l->motion()) _pose = l->motion()->getLocation(SimTime(0.0));
}

MWeapon::~MWeapon() = default;

double MWeapon::simTime() const { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

void MWeapon::resetGunCallTime() { g_gunCallTime = -1.0; }

int MWeapon::subtype() const { return _descriptor ? _descriptor->typeCode : 0; }

// Compares identities alone, so the answer holds even when the launcher entity can no longer be
// found.
bool MWeapon::launchedByPlayer() const { return !playerEntityId.isNull() && _weaponId.parentId() == playerEntityId; }

int MWeapon::kindOfMotion(int objectType) {
    switch (objectType) {
        case OT_BALLISTIC_WEAPON: return 28;
        case OT_FIXED_WEAPON: return 24;
        case OT_HOMING_WEAPON: return 23;
        case OT_GUIDED_WEAPON: return 26;
        case OT_MINE_WEAPON: return 25;
        default: return 0;
    }
}

int MWeapon::stationClass(const CEntity* weapon) {
    if (!weapon || !weapon->descriptor()) return 5;
    return WeaponSubtype::weaponClass(weapon->descriptor()->typeCode, weapon->descriptor()->getFlag() != 0);
}

int MWeapon::maxNumInAir() const { return WeaponMotionParams::lookup(subtype(), 0).maxNumInAir; }
float MWeapon::fireReleaseInterval() const { return WeaponMotionParams::lookup(subtype(), 0).fireReleaseInterval; }
float MWeapon::reactionTime() const { return WeaponMotionParams::lookup(subtype(), 0).reactionTime; }
Vec3 MWeapon::fireEndVector() const {
    const float* v = WeaponMotionParams::lookup(subtype(), 0).fireEndVec;
    return Vec3(v[0], v[1], v[2]);
}

double MWeapon::timeToImpact() const {
    if (!_motion || !_motion->currentMotion()) return 0.0;
    const double left = _motion->currentMotion()->timeLeftToUse(SimTime(simTime())).seconds();
    if (left < 0.0) return 0.0;
    return left > 300.0 ? 60.0 : left;
}

MotionLimits MWeapon::motionLimits(int, int, int) {
    if (!motion() || !motion()->currentMotion()) return MotionLimits();
    const SimTime now(simTime());
    return motion()->currentMotion()->launchEnvelope(motion()->getLocation(now), motion()->getVelocity(now), nullptr);
}

int MWeapon::notifyNearTarget(double) {
    if (_nearTargetNotified) return 0;
    // fire, netActivate and netDeactivate clear this flag, so one flight announces itself once at
    // most. It is set even when there is no event handler to post to.
    _nearTargetNotified = 1;
    if (theSimGameEventHandler) {
        GameEventPayload payload;
        payload.word0 = reinterpret_cast<intptr_t>(this);
        payload.word1 = 0;
        theSimGameEventHandler->postGameEvent(kNearTargetEvent, &payload);
    }
    return 1;
}

void MWeapon::onExplode(float) {}

// Goes through the virtual setFireRequest, so the derived class decides what an aim given in
// flight does.
void MWeapon::setTarget(const WeaponAim& aim, double) {
    FireRequest r;
    r.aim = aim.pose;
    r.target = EntityRef(aim.target);
    r.quality = aim.quality;
    setFireRequest(r);
}

void MWeapon::setTarget(const GunBulletAim& aim, double time) { setTarget(aim.aim, time); }

void MWeapon::launch(const WeaponLaunchRecord& r, WeaponExplosionListener* listener) {
    _pressure = r.pressure;
    _radius = r.radius;
    _weight = r.weight;
    _drag = r.drag;
    _maxRange = r.maxRange;
    _penetrationFactor = r.penetrationFactor;
    // The search sphere is wider than the blast by kSearchMargin: a blast radius of 30 m is
    // searched out to 50 m.
    _searchRadius = _radius + kSearchMargin;
    if (_motion) {
        // The object type in the weapon's identity picks the motion model, not the launch record.
        // fire later restarts the model that is set up here.
        _motion->createMotion(kindOfMotion(_weaponId.objectType));
        _motion->promotePending();
    }
    _listener = listener;
    // The model it is drawn with in flight; the station draws it while it hangs there.
    if (_visualSettings && r.graphicRep > 0) _visualSettings->setModel(0, r.graphicRep, EntityVisualSettings::INTACT);
}

bool MWeapon::hasGraphicObject() const {
    return _visualSettings && _visualSettings->mainModelCount() > 0 && _visualSettings->mainModel();
}

void MWeapon::showInFlight(double time) {
    if (!_shape || !hasGraphicObject()) return;
    _shape->activate();
    _shape->update(time, 0);
}

void MWeapon::hideAtRest() {
    // Tests the same condition as showInFlight, so a shape that was not activated for want of a
    // model is not deactivated either.
    if (_shape && hasGraphicObject()) _shape->deactivate();
}

void MWeapon::setStartPose(const Pose& pose, double) {
    if (!_inFlight) _pose = pose;
}

// Resets the state of the flight first, then restarts the motion, shows the model, and runs onFire
// before the message, the radio call and the sounds. The listeners and the radio call read the
// stored fire request, so a stale request would give them the previous flight's target.
void MWeapon::fire(double time, const Pose& pose, const Vec3& velocity, int, int explodeMode) {
    const int code = subtype();
    // Gun bullets send no fired record, and explode leaves out their exploded record in the same
    // way.
    if (code != WeaponSubtype::GunBullet && theSimGameEventHandler)
        theSimGameEventHandler->notifyListeners(
            WeaponEventRecord(WeaponEventRecord::kFired, this, _fireRequest.aim, _fireRequest.target.get()));
    _fired = 1;
    _inFlight = 1;
    _explodeMode = explodeMode;
    _state = InAir;
    _nearTargetNotified = 0;
    // radioCall uses this as its clock for gun calls, so it has to be set before that call.
    _stateTime = time;
    _pose = pose;
    _velocity = velocity;
    if (_motion) _motion->restartCurrentMotion(SimTime(time), pose, velocity);
    showInFlight(time);
    if (_shape) _shape->update(time, 0);
    _launchPose = pose;
    _launchTime = time;
    onFire(time);
    CEntity* l = launcher();
    if (l && isPlayer(l) && missionContext() && missionContext()->keepsMissionMessages()) {
        missionContext()->postMissionMessage(new WeaponFiredMessage(this, 1));
    }
    radioCall();
    // Bullets have had their mission message and radio call by now; what follows is the launch and
    // motor sound of the other weapons.
    if (code == WeaponSubtype::GunBullet) return;
    if (theSpeechManager) {
        SoundPlayParams at;
        const float p[3] = {pose.position.x, pose.position.y, pose.position.z};
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        at.setPositionVelocity(p, v);
        // The sound number is the type code joined to a fixed prefix and moved up 12 bits: code
        // 500 is 0x1F4, which gives 0x161F4 and then 0x161F4000.
        theSpeechManager->playVoice((uint32_t(code) | 0x16000u) << 12, &at);
    }
    // explode stops the sound under the same subtype test, so a subtype added to hasMotorSound is
    // both started and stopped.
    if (hasMotorSound(code) && _engineSound) _engineSound->play(0);
}

// Picks at most one phrase for a shot. A launch from a friendly formation is spoken with the
// launcher's voice, a launch at the player's flight with the target's voice, and anything else
// stays silent.
void MWeapon::radioCall() {
    const int code = subtype();
    if (code == WeaponSubtype::Chaff || code == WeaponSubtype::Flare) return;
    CEntity* l = launcher();
    CEntity* target = _fireRequest.target.get();
    if (code == WeaponSubtype::GunBullet) {
        const double now = _stateTime;
        // The first gun fire after a reset only starts the clock. If it comes at 100 s, fire at
        // 130 s is still silent and fire at 131 s can be spoken.
        if (g_gunCallTime < 0.0) {
            g_gunCallTime = now;
            return;
        }
        if (now - g_gunCallTime <= kGunCallInterval) return;
        // The interval starts again even when the target is outside the player's flight and no
        // phrase is played.
        g_gunCallTime = now;
        if (inPlayersFlight(target))
            MissionSoundsManager::instance().playPhrase("GUN_FIRE_MESSAGE", l, voiceOf(target).c_str(), 0, 0);
        return;
    }
    std::string voice;
    bool call = false;
    const FormationMembership* m = l && l->descriptor() ? l->descriptor()->formation : nullptr;
    // Positions are stored from 0 and tested from 1, so stored positions 0 to 3 become 1 to 4, and
    // 0 here means that there is no formation.
    const int position = m && m->formation ? m->position + 1 : 0;
    // Without a player entity any launcher counts as friendly; otherwise both descriptors are
    // needed for the sides to be compared.
    const bool friendSide = !playerEntity || (l && l->descriptor() && playerEntity->descriptor() &&
                                              isSameIdAndNotSuspended(l->descriptor()->side, playerEntity->descriptor()->side));
    if (m && position >= 1 && position <= 4 && friendSide) {
        voice = voiceOf(l);
        call = true;
    } else if (inPlayersFlight(target)) {
        voice = voiceOf(target);
        // In a session the listed subtypes get their own warning and call stays false, so the
        // general phrase below does not follow it. The other subtypes are silent.
        if (sessionRuns()) {
            switch (code) {
                case 560: case 570: case 580: case 590: case 600: case 610: case 635: case 640:
                    MissionSoundsManager::instance().playPhrase("SPMP_MISSILE_FIRE", l, voice.c_str(), 0, 0);
                    break;
                default: break;
            }
        } else {
            call = true;
        }
    }
    if (call && _weaponId.objectType != OT_MINE_WEAPON && _weaponId.objectType != OT_FIXED_WEAPON)
        MissionSoundsManager::instance().playPhrase("WEAPON_FIRE_MESSAGE", l, voice.c_str(), 0, 0);
}

// Brings the weapon to rest before it works out damage and notifies others, so the listener and
// onExplode find it at rest. Napalm comes last because it puts the weapon back in the air.
void MWeapon::explode(double time, const Pose& pose, int force, uint8_t skipNapalm) {
    const int code = subtype();
    const bool gun = code == WeaponSubtype::GunBullet;
    // In a session the computer that controls the weapon does the victim search and the blast
    // damage. Elsewhere a forced call or a gun bullet still runs the remaining steps without that
    // part.
    const bool here = !sessionRuns() || controlledHere(this);
    // Without force, a detonation is ignored on a computer that does not control the weapon and
    // during playback. Gun bullets skip both tests.
    if (!gun && !force) {
        if (!here) return;
        if (theSimGameEventHandler && theSimGameEventHandler->playingBack()) return;
    }
    if (!gun && theSimGameEventHandler)
        theSimGameEventHandler->notifyListeners(WeaponEventRecord(WeaponEventRecord::kExploded, this, Pose(), nullptr));
    _inFlight = 0;
    _state = AtRest;
    _stateTime = time;
    _pose = pose;
    hideAtRest();
    Pose at = pose;
    CEntity* target = _fireRequest.target.get();
    // A bullet's hit is centred on the target's own place instead of the given pose, unless the
    // target is the player. The weapon's stored pose keeps the given one.
    if (gun && target && !isPlayer(target) && target->motion()) at = target->motion()->getLocation(SimTime(time));
    Vec3 velocity;
    if (_motion) {
        // Read before the motion is stopped, because napalm needs the direction of flight for its
        // line of bursts.
        velocity = _motion->getVelocity(SimTime(time));
        _motion->stopMotion(SimTime(time));
    }
    if (hasMotorSound(code) && _engineSound) _engineSound->stop(0);

    // Overwritten for each victim that has a status. It stays 0 for chaff, flares, NoEffect, an
    // empty victim list and a weapon controlled elsewhere.
    float lastRise = 0.0f;
    // Chaff and flares pass over effects and damage but still post the event and reach the
    // listener, which must hear of them like any other weapon.
    if (code != WeaponSubtype::Chaff && code != WeaponSubtype::Flare) {
        if (_explodeMode != NoEffect && !gun && code != WeaponSubtype::Napalm && theSimEffectManager)
            theSimEffectManager->createExplosion(_motion ? _motion->owner() : this, _pose, 0.0f);
        if (here) {
            std::vector<CEntity*> victims;
            collectVictims(victims);
            if (_explodeMode != NoEffect) {
                for (CEntity* v : victims) {
                    MStatus* s = v ? v->status() : nullptr;
                    if (!s) continue;
                    // Taken before the hit, so that the rise is this hit's share alone: damage
                    // going from 0.2 to 0.5 is a rise of 0.3 and places both effects, while a rise
                    // of 0.05 places none.
                    const float before = s->damage();
                    DamageRecord hit;
                    hit.hitValue = _penetrationFactor;
                    hit.centre = at.position;
                    hit.time = time;
                    hit.power = _pressure;
                    hit.blastRadius = _radius;
                    s->onWeaponHit(_weaponId, hit);
                    lastRise = s->damage() - before;
                    if (lastRise > 0.1f && theSimEffectManager && v->motion()) {
                        const Pose vp = v->motion()->getLocation(SimTime(time));
                        theSimEffectManager->placeEffect(1, v, vp);
                        theSimEffectManager->placeEffect(0, v, vp);
                    }
                }
            }
        }
        // Runs after the blast, so a target that the blast has already taken out of ALIVE and
        // DAMAGED is not struck again. The player is spared while the shield is on.
        if (_explodeMode == Kill && target && target->status()) {
            const int life = target->status()->lifeStatus();
            const bool exempt = isPlayer(target) && target->damageScaling() && target->damageScaling()->shield();
            if ((life == MStatus::ALIVE || life == MStatus::DAMAGED) && !exempt)
                target->status()->applyDamage(0.0f, 5, _weaponId);
        }
    }
    if (theSimGameEventHandler) {
        GameEventPayload payload;
        payload.word0 = reinterpret_cast<intptr_t>(this);
        payload.word1 = 0;
        theSimGameEventHandler->postGameEvent(kExplodedEvent, &payload);
    }
    // The listener gets the centre of the hit, which for a bullet can be the target's place and
    // not the given pose.
    if (_listener) _listener->onWeaponExploded(_descriptor ? _descriptor->id : _weaponId, time, at);
    onExplode(lastRise);
    if (code == WeaponSubtype::Napalm && !skipNapalm) napalm(time, at, velocity);
}

// Lays seven bursts along the line of flight as timed events. The weapon counts as in the air
// meanwhile, which keeps a station from firing it again until endNapalm is called.
void MWeapon::napalm(double time, const Pose& pose, const Vec3& velocity) {
    constexpr int kBursts = 7;
    constexpr double kStep = 0.1;
    constexpr float kFirstSize = 10.0f;
    // Comes to about 1.43, so the burst sizes run from 10 through 11.43 up to about 18.57.
    constexpr float kSizeStep = (2.0f - 1.0f) / 7.0f * 10.0f;
    _inFlight = 1;
    _state = InAir;
    double t = time;
    const float speed = velocity.length();
    // Each step is a seventh of the blast radius long, so 70 m gives steps of 10 m. At zero speed
    // the velocity is used as it is, which avoids dividing by zero and leaves the step at zero.
    const Vec3 step = (speed > 0.0f ? velocity * (1.0f / speed) : velocity) * (_radius / float(kBursts));
    float size = kFirstSize;
    Pose burst = pose;
    for (int l = 0; l < kBursts; ++l) {
        if (l > 0) burst.position = transformPoint(step, Matrix4::fromPose(burst));
        t += kStep;
        // The middle burst, index 7 / 2 = 3, is passed with its size negated, about -14.29; the
        // other six are positive.
        const float shown = l == kBursts / 2 ? -size : size;
        // Time is advanced before scheduling, so the bursts come 0.1 s to 0.7 s after the
        // explosion. The last one carries the flag that marks the end.
        if (theSimGameEventHandler)
            theSimGameEventHandler->scheduleEvent(new DelayedNaplamExplosion(this, burst, shown, l == kBursts - 1), t, 0.0);
        size += kSizeStep;
    }
}

// Both messages leave _inFlight alone and change just the state, its time and the motion. Resume
// answers 1; freeze answers 0, the same as a message that is not known.
int MWeapon::handleMessage(int message) {
    const double now = simTime();
    if (message == kResumeMessage) {
        _state = InAir;
        _stateTime = now;
        if (_motion) {
            _pose = _motion->getLocation(SimTime(now));
            _motion->reinitNonStateMembers();
            _motion->restartUpdateTimer();
        }
        return 1;
    }
    if (message == kFreezeMessage) {
        _state = AtRest;
        _stateTime = now;
        if (_motion) {
            // Read before the motion stops, so the pose is the place where the weapon was frozen.
            _pose = _motion->getLocation(SimTime(now));
            _motion->stopMotion(SimTime(now));
        }
    }
    return 0;
}

// Sets the flight state without restarting the motion, and runs neither onFire nor the fired
// record, radio call or launch sound.
void MWeapon::netActivate() {
    const double now = simTime();
    _inFlight = 1;
    _nearTargetNotified = 0;
    _state = InAir;
    _stateTime = now;
    showInFlight(now);
    if (_shape) _shape->update(now, 0);
}

void MWeapon::netDeactivate() {
    _inFlight = 0;
    _nearTargetNotified = 0;
    hideAtRest();
    if (theSimEffectManager) theSimEffectManager->destroyEffectOf(this);
}

// Keeps the list free of nulls and repeats, since explode hits an entity once for every entry.
void MWeapon::addOnce(std::vector<CEntity*>& list, CEntity* e) {
    if (!e) return;
    for (CEntity* x : list)
        if (x == e) return;
    list.push_back(e);
}

namespace {
// Adds the entities found by the object index to the caller's list. It skips those already there,
// so a class may put its target in first and then run the area search.
class VictimVisitor : public SimObjectVisitor {
public:
    explicit VictimVisitor(std::vector<CEntity*>& list) : _list(list) {}
    void start() override {}
    void add(CEntity* e) override {
        if (!e || !e->descriptor()) return;
        const int type = e->descriptor()->id.objectType;
        if (type == 4 || type == 31) return;
        for (CEntity* x : _list)
            if (x == e) return;
        _list.push_back(e);
    }

private:
    std::vector<CEntity*>& _list;
};
}  // namespace

void MWeapon::areaVictims(std::vector<CEntity*>& list, bool atNow) {
    if (!theSimObjectIndex || !_motion) return;
    SimTime t(simTime());
    // Prefers the end of the planned motion as the centre of the search. A motion with no end
    // reports kSimTimeNever, and then the current time is used.
    if (!atNow && _motion->currentMotion()) {
        const SimTime last = _motion->currentMotion()->lastTimeToUse();
        if (last.seconds() < kSimTimeNever) t = last;
    }
    _searchCentre = _motion->getLocation(t).position;
    SphereRecord query;
    query.radius = _searchRadius;
    query.localCentre = query.worldCentre = _searchCentre;
    VictimVisitor visitor(list);
    theSimObjectIndex->forEachMatching(query, visitor);
}

void MWeapon::registerForCollision() {
    if (_collision) _collision->registerEntity(1);
}

void MWeapon::unregisterFromCollision() {
    if (_collision) _collision->unregisterEntity();
}

// The effect hangs on the given owner, or on the weapon itself when the owner is null.
void MWeapon::startTrail(CEntity* owner) {
    if (!theSimEffectManager) return;
    theSimEffectManager->createEffect(owner ? owner : this, 7, nullptr, nullptr, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
}

namespace {
template <class Weapon>
class WeaponCreator : public CEntity::Creator {
public:
    // Gives null when memory runs out instead of throwing, so the caller has to test the result.
    CEntity* create(const EntityId& description, int) override { return new (std::nothrow) Weapon(description); }
};

// Static objects, because registration hands out their addresses. They stand above the
// registration so that they are constructed before it runs.
WeaponCreator<BallisticWeapon> ballisticCreator;
WeaponCreator<FixedWeapon> fixedCreator;
WeaponCreator<HomingWeapon> homingCreator;
WeaponCreator<GuidedWeapon> guidedCreator;
WeaponCreator<MineWeapon> mineCreator;

// The entity's creator factory makes the five weapon types with these: registered from the
// weapons' base class, so whatever links a weapon brings them.
[[maybe_unused]] const bool weaponCreatorsRegistered = [] {
    CEntity::registerCreator(OT_BALLISTIC_WEAPON, &ballisticCreator);
    CEntity::registerCreator(OT_FIXED_WEAPON, &fixedCreator);
    CEntity::registerCreator(OT_HOMING_WEAPON, &homingCreator);
    CEntity::registerCreator(OT_GUIDED_WEAPON, &guidedCreator);
    CEntity::registerCreator(OT_MINE_WEAPON, &mineCreator);
    return true;
}();

// A weapon's collision explodes it through this row.
[[maybe_unused]] const bool weaponExplodeRowFilled =
    (entityComponents.explodeWeapon = [](MWeapon& weapon, double time, const Pose& pose) {
        // Sent without force, so the session and playback tests in explode apply to collisions,
        // and with napalm allowed.
        weapon.explode(time, pose, 0, 0);
    },
     true);
}  // namespace
