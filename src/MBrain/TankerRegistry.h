#pragma once
// The tankers of the running mission, in order of addition, with the nearest-tanker search of
// the cockpit's refuelling and the script queries. Entries keep the tanker's identity, so a
// tanker that is gone is skipped rather than read.
#include <cstdint>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;

struct TankerEntry {
    EntityId id;
    uint8_t available = 1;
    uint8_t excluded = 0;
};

class TankerRegistry {
public:
    // Always true; an entity without a descriptor has no identity and is not kept.
    bool add(CEntity* entity);
    // Removes every entry with the entity's identity; true when one was found.
    bool remove(const CEntity* entity);
    // The available, not excluded tanker nearest to the entity at the current simulation time;
    // ties keep the earlier entry; null when none qualifies.
    CEntity* nearest(CEntity* entity) const;

    std::vector<TankerEntry>& entries() { return _entries; }
    const std::vector<TankerEntry>& entries() const { return _entries; }

private:
    std::vector<TankerEntry> _entries;
};

// The list operations under the names the brain and script code use.
inline CEntity* findNearestInList(const TankerRegistry& list, CEntity* entity) { return list.nearest(entity); }
inline bool removeMatchingFromList(TankerRegistry& list, const CEntity* entity) { return list.remove(entity); }
