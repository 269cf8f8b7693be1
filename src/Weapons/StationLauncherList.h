#pragma once
// The weapon entities that stand for a station's visible stores, handed out in turn. A station
// with more stores than it shows (or none shown) still gets one entity, fired again for each.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;

class StationLauncherList {
public:
    StationLauncherList() = default;
    ~StationLauncherList();
    StationLauncherList(const StationLauncherList&) = delete;
    StationLauncherList& operator=(const StationLauncherList&) = delete;

    // Weapon entities of the subtype under the owner: max(visible, 1) of them, named after the
    // weapon, each with its own running number from the counter.
    void build(const EntityId& owner, int32_t objectType, int32_t subtype, const std::string& name,
               int32_t* counter, int visible);
    // The next entity in turn (wrapping), null when the list is empty.
    CEntity* next();
    void rewind() { _next = 0; }
    int count() const { return int(_entities.size()); }
    CEntity* at(int i) const { return i >= 0 && i < count() ? _entities[size_t(i)] : nullptr; }

private:
    std::vector<CEntity*> _entities;
    std::vector<EntityId> _ids;
    size_t _next = 0;
};
