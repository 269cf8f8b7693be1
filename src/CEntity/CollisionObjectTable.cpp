#include "CEntity/CollisionObjectTable.h"

#include <algorithm>

int CollisionObjectTable::freeIndex() const {
    for (int i = 0; i < count; ++i)
        if (records[static_cast<std::size_t>(i)].id == CollisionObject::kRemoved) return i;
    return count < kCapacity ? count : -1;
}

int CollisionObjectTable::liveCount() const {
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (records[static_cast<std::size_t>(i)].id == i) ++n;
    return n;
}

void CollisionObjectTable::dropFromLists(int index) {
    std::erase_if(active, [index](const ActiveEntry& e) { return e.index == index; });
    std::erase(passive, index);
    if (isCandidate[static_cast<std::size_t>(index)]) {
        std::erase(candidates, index);
        isCandidate[static_cast<std::size_t>(index)] = false;
    }
}

void CollisionObjectTable::clear() {
    active.clear();
    passive.clear();
    candidates.clear();
    isCandidate.fill(false);
    // Records are taken in order from the first, so none past the count was used: a mission's
    // unload reset all 350 (45 KB) however few it had.
    for (int i = 0; i < count; ++i) records[static_cast<std::size_t>(i)] = CollisionObject();
    count = 0;
    lastRebuild = -1.0e30f;
}
