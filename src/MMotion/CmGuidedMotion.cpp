#include "MMotion/CmGuidedMotion.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

CmGuidedMotionBase::CmGuidedMotionBase(MMotion* owner) : ChaseMotion(5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

CmGuidedMotionBase::~CmGuidedMotionBase() { MotionStepEvent::cancel(updateEventId); }

void CmGuidedMotionBase::startModelMotion(const SimTime& time) {
    chaseStartTime = time;
    startHook();
}

void CmGuidedMotionBase::freezeMotion(const SimTime& time) {
    freezeTime = time;
    notifyOwnerState();
}

void CmGuidedMotionBase::resumeMotion(const SimTime& time) {
    const double paused = time.seconds() - freezeTime.seconds();
    chaseStartTime += paused;
    endTime += paused;
    notifyOwnerState();
}

void CmGuidedMotionBase::stopModelMotion(const SimTime& time) {
    heldPose = location(time);
    if ((heldPose.position - aimPoint).length() < WeaponMotionParams::value(13)) heldPose.position = aimPoint;
    chaseStartTime = time;
    holdPose = true;
    MotionStepEvent::cancel(updateEventId);
    notifyOwnerState();
}

EulerAngles CmGuidedMotionBase::attitude(const SimTime& t) {
    if (holdPose) return heldPose.angles;
    const Vec3 d = linVelocity(t).normalized();
    if (d.y != 0.0f && d.z >= -1.0f && d.z <= 1.0f)
        return EulerAngles(Angle(std::asin(d.z)), Angle(0.0f), Angle(safeAtan2(d.x, d.y)));
    return EulerAngles();
}

void CmGuidedMotionBase::setGuidedTarget(CEntity* target, const Vec3& aim) {
    guidedTarget = target && target->descriptor() ? target->descriptor()->id : EntityId();
    setMotionParams(aim.x, aim.y, aim.z);
}

void CmGuidedMotionBase::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                          const Vec3& velocity) {
    ChaseMotion::startModelMotion(time, position, attitude, velocity);
    chaseStartTime = time;
    holdPose = false;
    mode = 0;
    if (!ownerTag) return;
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(ownerTag->subtype(), int(ownerTag->maxRange()));
    const Vec3 offset = aimPoint - position;
    const float d = offset.length();
    const float speed = r.limitVel > 0.0f ? r.limitVel : velocity.length();
    const double flight = speed > 0.0f ? d / speed : 0.0;
    if (d > 0.0f && speed > 0.0f) segmentVelocity = offset * (speed / d);
    endTime = SimTime(time.seconds() + flight);
    MotionStepEvent::cancel(updateEventId);
    updateEventId = MotionStepEvent::schedule(
        this, [](MotionModel& m, const SimTime& now) { static_cast<CmGuidedMotionBase&>(m).arrivalStep(now); },
        "..\\GlobalSimIncludes\\mmt.CmGuidedMotion", "cmGuideStateUpdateEvent", endTime.seconds(), 0.0);
}

void CmGuidedMotionBase::arrivalStep(const SimTime& now) {
    updateEventId = 0;
    if (!ownerTag || holdPose) return;
    ownerTag->explode(now.seconds(), location(now), 0, 0);
}
