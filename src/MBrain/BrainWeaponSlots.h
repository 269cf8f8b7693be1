#pragma once
// The slot table a brain hands to its fire control: per slot two fire-control records and a
// small entry, under one lock. The fire control alone reads and writes it.
#include <mutex>
#include <vector>

#include "CEntity/EntityId.h"

struct BrainWeaponSlots {
    struct Record {
        EntityId track;
        float range = 0.0f;
        float bearing = 0.0f;
        int32_t state = 0;
    };
    struct Entry {
        int32_t weapon = 0;
        int32_t count = 0;
    };

    explicit BrainWeaponSlots(int slots)
        : count(slots > 0 ? slots : 0), primary(size_t(count)), secondary(size_t(count)), entries(size_t(count)) {}

    int count;
    std::vector<Record> primary;
    std::vector<Record> secondary;
    std::vector<Entry> entries;
    std::recursive_mutex lock;
};
