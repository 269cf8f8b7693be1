#pragma once
// A sound or voice event of the speech manager as one number: category << 24 | group << 12 |
// index. Nothing is masked, so a group or index beyond 4095 spills into the next field.
#include <cstdint>

struct SoundId {
    uint32_t value;
    constexpr SoundId(uint32_t category, uint32_t group, uint32_t index)
        : value(((category << 12) | group) << 12 | index) {}
    constexpr operator uint32_t() const { return value; }
};
