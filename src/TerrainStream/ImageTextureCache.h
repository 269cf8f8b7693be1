#pragma once
// The decoded cache of an image channel that renders through the 3D device: every slot is a
// texture. Blocks decode into one system-memory staging texture and are loaded into the slot's
// video-memory texture; in low-video-memory mode the slots themselves live in system memory
// and the shared pool (VMemCache) holds the video-memory copies.
#include <memory>
#include <vector>

#include "TerrainStream/Cache.h"

namespace plat::surf {
class Surface;
struct SurfaceDesc;
}  // namespace plat::surf
namespace plat::d3d {
class Texture;
}

class ImageChannel;

// A slot's buffer. The texture comes first: it is what the channel hands out.
struct TextureSlot {
    plat::d3d::Texture* texture = nullptr;
    plat::surf::Surface* surface = nullptr;
    std::shared_ptr<plat::d3d::Texture> textureRef;
    std::shared_ptr<plat::surf::Surface> surfaceRef;
};

// A d x d texture surface of the channel's format in the memory kind (caps bits), with its
// 8-level mip chain when asked; false when the surface or its texture cannot be had.
bool createBlockTexture(void* directDraw, const void* surfaceDesc, int d, unsigned memoryCaps, bool mipmaps,
                        std::shared_ptr<plat::surf::Surface>& surface, std::shared_ptr<plat::d3d::Texture>& texture,
                        bool& surfaceFailed);

class ImageTextureCache : public Cache {
public:
    ImageTextureCache(ImageChannel* owner, PrepAction* action, bool mipmaps);
    ~ImageTextureCache() override;

    void allocateSlots() override;
    void freeSlots() override;
    int32_t store(uint8_t* dst, const uint8_t* src, int32_t size) override;

    // Target (i, k) = the mean of source (2i..2i+1, 2k..2k+1) per channel, rows through each
    // surface's pitch.
    static void buildMipLevels(plat::surf::Surface& target, plat::surf::Surface& source);

    bool systemMemoryMode() const { return systemMemoryMode_; }
    bool mipmaps() const { return mipmaps_; }
    const TextureSlot* slot(int i) const { return i >= 0 && size_t(i) < slots_.size() ? slots_[size_t(i)].get() : nullptr; }

private:
    ImageChannel* channel_;
    bool systemMemoryMode_ = false;
    bool mipmaps_;
    std::shared_ptr<plat::d3d::Texture> staging_;
    std::shared_ptr<plat::surf::Surface> stagingSurface_;
    std::vector<std::unique_ptr<TextureSlot>> slots_;
};
