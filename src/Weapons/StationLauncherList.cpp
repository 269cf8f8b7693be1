/*
 * Builds a launch station's ring of weapon entities and hands them out in turn. Building empties
 * the old ring, creates the new entities under the launcher with consecutive sequence numbers and
 * moves the owner's counter on; loading then walks the ring once through next(). The entry and id
 * lists run in parallel, so an entry can be looked up in the registry by its id before its pointer
 * is used.
 */
#include "Weapons/StationLauncherList.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"

StationLauncherList::~StationLauncherList() { release(); }

void StationLauncherList::release() {
    // Only an entity still registered as itself is deleted (by its id: a deleted one is not
    // dereferenced).
    for (size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i] && EntityRegistry::findById(_ids[i]) == _entries[i]) {
            // Out of the registry first: whoever walks a copy of it must not meet it again.
            EntityRegistry::remove(_ids[i], _entries[i]);
            delete _entries[i];
        }
    _entries.clear();
    _ids.clear();
    _count = 0;
    _index = 0;
}

CEntity* StationLauncherList::make(const EntityId& launcher, int32_t objectType, int32_t sequence, int32_t subtype,
                                   const std::string& name) {
    const EntityId id(objectType, sequence, launcher.objectType, launcher.sequence);
    CEntity* w = CEntity::create(id, 0);
    if (!w) return nullptr;
    if (EntityDescriptor* d = w->descriptor()) {
        d->typeCode = subtype;
        d->setName(name.c_str(), int(name.size() > 19 ? 19 : name.size()));
        d->setText3(name.c_str());
    }
    if (w->engineSound()) w->engineSound()->initEngineSoundId();
    return w;
}

void StationLauncherList::build(const EntityId& launcher, int32_t objectType, int32_t subtype, const std::string& name,
                                int32_t* counter, int wanted) {
    release();
    const int32_t base = counter ? *counter : 0;
    // The first weapon is made before the length is known, because the length may have to be read
    // from it. If it cannot be made, the ring stays empty and the counter does not move.
    CEntity* first = make(launcher, objectType, base + 1, subtype, name);
    if (!first) return;
    int n = wanted;
    if (n <= 0) {
        const MWeapon* w = first->asWeapon();
        n = w ? w->maxNumInAir() : 1;
        if (n < 1) n = 1;
    }
    _entries.reserve(size_t(n));
    _entries.push_back(first);
    _ids.push_back(first->descriptor() ? first->descriptor()->id : EntityId());
    // A later weapon that cannot be made still takes its slot, as a null with a default id, so
    // next() can return null. With the counter at 4 and n = 3 the sequences are 5, 6 and 7, and
    // the counter ends at 7.
    for (int i = 1; i < n; ++i) {
        CEntity* w = make(launcher, objectType, base + 1 + i, subtype, name);
        _entries.push_back(w);
        _ids.push_back(w && w->descriptor() ? w->descriptor()->id : EntityId());
    }
    _count = unsigned(n);
    if (counter) *counter = base + n;
}

void StationLauncherList::buildAndLaunch(const EntityId& launcher, int32_t objectType, int32_t subtype,
                                         const std::string& name, int32_t* counter, int wanted,
                                         const WeaponLaunchRecord& record, WeaponExplosionListener* listener) {
    build(launcher, objectType, subtype, name, counter, wanted);
    // Stepping past entry 0 makes it the last one loaded: three weapons are launched in the order
    // 1, 2, 0. The loop leaves the index at 1, hence the reset after it.
    next();
    for (unsigned i = 0; i < _count; ++i)
        if (CEntity* e = next())
            if (MWeapon* w = e->asWeapon()) w->launch(record, listener);
    setIndex(0);
}

CEntity* StationLauncherList::next() {
    if (_count == 0) return nullptr;
    CEntity* e = _entries[_index];
    _index = (_index + 1) % _count;
    return e;
}
