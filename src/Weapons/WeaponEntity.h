#pragma once
// The weapon entity with its components (descriptor, motion, network control, shape, sound,
// collision), and the five weapon classes, one per weapon object type.
#include "Weapons/MWeapon.h"

class WeaponEntity : public MWeapon {
public:
    static constexpr double kShapeMinimumPeriod = 0.2;
    static constexpr float kShapeUpdateDistance = 100.0f;

    ~WeaponEntity() override;

protected:
    explicit WeaponEntity(const EntityId& description);
};

// Bombs (type 22): they fall to their aim point; with a target they damage only it.
class BallisticWeapon : public WeaponEntity {
public:
    explicit BallisticWeapon(const EntityId& description) : WeaponEntity(description) {}
    void onFire(double time) override;
    void onExplode(float lastDamageRise) override;
    void setFireRequest(const FireRequest& request) override;
    void collectVictims(std::vector<CEntity*>& list) override;
};

// Gun rounds, rockets, chaff and flares (type 23): a timed flight to the aim point.
class FixedWeapon : public WeaponEntity {
public:
    static constexpr double kCountermeasureLife = 4.0;
    explicit FixedWeapon(const EntityId& description) : WeaponEntity(description) {}
    ~FixedWeapon() override;
    void onFire(double time) override;
    void onExplode(float lastDamageRise) override;
    void setFireRequest(const FireRequest& request) override;
    void collectVictims(std::vector<CEntity*>& list) override;
    void setTarget(const GunBulletAim& aim, double time) override;
    using MWeapon::setTarget;
    // The cockpit's gun: the request and up to 10 targets; ignored in flight.
    void setTargets(const FireRequest& request, int count, CEntity* const* targets);
    // The explosion timer has run: its handle is no longer pending.
    void timerFired();
    int targetCount() const { return _targetCount; }
    CEntity* target(int i) const { return i >= 0 && i < _targetCount ? _targets[i].get() : nullptr; }
    uint32_t explodeEvent() const { return _explodeEvent; }

private:
    FireRequest _aimRequest;
    int _targetCount = 0;
    EntityRef _targets[10];
    uint32_t _explodeEvent = 0;
};

// Homing missiles (type 24).
class HomingWeapon : public WeaponEntity {
public:
    explicit HomingWeapon(const EntityId& description) : WeaponEntity(description) {}
    void onFire(double time) override;
    void onExplode(float lastDamageRise) override;
    void setFireRequest(const FireRequest& request) override;
    void collectVictims(std::vector<CEntity*>& list) override;
    void setTarget(const WeaponAim& aim, double time) override;
    using MWeapon::setTarget;
    // The target is a chaff or a flare.
    bool isDecoyed() const;
    // A new target in flight (a countermeasure's decoy), unless the weapon is to kill.
    void retarget(const FireRequest& request);
    // The missile stops steering at its target and flies on along its velocity.
    void dropTarget();
    // In flight and steering at a target (what countermeasures can take away).
    bool guidanceActive() const;
};

// Guided weapons (type 25): steered to an aim point.
class GuidedWeapon : public WeaponEntity {
public:
    explicit GuidedWeapon(const EntityId& description) : WeaponEntity(description) {}
    void onFire(double time) override;
    void onExplode(float lastDamageRise) override;
    void setFireRequest(const FireRequest& request) override;
    void collectVictims(std::vector<CEntity*>& list) override;
    virtual void setAimPoint(float x, float y, float z);
    // 5 in the near or final mode, 4 far.
    virtual int guidanceState();
};

// Shells and the other type-26 stores: they damage only their target.
class MineWeapon : public WeaponEntity {
public:
    explicit MineWeapon(const EntityId& description) : WeaponEntity(description) {}
    void onFire(double) override {}
    void setFireRequest(const FireRequest& request) override;
    void collectVictims(std::vector<CEntity*>& list) override;
};
