/*
 * Flies a fired round and decides when it detonates. setTarget or setTargets stores the target
 * ids, the hit radius and the flight parameters; starting the motion then schedules a periodic
 * step that runs checkHits. A hit or ground contact cancels both the explosion timer and the step,
 * and makes the weapon explode. Targets must be set before the start, because scheduleUpdate does
 * nothing until updateEnabled is true, and the timer handle must be given after the targets,
 * because setting them zeroes it.
 */
#include "MMotion/FixedWeaponMotion.h"

#include "MMotion/MMotion.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MotionStepEvent.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "SimUnit/MultiplayerSession.h"

namespace {
void gunBulletStep(MotionModel& m, const SimTime& now) { static_cast<FixedWeaponMotion&>(m).updateStep(now); }
}  // namespace

FixedWeaponMotion::FixedWeaponMotion(int k, MMotion* owner) : WeaponFlightMotion(kType, owner), kind(k) {
    // May be null, so each use of the weapon below tests for it.
    ownerTag = owner ? owner->ownerTag() : nullptr;
    setLauncher(nullptr, Vec3());
}

// The pending step holds a pointer to this motion, so it must not outlive it.
FixedWeaponMotion::~FixedWeaponMotion() { MotionStepEvent::cancel(updateEventId); }

void FixedWeaponMotion::scheduleUpdate(const SimTime& start) {
    if (!updateEnabled) return;
    // Cancelling first keeps a restarted round at one step event. With the default interval, a
    // start at 12.0 puts the first test at 12.1.
    MotionStepEvent::cancel(updateEventId);
    updateEventId = MotionStepEvent::schedule(this, gunBulletStep, "..\\GlobalSimIncludes\\mmt.FixedWeaponMotion",
                                              "GunBulletUpdateEvent", start.seconds() + updateInterval, updateInterval);
}

void FixedWeaponMotion::startModelMotion(const SimTime& time) {
    WeaponFlightMotion::startModelMotion(time);
    scheduleUpdate(time);
}

void FixedWeaponMotion::startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    WeaponFlightMotion::startModelMotion(time, pose, velocity);
    scheduleUpdate(time);
}

void FixedWeaponMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                         const Vec3& velocity) {
    WeaponFlightMotion::startModelMotion(time, position, attitude, velocity);
    scheduleUpdate(time);
}

void FixedWeaponMotion::stopModelMotion(const SimTime& time) {
    MotionStepEvent::cancel(updateEventId);
    WeaponFlightMotion::stopModelMotion(time);
}

Pose FixedWeaponMotion::location(const SimTime& t) {
    // After a hit the round can answer with its target's place, so it follows the target it
    // struck.
    if (useAlternativeLocation && hitFlag) return targetLocation(t, hitTarget);
    return WeaponFlightMotion::location(t);
}

// --- Targets and hits ------------------------------------------------------------------------

float FixedWeaponMotion::accuracyFactor() const {
    const MWeapon* w = ownerTag;
    const CEntity* launcher = w ? w->launcher() : nullptr;
    // For the player's rounds, easy aiming gives a factor of 1 in place of parameter 3, and a
    // multiplayer session scales either one by parameter 17.
    if (w && w->launchedByPlayer()) {
        float f = GameplayOptions::instance().easyAiming() ? 1.0f : WeaponMotionParams::value(3);
        if (isMultiplayerSession()) f *= WeaponMotionParams::value(17);
        return f;
    }
    return isPlayersEnemy(launcher) ? WeaponMotionParams::value(18) : WeaponMotionParams::value(19);
}

void FixedWeaponMotion::applyParameters(const Vec3& aim) {
    const MWeapon* w = ownerTag;
    const WeaponMotionParams::Record& r =
        WeaponMotionParams::lookup(w ? w->subtype() : 0, w ? int(w->maxRange()) : 0);
    // The record's spiralAccel serves here as the base hit radius: 10 with a factor of 0.5 gives
    // 5.
    hitRadius = r.spiralAccel * accuracyFactor();
    timeConstOrientation = r.timeConstOrientation;
    setFlight(r.absAcceleration, r.limitVel, r.limitDist, r.velocityJump, aim, 1, SimTime(kSimTimeNever), r.rollRate);
}

void FixedWeaponMotion::setTarget(CEntity* target, const FireRequest& request) {
    targetCount = hitFlag = belowGroundFlag = 0;
    explodeEvent = 0;
    hitTarget = 0;
    // Without a usable target the count stays 0, and checkHits can then react only to the ground.
    if (target && target->descriptor()) {
        active = 1;
        targetCount = 1;
        targetIds[0] = target->descriptor()->id;
    }
    updateEnabled = active != 0;
    applyParameters(request.aim.position);
}

void FixedWeaponMotion::setTargets(CEntity* const* targets, int count, float x, float y, float z) {
    if (count < 0) count = 0;
    if (count > kMaxTargets) count = kMaxTargets;
    targetCount = 0;
    active = 1;
    hitFlag = belowGroundFlag = hitTarget = 0;
    explodeEvent = 0;
    // A missing target still takes its slot, with a null id, so that hitIndex() matches the
    // caller's array.
    for (int i = 0; i < count; ++i)
        targetIds[targetCount++] = targets[i] && targets[i]->descriptor() ? targets[i]->descriptor()->id : EntityId();
    updateEnabled = true;
    applyParameters(Vec3(x, y, z));
}

Pose FixedWeaponMotion::targetLocation(const SimTime& time, int i) {
    if (i < 0 || i >= targetCount || targetIds[i].isNull()) return Pose();
    // The target is looked up by id at each call, since it may have been removed since the shot.
    CEntity* e = EntityRegistry::findById(targetIds[i]);
    return e && e->motion() ? e->motion()->getLocation(time) : Pose();
}

void FixedWeaponMotion::checkHits(const SimTime& time) {
    const Vec3 p = location(time).position;
    float best = 9e30f;
    for (int i = 0; i < targetCount; ++i) {
        CEntity* e = targetIds[i].isNull() ? nullptr : EntityRegistry::findById(targetIds[i]);
        if (!e || !e->motion()) continue;
        const float d2 = (e->motion()->getLocation(time).position - p).lengthSquared();
        const float near = WeaponMotionParams::value(10);
        // With a single target the weapon is told of a near pass on every step within parameter
        // 10, whether or not it is a hit.
        if (targetCount == 1 && near * near > d2 && ownerTag) ownerTag->notifyNearTarget(time.seconds());
        // Squared distances are compared, and best keeps the nearest: with radius 5 and targets at
        // 4 and 3, 16 is accepted first and then 9 replaces it.
        if (d2 < hitRadius * hitRadius && d2 < best) {
            best = d2;
            hitFlag = 1;
            hitTarget = i;
        }
    }
    // Without a terrain source the ground is taken to be at 0.1.
    const float g = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.1f;
    belowGroundFlag = p.z <= g ? 1 : 0;
    // A zero handle means that no explosion is pending, so the flags are updated but nothing
    // detonates.
    if ((p.z > g && !hitFlag) || explodeEvent == 0) return;
    const Pose at = hitFlag ? targetLocation(time, hitTarget) : location(time);
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(explodeEvent);
    // Clearing the handle before exploding makes a later checkHits return early, so the round
    // explodes once.
    explodeEvent = 0;
    MotionStepEvent::cancel(updateEventId);
    if (ownerTag) ownerTag->explode(time.seconds(), at, 0, 0);
}
