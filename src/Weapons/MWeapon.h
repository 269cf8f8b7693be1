#pragma once
// The common weapon entity: a CEntity that a launcher fires. Its identity carries the
// weapon's object type, a running number and the launcher's identity in the parent fields.
#include <cstdint>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRef.h"
#include "MMotion/MotionModel.h"
#include "SimUnit/GameEvent.h"
#include "kernel/Pose.h"

struct WeaponAim;

class MWeapon : public CEntity {
public:
    static constexpr int kNearTargetEvent = GameEvent::WeaponLaunched;

    ~MWeapon() override;

    MWeapon* asWeapon() override { return this; }
    MWeapon* asWeaponKind() override { return this; }

    // The current motion model's limits (launch envelope); the defaults without a motion.
    virtual MotionLimits motionLimits(int a, int b, int c);
    // The first call posts game event 83 with the weapon and answers 1; later calls answer 0.
    virtual int notifyNearTarget(double time);
    // Detonates the weapon at the time and pose (its collision reaction among others).
    virtual void explode(double time, const Pose& pose, int force, uint8_t skipNapalm);

    const EntityId& weaponId() const { return _weaponId; }
    // The launcher, found again through the registry.
    CEntity* launcher() const { return _launcher.get(); }
    const Pose& pose() const { return _pose; }
    int nearTargetNotified() const { return _nearTargetNotified; }
    // The entity the weapon flies at, kept by identity; null when none or gone.
    CEntity* targetEntity() const { return _target.get(); }
    void setTarget(const EntityId& target) { _target = EntityRef(target); }
    // The aim a release hands the weapon: its point and target (kept by identity) and quality.
    virtual void setTarget(const WeaponAim& aim, double time);
    const Pose& aimPose() const { return _aimPose; }
    float aimQuality() const { return _aimQuality; }
    // Fired from the pose with the velocity: the fired flag set, in flight, the fire posted.
    // Until the weapons fly, a fired weapon holds that pose.
    virtual void fire(double time, const Pose& pose, const Vec3& velocity, int a, int b);
    int fired() const { return _fired; }
    const Vec3& launchVelocity() const { return _velocity; }
    // The station class by the weapon's type code (3 air-to-ground, 2 air-to-air and
    // countermeasures, 4 surface-to-air, 1 or 0 the gun, 5 the rest).
    static int stationClass(const CEntity* weapon);

protected:
    // Looks the launcher up under the weapon's parent fields and takes its pose at time 0.
    explicit MWeapon(const EntityId& description);

    EntityId _weaponId;
    EntityRef _launcher;
    EntityRef _target;
    Pose _pose;
    int _inFlight = 0;
    int _state = 0;
    double _stateTime = 0.0;
    int _nearTargetNotified = 0;
    int _fired = 0;
    Vec3 _velocity;
    Pose _aimPose;
    float _aimQuality = 1.0f;
};
