/*
 * Keeps block-offset tables in a fixed set of slots, each linked both ways with its layer: the
 * slot points to its owner and the layer holds the slot number. load fills a slot and sets both
 * links; touch renews the stamp by which load picks the slot to replace.
 */
#include "TerrainStream/BlockIndexCache.h"

#include "TerrainStream/FileManager.h"
#include "TerrainStream/Reader.h"
#include "platform/le.h"
#include "platform/time.h"

BlockIndexCache::BlockIndexCache(int slots) : slots_(size_t(slots > 0 ? slots : 1)) {}

int BlockIndexCache::load(LayerRecord& layer) {
    const uint32_t now = plat::time::tickMs();
    int chosen = -1;
    uint32_t oldestAge = 0;
    for (int i = 0; i < int(slots_.size()); ++i) {
        if (!slots_[size_t(i)].owner) {
            chosen = i;
            break;
        }
        const uint32_t age = now - slots_[size_t(i)].stamp;  // wrap-safe
        // The first slot is taken even at age 0, so chosen is valid after the loop.
        if (chosen < 0 || age > oldestAge) {
            chosen = i;
            oldestAge = age;
        }
    }
    Slot& slot = slots_[size_t(chosen)];
    // The old owner must still exist here; its number is reset so it cannot read another layer's
    // table.
    if (slot.owner) slot.owner->indexSlot = -1;
    slot = Slot();

    // The reader refused every layer whose table would not fit in its file.
    const uint64_t entries = uint64_t(layer.widthInBlocks) * uint64_t(layer.heightInBlocks) + 1;
    // A layer of 4 by 3 blocks has 13 entries, read as 52 bytes.
    std::vector<uint32_t> table(static_cast<size_t>(entries));
    std::vector<uint8_t> raw(size_t(entries) * 4);
    layer.file->read(layer.tablePos, uint32_t(raw.size()), raw.data());
    for (size_t i = 0; i < table.size(); ++i) table[i] = plat::le::get32(raw.data() + 4 * i);

    slot.table = std::move(table);
    slot.count = uint32_t(entries);
    slot.owner = &layer;
    slot.stamp = now;
    layer.indexSlot = chosen;
    return chosen;
}

const uint32_t* BlockIndexCache::touch(int slot) {
    Slot& s = slots_[size_t(slot)];
    s.stamp = plat::time::tickMs();
    return s.table.data();
}

void BlockIndexCache::clear() {
    for (Slot& s : slots_) s = Slot();
}
