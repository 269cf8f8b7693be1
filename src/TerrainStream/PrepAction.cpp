/*
 * Copies a block into its slot, cut to capacity, and adds the copied bytes to the frame's count.
 */
#include "TerrainStream/PrepAction.h"

#include <cstring>

int32_t PrepAction::prepare(uint8_t* dst, uint32_t capacity, const uint8_t* src, int32_t size) {
    const uint32_t n = size < 0 ? 0 : (uint32_t(size) < capacity ? uint32_t(size) : capacity);
    if (n) std::memcpy(dst, src, n);
    bytesThisFrame_ += int(n);
    return int32_t(n);
}
