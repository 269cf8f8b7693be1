#include "MMotion/CmChaseMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"

CmChaseMotionBase::CmChaseMotionBase(MMotion* owner) : ChaseMotion(5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

CmChaseMotionBase::~CmChaseMotionBase() { MotionStepEvent::cancel(updateEventId); }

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
    MotionStepEvent::cancel(updateEventId);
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
