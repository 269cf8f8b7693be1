#include "MMotion/FixedWeaponMotion.h"

#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"

FixedWeaponMotion::BulletUpdate FixedWeaponMotion::bulletUpdate = nullptr;
FixedWeaponMotion::AlternativeLocation FixedWeaponMotion::alternativeLocation = nullptr;

namespace {
void gunBulletStep(MotionModel& m, const SimTime& now) { static_cast<FixedWeaponMotion&>(m).updateStep(now); }
}  // namespace

FixedWeaponMotion::FixedWeaponMotion(int k, MMotion* owner) : WeaponFlightMotion(kType, owner), kind(k) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
    setLauncher(nullptr, Vec3());
}

FixedWeaponMotion::~FixedWeaponMotion() { MotionStepEvent::cancel(updateEventId); }

void FixedWeaponMotion::scheduleUpdate(const SimTime& start) {
    if (!updateEnabled) return;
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
    if (useAlternativeLocation && alternativeLocation) return alternativeLocation(*this, t, alternativeArgument);
    return WeaponFlightMotion::location(t);
}

void FixedWeaponMotion::updateStep(const SimTime& now) {
    if (bulletUpdate) bulletUpdate(*this, now);
}
