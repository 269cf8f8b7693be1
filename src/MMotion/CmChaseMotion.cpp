#include "MMotion/CmChaseMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/EntityDescriptor.h"

CmChaseMotionBase::CmChaseMotionBase(MMotion* owner) : ChaseMotion(5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

CmChaseMotionBase::~CmChaseMotionBase() {
    MotionStepEvent::cancel(updateEventId);
    MotionStepEvent::cancel(guidanceEventId);
}

void CmChaseMotionBase::startModelMotion(const SimTime& time) {
    chaseStartTime = time;
    startHook();
}

void CmChaseMotionBase::freezeMotion(const SimTime& time) {
    freezeTime = time;
    notifyOwnerState();
}

void CmChaseMotionBase::resumeMotion(const SimTime& time) {
    const double paused = time.seconds() - freezeTime.seconds();
    chaseStartTime += paused;
    endTime += paused;
    notifyOwnerState();
}

void CmChaseMotionBase::stopModelMotion(const SimTime& time) {
    chaseStartTime = time;
    heldPose = location(time);
    cleared = 0.0f;
    holdPose = true;
    endTime = time;
    MotionStepEvent::cancel(updateEventId);
    MotionStepEvent::cancel(guidanceEventId);
    notifyOwnerState();
}

Vec3 CmChaseMotionBase::position(const SimTime& t) { return holdPose ? heldPose.position : ChaseMotion::position(t); }

EulerAngles CmChaseMotionBase::attitude(const SimTime& t) {
    if (holdPose) {
        if (!followTarget) return heldPose.angles;
        return targetMotion ? targetMotion->getLocation(t).angles : EulerAngles();
    }
    const Vec3 d = linVelocity(t).normalized();
    const float z = d.z > 1.0f ? 1.0f : (d.z < -1.0f ? -1.0f : d.z);
    return EulerAngles(Angle(std::asin(z)), Angle(static_cast<float>(t.seconds() - chaseStartTime.seconds()) * spinRate),
                       Angle(safeAtan2(d.x, d.y)));
}

SimTime CmChaseMotionBase::timeLeftToUse(const SimTime& t) {
    const double byEnd = endTime.seconds() - t.seconds();
    const double byLife = lifetime - (t.seconds() - chaseStartTime.seconds());
    return SimTime(byEnd < byLife ? byEnd : byLife);
}

void CmChaseMotionBase::paramsChanged() {
    if (!targetMotion) return;
    CEntity* target = EntityRegistry::findById(targetId);
    targetMotion = target ? target->motion() : nullptr;
}

CmChaseMotion::CmChaseMotion(MMotion* owner) : CmChaseMotionBase(owner) {
    setLauncher(owner ? owner->owner() : nullptr, Vec3());
}

// --- The homing weapon's operations ---------------------------------------------------------

void CmChaseMotionBase::newTarget(CEntity* target) {
    homingTarget = target && target->descriptor() ? target->descriptor()->id : EntityId();
    steering = true;
}

void CmChaseMotionBase::setHomingTarget(CEntity* target, float q) {
    newTarget(target);
    quality = q;
}

void CmChaseMotionBase::setAimPoint(CEntity*, float x, float y, float z) {
    homingTarget = EntityId();
    aimPoint = Vec3(x, y, z);
}

float CmChaseMotionBase::timeRelease() const {
    return ownerTag ? WeaponMotionParams::lookup(ownerTag->subtype(), int(ownerTag->maxRange())).timeRelease : 0.0f;
}

namespace {
void chaseGuidance(MotionModel& m, const SimTime& now) { static_cast<CmChaseMotionBase&>(m).guidanceStep(now); }
}  // namespace

void CmChaseMotionBase::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                         const Vec3& velocity) {
    ChaseMotion::startModelMotion(time, position, attitude, velocity);
    chaseStartTime = time;
    holdPose = false;
    if (!ownerTag) return;
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(ownerTag->subtype(), int(ownerTag->maxRange()));
    // The flight lasts as long as the speed limit takes to cover the distance limit.
    const double flight = r.limitVel > 0.0f ? r.limitDist / r.limitVel : 0.0;
    endTime = SimTime(time.seconds() + flight);
    lifetime = flight;
    MotionStepEvent::cancel(guidanceEventId);
    guidanceEventId = MotionStepEvent::schedule(this, chaseGuidance, "..\\GlobalSimIncludes\\mmt.CmChaseMotion",
                                                "cmChaseStateUpdateEvent", time.seconds() + kGuidanceStep,
                                                kGuidanceStep);
}

void CmChaseMotionBase::guidanceStep(const SimTime& now) {
    if (!ownerTag) return;
    const Vec3 at = position(now);
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(ownerTag->subtype(), int(ownerTag->maxRange()));
    Vec3 goal = aimPoint;
    bool haveGoal = !homingTarget.isNull() || !aimPoint.equals(Vec3());
    if (!homingTarget.isNull()) {
        CEntity* target = EntityRegistry::findById(homingTarget);
        if (target && target->motion())
            goal = target->motion()->getPosition(now);
        else
            haveGoal = false;
    }
    const float speed = r.limitVel > 0.0f ? r.limitVel : linVelocity(now).length();
    const Vec3 offset = goal - at;
    const float d = offset.length();
    const float proximity = WeaponMotionParams::value(10);
    if (haveGoal && proximity > 0.0f && d < proximity) ownerTag->notifyNearTarget(now.seconds());
    if (haveGoal && steering && d <= speed * float(kGuidanceStep)) {
        MotionStepEvent::cancel(guidanceEventId);
        ownerTag->explode(now.seconds(), Pose(goal, attitude(now)), 0, 0);
        return;
    }
    if (now.seconds() >= endTime.seconds()) {
        MotionStepEvent::cancel(guidanceEventId);
        ownerTag->explode(now.seconds(), location(now), 0, 0);
        return;
    }
    segmentTime = now;
    segmentPosition = at;
    if (haveGoal && steering && d > 0.0f) segmentVelocity = offset * (speed / d);
    segmentAcceleration = Vec3();
    notifyOwnerState();
}
