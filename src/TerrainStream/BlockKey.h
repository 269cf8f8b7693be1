#pragma once
// A block's name: ((column << 28 | row) << 8) | layer index, built from sign-extended 32-bit
// parts. All bits set stands for no block.
#include <cstdint>

struct BlockKey {
    static constexpr uint64_t kNone = ~uint64_t(0);

    static uint64_t make(int32_t column, int32_t row, int32_t layer) {
        const int64_t v = ((int64_t(column) << 28 | int64_t(uint32_t(row) & 0x0FFFFFFFu)) << 8) |
                          int64_t(uint32_t(layer) & 0xFFu);
        return uint64_t(v);
    }
    static int32_t layer(uint64_t key) { return int32_t(key & 0xFF); }
    static int32_t row(uint64_t key) { return int32_t((key >> 8) & 0x0FFFFFFF); }
    static int32_t column(uint64_t key) { return int32_t(int64_t(key) >> 36); }
    static uint32_t low(uint64_t key) { return uint32_t(key); }
    static uint32_t high(uint64_t key) { return uint32_t(key >> 32); }
    static uint64_t fromHalves(uint32_t low, uint32_t high) { return uint64_t(high) << 32 | low; }
};
