#pragma once
// One block wanted at a position; the library writes back the quality delivered and the block.

namespace plat::d3d {
class Texture;
}

struct BlockRequest {
    float x = 0.0f;  // metres in the terrain's frame
    float z = 0.0f;
    int quality = 0;  // in: wanted (0 the finest); out: the delivered block's
    // The delivered block: its bytes, its tile index (tile terrains), or its texture.
    const void* block = nullptr;
    // Image channels that deliver textures: the block's texture (block then points to it too).
    plat::d3d::Texture* texture = nullptr;
    // The bytes of the delivered block as the channel holds it (0 without a block), so that a
    // reader of a whole block never reads past it.
    int size = 0;
};
