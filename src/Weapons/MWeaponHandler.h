#pragma once
// The weapon handler of an armed entity: its stations and the firing at its targets.
#include "CEntity/EntityId.h"

class CEntity;

class MWeaponHandler {
public:
    MWeaponHandler(CEntity* owner, const EntityId& ownerId, int mode) : _owner(owner), _ownerId(ownerId), _mode(mode) {}
    virtual ~MWeaponHandler();
    MWeaponHandler(const MWeaponHandler&) = delete;
    MWeaponHandler& operator=(const MWeaponHandler&) = delete;

    CEntity* owner() const { return _owner; }
    const EntityId& ownerId() const { return _ownerId; }
    int mode() const { return _mode; }

private:
    CEntity* _owner;
    EntityId _ownerId;
    int _mode;
};
