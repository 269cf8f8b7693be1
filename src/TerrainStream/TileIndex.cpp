/*
 * Walks a block's cell lists once, recording offsets and checking them against the size; after a
 * false result the index is only partly filled.
 */
#include "TerrainStream/TileIndex.h"

bool TileIndex::build(const uint8_t* block, uint32_t size) {
    cells.assign(kCells, Cell());
    items.clear();
    if (size < kCellsStart) return false;
    uint64_t p = kCellsStart;
    for (uint32_t c = 0; c < kCells; ++c) {
        if (p >= size) return false;
        const uint8_t n = block[p++];
        Cell& cell = cells[c];
        cell.flags = n;
        cell.firstItem = uint32_t(items.size());
        // The low seven bits hold the item count: 0x83 means 3 items.
        cell.itemCount = n & 0x7F;
        for (uint32_t i = 0; i < cell.itemCount; ++i) {
            if (p + 3 > size) return false;
            Item item;
            item.kind = block[p];
            item.count = uint16_t(block[p + 1] | block[p + 2] << 8);
            item.offset = uint32_t(p + 3);
            // A 3-byte header plus 4-byte words: count 2 advances 11 bytes.
            p += 3 + 4ull * item.count;
            if (p > size) return false;
            items.push_back(item);
        }
    }
    return true;
}
