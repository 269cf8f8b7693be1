// Decoding a block into a texture slot, and the mip levels.
#include <algorithm>
#include <cstring>

#include "TerrainStream/ImageTextureCache.h"
#include "TerrainStream/PrepAction.h"
#include "TerrainStream/StreamException.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/inlines/ImageTextureCache";
constexpr int kSmallerLevels = 7;

int bytesPerPixel(const plat::surf::Surface& s) { return s.desc().format.bits == 16 ? 2 : 4; }
}  // namespace

int32_t ImageTextureCache::store(uint8_t* dst, const uint8_t* src, int32_t size) {
    using namespace plat::surf;
    auto* slot = reinterpret_cast<TextureSlot*>(dst);
    Surface* target = systemMemoryMode_ ? slot->surface : stagingSurface_.get();
    if (!target) STREAM_RAISE("DirectDraw failed");
    LockInfo lock;
    if (target->lock(lock, DDLOCK_WAIT | DDLOCK_WRITEONLY) != DD_OK) STREAM_RAISE("DirectDraw failed");
    const uint32_t capacity = uint32_t(lock.pitch) * uint32_t(target->height());
    const int32_t prepared = action_->prepare(lock.pixels, capacity, src, size);
    target->unlock();
    if (mipmaps_) {
        std::shared_ptr<Surface> level;
        Surface* current = target;
        for (int i = 0; i < kSmallerLevels; ++i) {
            level = current->attached(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP);
            if (!level) level = current->attached(DDSCAPS_MIPMAP);
            if (!level) break;
            buildMipLevels(*level, *current);
            current = level.get();
        }
    }
    if (prepared < 0) STREAM_RAISE("jpeg decompression failed");
    if (!systemMemoryMode_ && slot->texture->load(*stagingSurface_) != D3D_OK)
        STREAM_RAISE("D3D failed to load texture to video memory");
    return prepared;
}

void ImageTextureCache::buildMipLevels(plat::surf::Surface& target, plat::surf::Surface& source) {
    using namespace plat::surf;
    LockInfo s, t;
    if (source.lock(s, DDLOCK_WAIT | DDLOCK_READONLY) != DD_OK) STREAM_RAISE("mipmapping failed");
    if (target.lock(t, DDLOCK_WAIT | DDLOCK_WRITEONLY) != DD_OK) {
        source.unlock();
        STREAM_RAISE("mipmapping failed");
    }
    const int bpp = bytesPerPixel(source);
    const int n = std::min({target.width(), target.height(), source.width() / 2 > 0 ? source.width() / 2 : 1,
                            source.height() / 2 > 0 ? source.height() / 2 : 1});
    for (int i = 0; i < n; ++i) {
        const uint8_t* from = s.pixels + size_t(2 * i) * size_t(s.pitch);
        uint8_t* to = t.pixels + size_t(i) * size_t(t.pitch);
        for (int k = 0; k < n; ++k) std::memcpy(to + size_t(k) * bpp, from + size_t(2 * k) * bpp, size_t(bpp));
    }
    target.unlock();
    source.unlock();
}
