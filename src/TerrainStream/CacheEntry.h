#pragma once
// One slot of a cache: the block it holds and how long it is protected.
#include <cstdint>

#include "TerrainStream/BlockKey.h"

struct CacheEntry {
    uint64_t key = BlockKey::kNone;
    int32_t stamp = 0;             // protected until the frame reaches it
    uint8_t* buffer = nullptr;     // slot size bytes, allocated with the slot
    int32_t preparedSize = 0;      // what the preparation action made of the block
    int32_t reserved = 0;
    // The frame whose lookup last handed the buffer out: the caller reads it until the frame
    // ends, so no other thread takes the slot in that frame, even by forced allocation.
    int32_t lentFrame = -1;
};
