#pragma once
// What a model loaded with a texture list learns about each texture it uses: the name, the
// level-0 description and the cache entry (the entry holds one user per group that named it).
#include <cstdint>

#include "platform/video/d3d.h"
#include "platform/video/surf.h"

struct TextureCacheEntry;

struct TextureListItem {
    char name[64] = {};
    plat::surf::SurfaceDesc description;
    TextureCacheEntry* entry = nullptr;
    // The last group found using the texture.
    const plat::d3d::Vertex* vertices = nullptr;
    uint16_t vertexCount = 0;
};

// The caller's items, filled from index 0; count is what was filled. A full list still loads
// the texture, it only goes unlisted.
struct TextureList {
    int count = 0;
    int capacity = 0;
    TextureListItem* items = nullptr;
};
