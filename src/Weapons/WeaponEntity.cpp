#include "Weapons/WeaponEntity.h"

#include <new>

#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SphereGridVolume.h"

namespace {
constexpr int kWeaponMotionCategory = 5;
}

WeaponEntity::WeaponEntity(const EntityId& description) : MWeapon(description) {
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = new (std::nothrow) MMotion(this, kWeaponMotionCategory);
    _shape = new (std::nothrow) MShape(this, kShapeMinimumPeriod, kShapeUpdateDistance);
    if (_shape) _shape->setBoundingVolume(SphereGridVolume(1.0f, 1, 1, 1, zeroPose()));
    CEntity* l = launcher();
    if (_descriptor && l && l->descriptor()) _descriptor->side = l->descriptor()->side;
}

WeaponEntity::~WeaponEntity() { deleteComponents(); }
