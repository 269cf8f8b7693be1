/*
 * Holds designation entries in a fixed array with a used flag for each slot, so an entry keeps its
 * address until it is released or the pool is cleared.
 */
#include "MCockpit/DesignationPool.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"

CEntity* DesignationEntry::resolve() const { return entity.isNull() ? nullptr : EntityRegistry::findById(entity); }

void DesignationEntry::set(int32_t newKind, CEntity* e) {
    *this = DesignationEntry{};
    kind = newKind;
    entity = e && e->descriptor() ? e->descriptor()->id : nullEntityId;
}

// Hands out the lowest free slot, reset to defaults, or null when the pool is full.
DesignationEntry* DesignationPool::take() {
    for (int i = 0; i < kCapacity; ++i) {
        if (_used[size_t(i)]) continue;
        _used[size_t(i)] = 1;
        ++_count;
        _entries[size_t(i)] = DesignationEntry{};
        return &_entries[size_t(i)];
    }
    return nullptr;
}

// Tests the address only; a free slot is owned too.
bool DesignationPool::owns(const DesignationEntry* e) const {
    return e >= _entries.data() && e < _entries.data() + kCapacity;
}

void DesignationPool::release(DesignationEntry* e) {
    if (!owns(e)) return;
    const size_t i = size_t(e - _entries.data());
    // Releasing a slot twice must not lower the count twice.
    if (!_used[i]) return;
    _used[i] = 0;
    --_count;
    *e = DesignationEntry{};
}

void DesignationPool::clear() {
    _used.fill(0);
    _entries.fill(DesignationEntry{});
    _count = 0;
}

// A negative kind matches entries of every kind.
DesignationEntry* DesignationPool::find(const EntityId& id, int kind) {
    for (int i = 0; i < kCapacity; ++i)
        if (_used[size_t(i)] && _entries[size_t(i)].entity == id && (kind < 0 || _entries[size_t(i)].kind == kind))
            return &_entries[size_t(i)];
    return nullptr;
}
