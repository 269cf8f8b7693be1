#pragma once
// One texture of the cache: its system-memory mip levels, the descriptions a resident copy is
// made from, and the resident copy in the device when it has one.
#include <cstdint>
#include <memory>

#include "platform/video/d3d.h"
#include "platform/video/surf.h"

struct TextureCacheEntry {
    static constexpr int kMaxLevels = 10;

    char name[128] = {};
    std::shared_ptr<plat::surf::Surface> residentSurface;
    std::shared_ptr<plat::d3d::Texture> residentTexture;
    std::shared_ptr<plat::surf::Surface> levelSurfaces[kMaxLevels];
    plat::surf::SurfaceDesc levelDescs[kMaxLevels];
    bool alpha = false;
    uint8_t levelsInUse = 0;
    uint8_t levelCount = 0;
    uint8_t residentLevel = 0;
    // 32 bits wide: a texture shared by more than 127 users stays alive.
    int32_t users = 0;
    uint32_t lastUse = 0;

    TextureCacheEntry* prev = nullptr;
    TextureCacheEntry* next = nullptr;

    plat::surf::Surface* surface() const { return levelSurfaces[0].get(); }
    bool resident() const { return residentTexture != nullptr; }
};
