#pragma once
// One block wanted at a position; the library writes back the quality delivered and the block.

struct BlockRequest {
    float x = 0.0f;  // metres in the terrain's frame
    float z = 0.0f;
    int quality = 0;  // in: wanted (0 the finest); out: the delivered block's
    const void* block = nullptr;
};
