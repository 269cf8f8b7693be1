#pragma once
// The fixed pools of designation entries: what a designation object lists. Entries hold their
// entity by identity, so an entity deleted meanwhile is found no more and dropped.
#include <array>
#include <cstdint>

#include "CEntity/EntityId.h"

class CEntity;

struct DesignationEntry {
    // 0 empty, 1 listed candidate, 2 the radar-locked target, 3 an aircraft whose cockpit holds
    // a designation, 4 a flagged object, 5 invalid.
    enum Kind { Empty = 0, Candidate = 1, RadarLock = 2, Designator = 3, Flagged = 4, Invalid = 5 };
    int32_t kind = Empty;
    EntityId entity;
    int32_t x = 0, y = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the screen box, relative to the point
    CEntity* resolve() const;
    void set(int32_t newKind, CEntity* e);
};

class DesignationPool {
public:
    static constexpr int kCapacity = 20;

    // The first free entry, or null when the pool is full.
    DesignationEntry* take();
    void release(DesignationEntry* entry);
    void clear();
    bool owns(const DesignationEntry* entry) const;
    bool used(int i) const { return _used[size_t(i)] != 0; }
    DesignationEntry& at(int i) { return _entries[size_t(i)]; }
    const DesignationEntry& at(int i) const { return _entries[size_t(i)]; }
    int count() const { return _count; }
    // The used entry of the entity (and kind, unless -1), or null.
    DesignationEntry* find(const EntityId& id, int kind = -1);

private:
    std::array<DesignationEntry, kCapacity> _entries{};
    std::array<uint8_t, kCapacity> _used{};
    int _count = 0;
};
