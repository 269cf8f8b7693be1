#include "Weapons/StationLauncherList.h"

#include <algorithm>

#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "Weapons/WeaponEntity.h"
#include "kernel/EntityDescriptor.h"

// The mission's end deletes every registered entity, the weapons among them: only an entity
// still registered as itself is deleted here (by its id: a deleted one is not dereferenced).
StationLauncherList::~StationLauncherList() {
    for (size_t i = 0; i < _entities.size(); ++i)
        if (EntityRegistry::findById(_ids[i]) == _entities[i]) delete _entities[i];
}

void StationLauncherList::build(const EntityId& owner, int32_t objectType, int32_t subtype, const std::string& name,
                                int32_t* counter, int visible) {
    for (size_t i = 0; i < _entities.size(); ++i)
        if (EntityRegistry::findById(_ids[i]) == _entities[i]) delete _entities[i];
    _entities.clear();
    _ids.clear();
    _next = 0;
    const int n = std::max(visible, 1);
    for (int i = 0; i < n; ++i) {
        const int32_t sequence = counter ? ++*counter : i + 1;
        const EntityId id(objectType, sequence, owner.objectType, owner.sequence);
        WeaponEntity* w = nullptr;
        switch (objectType) {
            case OT_FIXED_WEAPON: w = new FixedWeapon(id); break;
            case OT_HOMING_WEAPON: w = new HomingWeapon(id); break;
            case OT_GUIDED_WEAPON: w = new GuidedWeapon(id); break;
            case OT_MINE_WEAPON: w = new MineWeapon(id); break;
            default: w = new BallisticWeapon(id); break;
        }
        if (EntityDescriptor* d = w->descriptor()) {
            d->typeCode = subtype;
            d->setName(name.c_str(), int(name.size()));
        }
        _entities.push_back(w);
        _ids.push_back(id);
    }
}

CEntity* StationLauncherList::next() {
    if (_entities.empty()) return nullptr;
    if (_next >= _entities.size()) _next = 0;
    return _entities[_next++];
}
