#pragma once
// The block-offset tables of the most recently used layers (least recently used dropped).
#include <cstddef>
#include <cstdint>
#include <vector>

struct LayerRecord;

class BlockIndexCache {
public:
    static constexpr int kSlots = 20;

    explicit BlockIndexCache(int slots = kSlots);
    // Reads the layer's table into the slot used longest ago (an empty one first) and returns
    // the slot; the layer record keeps it.
    int load(LayerRecord& layer);
    // Marks the slot used now and returns its table.
    const uint32_t* touch(int slot);
    uint32_t entryCount(int slot) const { return slots_[size_t(slot)].count; }
    // Frees every table; owners are not told (the reader drops its layers at the same time).
    void clear();
    int slotCount() const { return int(slots_.size()); }

private:
    struct Slot {
        std::vector<uint32_t> table;
        uint32_t count = 0;
        LayerRecord* owner = nullptr;
        uint32_t stamp = 0;
    };
    std::vector<Slot> slots_;
};
