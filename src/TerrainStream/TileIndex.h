#pragma once
// The lookup index of one prepared tile block. No pointers go into the block: every field is
// an offset from the block's start, so the block's 32-bit first word holds only an index into
// the channel's table of these.
#include <cstdint>
#include <vector>

struct TileIndex {
    static constexpr uint32_t kCells = 16384;
    static constexpr uint32_t kFirstSection = 4, kFirstSectionSize = 16641;
    static constexpr uint32_t kSecondSection = 16645, kSecondSectionSize = 65540;
    static constexpr uint32_t kCellsStart = 82185;

    struct Item {
        uint8_t kind = 0;
        uint16_t count = 0;    // 4-byte words
        uint32_t offset = 0;   // of the item's first word
    };
    struct Cell {
        uint8_t flags = 0;     // the stored count byte
        uint32_t firstItem = 0;
        uint32_t itemCount = 0;
    };
    const uint8_t* base = nullptr;  // the prepared block the offsets count from
    uint32_t firstSection = kFirstSection;
    uint32_t secondSection = kSecondSection;
    std::vector<Cell> cells;
    std::vector<Item> items;

    // False when a cell's items run past the block.
    bool build(const uint8_t* block, uint32_t size);
};
