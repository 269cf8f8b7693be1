#pragma once
// A launch station's fixed ring of weapon entities, made once when the mission is set up (or
// the cockpit's stores are rebuilt). Firing takes the next entity in turn; an exploded weapon
// is fired again when its turn comes round, so the ring's length is how many of the type can be
// in the air from the station at once.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;
class WeaponExplosionListener;
struct WeaponLaunchRecord;

class StationLauncherList {
public:
    StationLauncherList() = default;
    // The ring's entities belong to the registry; the ones still registered as themselves when
    // the station goes are deleted with it (the mission's end deletes the others).
    ~StationLauncherList();
    StationLauncherList(const StationLauncherList&) = delete;
    StationLauncherList& operator=(const StationLauncherList&) = delete;

    // A new ring under the launcher: `wanted` entities (0: the type's "_maxNumInAir"), numbered
    // from the owner's shared counter, which advances by the count.
    void build(const EntityId& launcher, int32_t objectType, int32_t subtype, const std::string& name,
               int32_t* counter, int wanted);
    // Builds the ring and loads every weapon once with the record and listener, the first last;
    // the index is then 0.
    void buildAndLaunch(const EntityId& launcher, int32_t objectType, int32_t subtype, const std::string& name,
                        int32_t* counter, int wanted, const WeaponLaunchRecord& record,
                        WeaponExplosionListener* listener);
    // entries[index], the index moving on (wrapping); null without a ring.
    CEntity* next();
    // index = i when i < count.
    void setIndex(unsigned i) {
        if (i < _count) _index = i;
    }
    unsigned index() const { return _index; }
    int count() const { return int(_count); }
    CEntity* at(int i) const { return i >= 0 && unsigned(i) < _count ? _entries[size_t(i)] : nullptr; }

private:
    void release();
    CEntity* make(const EntityId& launcher, int32_t objectType, int32_t sequence, int32_t subtype,
                  const std::string& name);

    std::vector<CEntity*> _entries;
    std::vector<EntityId> _ids;
    unsigned _count = 0;
    unsigned _index = 0;
};
