/*
 * Implements the weapon kinds on top of a common entity that creates its own components. A fire
 * request is stored in the weapon and passed to the parameters of its current motion, which steer
 * the flight. At launch the kinds register for collision, start trails, warn the target's cockpit
 * or schedule their own explosion, and at the explosion they undo this. The stored request is read
 * again when the victims are collected, so for most kinds it is frozen while the weapon flies.
 */
#include "Weapons/WeaponEntity.h"

#include <new>

#include "CEntity/EntityCollision.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/WeaponAim.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/BallisticMotion.h"
#include "MMotion/CmChaseMotion.h"
#include "MMotion/CmGuidedMotion.h"
#include "MMotion/FixedWeaponMotion.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/WeaponTimers.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/WeaponNetControl.h"
#include "kernel/SphereGridVolume.h"

namespace {
constexpr int kWeaponMotionCategory = 5;

// Null when there is no motion or no current one, so callers test the result before use.
template <class P>
P* paramsOf(MMotion* m) {
    return m && m->currentMotion() ? m->currentMotion()->params<P>() : nullptr;
}

bool isCountermeasure(int code) { return code == WeaponSubtype::Chaff || code == WeaponSubtype::Flare; }
}  // namespace

// Components are allocated without throwing and may be null, which is why later code tests them.
// The side is copied from the launcher once, here; without a launcher the descriptor keeps the
// side it started with.
WeaponEntity::WeaponEntity(const EntityId& description) : MWeapon(description) {
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = new (std::nothrow) MMotion(this, kWeaponMotionCategory);
    _netControl = new (std::nothrow) WeaponNetControl(this);
    _shape = new (std::nothrow) MShape(this, kShapeMinimumPeriod, kShapeUpdateDistance);
    if (_shape) _shape->setBoundingVolume(SphereGridVolume(1.0f, 1, 1, 1, zeroPose()));
    _engineSound = new (std::nothrow) AircraftEngineSound(this);
    _collision = new (std::nothrow) EntityCollision(this);
    CEntity* l = launcher();
    if (_descriptor && l && l->descriptor()) _descriptor->side = l->descriptor()->side;
}

WeaponEntity::~WeaponEntity() { deleteComponents(); }

// --- BallisticWeapon --------------------------------------------------------------------------

void BallisticWeapon::onFire(double) { registerForCollision(); }

void BallisticWeapon::onExplode(float) { unregisterFromCollision(); }

void BallisticWeapon::setFireRequest(const FireRequest& request) {
    // collectVictims() reads the stored request at the burst, so a request arriving in flight must
    // not replace it.
    if (_inFlight) return;
    _fireRequest = request;
    if (auto* p = paramsOf<BallisticMotionParams>(_motion)) p->setFireRequest(request);
}

void BallisticWeapon::collectVictims(std::vector<CEntity*>& list) {
    // A request with a live target entity hits that one alone; only a shot at a place searches the
    // area.
    if (CEntity* t = _fireRequest.target.get()) {
        addOnce(list, t);
        return;
    }
    areaVictims(list, true);
}

// --- MineWeapon -------------------------------------------------------------------------------

void MineWeapon::setFireRequest(const FireRequest& request) {
    if (_inFlight) return;
    _fireRequest = request;
    if (auto* p = paramsOf<BallisticMotionParams>(_motion)) p->setFireRequest(request);
}

void MineWeapon::collectVictims(std::vector<CEntity*>& list) { addOnce(list, _fireRequest.target.get()); }

// --- FixedWeapon ------------------------------------------------------------------------------

FixedWeapon::~FixedWeapon() {
    // The scheduled event holds a pointer to this weapon, so it must not outlive it.
    if (_explodeEvent && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_explodeEvent);
}

void FixedWeapon::setFireRequest(const FireRequest& request) {
    if (_inFlight) return;
    _fireRequest = request;
    _targets[0] = request.target;
    // A single request counts as a list of one target or none; onFire() uses the zero count to
    // recognise a shot at a place.
    _targetCount = request.target.isNull() ? 0 : 1;
    _aimRequest.aim = request.aim;
    if (auto* p = paramsOf<FixedWeaponMotionParams>(_motion)) p->setTarget(request.target.get(), request);
}

void FixedWeapon::setTargets(const FireRequest& request, int count, CEntity* const* targets) {
    if (_inFlight) return;
    if (count < 0) count = 0;
    if (count > 10) count = 10;
    _aimRequest = request;
    _targetCount = count;
    // All ten slots are rewritten, so no target of an earlier, longer list survives. A count of 12
    // is cut to 10, and a negative one becomes 0.
    for (int i = 0; i < 10; ++i) _targets[i] = i < count ? EntityRef(targets[i]) : EntityRef();
    _fireRequest = request;
    if (auto* p = paramsOf<FixedWeaponMotionParams>(_motion))
        p->setTargets(targets, count, request.aim.position.x, request.aim.position.y, request.aim.position.z);
}

void FixedWeapon::setTarget(const GunBulletAim& aim, double) {
    FireRequest r;
    r.aim = aim.aim.pose;
    r.target = EntityRef(aim.aim.target);
    r.quality = aim.aim.quality;
    setTargets(r, aim.candidateCount, aim.candidates);
}

// The event has gone off, so its id is forgotten here and in the motion; otherwise a later launch
// or the destructor would cancel an id that is no longer pending.
void FixedWeapon::timerFired() {
    _explodeEvent = 0;
    if (auto* p = paramsOf<FixedWeaponMotionParams>(_motion)) p->setExplodeEvent(0);
}

void FixedWeapon::onFire(double time) {
    const int code = subtype();
    // The same weapon is fired again when its turn in the ring comes round, so an event left from
    // an earlier flight is cancelled first.
    if (_explodeEvent && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_explodeEvent);
    _explodeEvent = 0;
    auto* p = paramsOf<FixedWeaponMotionParams>(_motion);
    // A shot without targets, gun bullets excepted, is cut short at the ground: when the terrain
    // test returns false, its hit point replaces the aim. Both stored requests and the motion get
    // the new point before the motion is restarted, so the flight time read below belongs to the
    // shortened path.
    if (code != WeaponSubtype::GunBullet && _targetCount == 0 && theCLTgenAPI) {
        const Vec3 a = _launchPose.position, b = _fireRequest.aim.position;
        float hx = 0, hy = 0, hz = 0;
        if (!theCLTgenAPI->intersectTerrain(a.x, a.y, a.z, b.x, b.y, b.z, &hx, &hy, &hz)) {
            _fireRequest.aim.position = Vec3(hx, hy, hz);
            _aimRequest.aim.position = _fireRequest.aim.position;
            if (p) p->setTarget(_fireRequest.target.get(), _fireRequest);
            // The new aim takes effect from the launch.
            if (_motion && _motion->currentMotion())
                _motion->currentMotion()->startModelMotion(SimTime(time), _launchPose, _velocity);
        }
    }
    double flight = _motion && _motion->currentMotion() ? _motion->currentMotion()->timeLeftToUse(SimTime(time)).seconds() : 0.0;
    // Chaff and flares end after their fixed life even if their motion would run longer.
    if (isCountermeasure(code) && flight > kCountermeasureLife) flight = kCountermeasureLife;
    if (flight < 0.0) flight = 0.0;
    // The explosion is scheduled at launch: fired at 100 s with 2.5 s of flight left, it comes at
    // 102.5 s. The motion gets the event id too, so both copies have to be cleared together.
    if (theSimGameEventHandler) _explodeEvent = theSimGameEventHandler->scheduleEvent(new WpnExplodeEvent(this), time + flight, 0.0);
    if (p) p->setExplodeEvent(_explodeEvent);
    if (code == WeaponSubtype::Rocket) {
        if (launchedByPlayer()) registerForCollision();
        startTrail(this);
    }
}

void FixedWeapon::onExplode(float lastDamageRise) {
    const int code = subtype();
    _explodeEvent = 0;
    if (code == WeaponSubtype::Rocket && theSimEffectManager) theSimEffectManager->destroyEffectOf(this);
    if (code == WeaponSubtype::GunBullet) {
        auto* p = paramsOf<FixedWeaponMotionParams>(_motion);
        const bool hit = p && p->hit();
        const bool missed = p && p->belowGround();
        CEntity* l = launcher();
        const bool aaa = l && l->descriptor() && l->descriptor()->typeCode == 350;
        // A bullet shows an explosion if it went into the ground without a hit, or if its hit
        // raised the damage by at least 0.01. A hit with a rise of 0.004 shows nothing, unless the
        // launcher has type code 350, whose bullets always show one.
        if (((missed && !hit) || (hit && lastDamageRise >= 0.01f) || aaa) && theSimEffectManager)
            theSimEffectManager->createExplosion(_motion ? _motion->owner() : this, _pose, 0.0f);
    }
    if (code == WeaponSubtype::Rocket) unregisterFromCollision();
}

void FixedWeapon::collectVictims(std::vector<CEntity*>& list) {
    auto* p = paramsOf<FixedWeaponMotionParams>(_motion);
    // After a hit the candidates given at launch are the victims and no area is searched.
    // Otherwise the requested target is listed along with whatever the area search finds.
    if (p && p->hit()) {
        for (int i = 0; i < _targetCount; ++i) addOnce(list, _targets[i].get());
        return;
    }
    addOnce(list, _fireRequest.target.get());
    areaVictims(list, false);
}

// --- HomingWeapon -----------------------------------------------------------------------------

void HomingWeapon::setFireRequest(const FireRequest& request) {
    if (_inFlight) return;
    _fireRequest = request;
    auto* p = paramsOf<CmChaseMotionParams>(_motion);
    if (!p) return;
    if (CEntity* t = request.target.get())
        p->setTarget(t, request.quality);
    else
        p->setTargetAt(nullptr, request.aim.position.x, request.aim.position.y, request.aim.position.z);
}

void HomingWeapon::setTarget(const WeaponAim& aim, double time) {
    // Before launch the base class handles the aim; in flight it becomes a change of target
    // through retarget().
    if (!_inFlight) {
        MWeapon::setTarget(aim, time);
        return;
    }
    FireRequest r;
    r.aim = aim.pose;
    r.target = EntityRef(aim.target);
    r.quality = aim.quality;
    retarget(r);
}

bool HomingWeapon::isDecoyed() const {
    const CEntity* t = _fireRequest.target.get();
    const int code = t && t->descriptor() ? t->descriptor()->typeCode : 0;
    return isCountermeasure(code);
}

void HomingWeapon::retarget(const FireRequest& request) {
    // A weapon launched in Kill mode keeps its target, so decoys cannot draw it away.
    if (_explodeMode == Kill) return;
    _fireRequest = request;
    // Only the entity reaches the motion; the new aim point and quality stay in the stored
    // request.
    if (auto* p = paramsOf<CmChaseMotionParams>(_motion)) p->setTargetEntity(request.target.get());
}

// Only the motion lets go of the target. The stored request keeps it, so the explosion still
// notifies its cockpit and still lists it as a victim.
void HomingWeapon::dropTarget() {
    if (auto* p = paramsOf<CmChaseMotionParams>(_motion)) p->dropTarget();
}

bool HomingWeapon::guidanceActive() const {
    const auto* p = paramsOf<CmChaseMotionParams>(_motion);
    return _inFlight && p && p->guidanceActive();
}

void HomingWeapon::onFire(double time) {
    CEntity* target = _fireRequest.target.get();
    if (target && target->cockpit()) target->cockpit()->onMissileLaunched(launcher(), this, 0);
    auto* p = paramsOf<CmChaseMotionParams>(_motion);
    const float release = p ? p->timeRelease() : 0.0f;
    // The trail waits for the motion's release time: with 0.5 s, a launch at 100 s starts it at
    // 100.5 s. With no release time or no event handler it starts at once.
    if (release > 0.0f && theSimGameEventHandler)
        theSimGameEventHandler->scheduleEvent(new DelayedTrailEv(this), time + release, 0.0);
    else
        startTrail(_motion ? _motion->owner() : this);
    // Without a target entity this type flies at a place, so it relies on collision to meet
    // anything on the way.
    if (subtype() == WeaponSubtype::Mavrick && !target) registerForCollision();
}

void HomingWeapon::onExplode(float) {
    CEntity* target = _fireRequest.target.get();
    if (target) {
        // A missile drawn off by chaff or a flare has that as its target, but the warning went to
        // the aircraft that released it. The parent part of the decoy's id leads back to that
        // aircraft, which may be gone by now, so the result is tested again.
        if (isCountermeasure(target->descriptor() ? target->descriptor()->typeCode : 0))
            target = EntityRegistry::findById(target->descriptor()->id.parentId());
        if (target && target->cockpit()) target->cockpit()->onMissileGone(launcher(), this, 0);
    }
    if (theSimEffectManager) theSimEffectManager->destroyEffectOf(_motion ? _motion->owner() : this);
    if (subtype() == WeaponSubtype::Mavrick) unregisterFromCollision();
}

void HomingWeapon::collectVictims(std::vector<CEntity*>& list) {
    // Only a player's missile also harms what is near the burst; one from any other launcher
    // affects its target alone.
    if (launchedByPlayer()) {
        areaVictims(list, false);
        addOnce(list, _fireRequest.target.get());
        return;
    }
    addOnce(list, _fireRequest.target.get());
}

// --- GuidedWeapon -----------------------------------------------------------------------------

void GuidedWeapon::setFireRequest(const FireRequest& request) {
    // The request is stored even in flight, but the motion takes it only before launch; after that
    // setAimPoint() is the way to steer.
    _fireRequest = request;
    if (_inFlight) return;
    if (auto* p = paramsOf<CmGuidedMotionParams>(_motion)) p->setTarget(request.target.get(), request.aim.position);
}

void GuidedWeapon::setAimPoint(float x, float y, float z) {
    if (auto* p = paramsOf<CmGuidedMotionParams>(_motion)) p->setAimPoint(x, y, z);
}

int GuidedWeapon::guidanceState() {
    auto* p = paramsOf<CmGuidedMotionParams>(_motion);
    // Missing motion parameters give the same answer as guidance mode 0.
    return p && p->guidanceMode() != 0 ? 5 : 4;
}

void GuidedWeapon::onFire(double) { registerForCollision(); }

void GuidedWeapon::onExplode(float) { unregisterFromCollision(); }

// The requested target gets no special place: it is a victim only if the area search finds it.
void GuidedWeapon::collectVictims(std::vector<CEntity*>& list) { areaVictims(list, false); }
