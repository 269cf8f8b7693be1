#pragma once
// The weapon entity with its components: descriptor, motion, shape. The five weapon classes
// (one per weapon object type) derive from it.
#include "Weapons/MWeapon.h"

class WeaponEntity : public MWeapon {
public:
    static constexpr double kShapeMinimumPeriod = 0.2;
    static constexpr float kShapeUpdateDistance = 100.0f;

    ~WeaponEntity() override;

protected:
    explicit WeaponEntity(const EntityId& description);
};

class BallisticWeapon : public WeaponEntity {
public:
    explicit BallisticWeapon(const EntityId& description) : WeaponEntity(description) {}
};

class FixedWeapon : public WeaponEntity {
public:
    explicit FixedWeapon(const EntityId& description) : WeaponEntity(description) {}
};

class HomingWeapon : public WeaponEntity {
public:
    explicit HomingWeapon(const EntityId& description) : WeaponEntity(description) {}
};

class GuidedWeapon : public WeaponEntity {
public:
    explicit GuidedWeapon(const EntityId& description) : WeaponEntity(description) {}
};

class MineWeapon : public WeaponEntity {
public:
    explicit MineWeapon(const EntityId& description) : WeaponEntity(description) {}
};
