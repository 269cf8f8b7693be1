#include "MMotion/CmGuidedMotion.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"
#include "Weapons/WeaponMotionParams.h"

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
