/*
 * Creates and frees the textures behind a decoded cache's slots. Allocation builds the staging
 * texture and the slots in locals and moves them into the members only once all of them exist; the
 * cache entries then carry the slots' addresses. The destructor and freeSlots undo this, dropping
 * the entries' pointers before the slots go.
 */
#include "TerrainStream/ImageTextureCache.h"

#include <new>

#include "TerrainStream/ImageChannel.h"
#include "TerrainStream/StreamException.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/ImageTextureCache";
constexpr int kMipLevels = 8;
}  // namespace

bool createBlockTexture(void* directDraw, const void* surfaceDesc, int d, unsigned memoryCaps, bool mipmaps,
                        std::shared_ptr<plat::surf::Surface>& surface, std::shared_ptr<plat::d3d::Texture>& texture,
                        bool& surfaceFailed) {
    using namespace plat::surf;
    // Starts as true so that the early returns count as surface failures; it is cleared once the
    // surface exists, which lets the caller tell a DirectDraw error from a Direct3D one.
    surfaceFailed = true;
    auto* dd = static_cast<DirectDraw*>(directDraw);
    if (!dd || !surfaceDesc) return false;
    SurfaceDesc desc = *static_cast<const SurfaceDesc*>(surfaceDesc);
    desc.width = desc.height = d;
    desc.pitch = 0;
    desc.formatGiven = true;
    desc.backBufferCount = 0;
    desc.caps = DDSCAPS_TEXTURE | memoryCaps;
    desc.mipCount = 0;
    if (mipmaps) {
        desc.caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        // Eight levels take a 128 side down to a single pixel: 128, 64, 32, 16, 8, 4, 2, 1.
        desc.mipCount = kMipLevels;
    }
    if (dd->createSurface(desc, surface) != DD_OK || !surface) return false;
    surfaceFailed = false;
    return plat::d3d::queryTexture(surface, texture) == D3D_OK && texture;
}

ImageTextureCache::ImageTextureCache(ImageChannel* owner, PrepAction* action, bool mipmaps)
    : Cache(owner, action), channel_(owner), mipmaps_(mipmaps) {}

// The base destructor would free with the base's slot release.
ImageTextureCache::~ImageTextureCache() { free(); }

void ImageTextureCache::allocateSlots() {
    using namespace plat::surf;
    // The mode is read once per allocation, so a later change of the channel's setting shows only
    // when slots are allocated again.
    systemMemoryMode_ = channel_->useSharedPool();
    const int d = channel_->layerCount() > 0 ? channel_->layer(0).blockWidth : 128;
    void* dd = channel_->directDraw();
    const void* desc = channel_->surfaceDesc();
    bool surfaceFailed = false;
    std::shared_ptr<plat::d3d::Texture> staging;
    std::shared_ptr<Surface> stagingSurface;
    if (!systemMemoryMode_ &&
        !createBlockTexture(dd, desc, d, DDSCAPS_SYSTEMMEMORY, mipmaps_, stagingSurface, staging, surfaceFailed))
        STREAM_RAISE(surfaceFailed ? "DirectDraw failed" : "Direct3D failed");
    std::vector<std::unique_ptr<TextureSlot>> slots;
    const unsigned kind = (systemMemoryMode_ ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY) | DDSCAPS_ALLOCONLOAD;
    for (int i = 0; i < count_; ++i) {
        std::unique_ptr<TextureSlot> s(new (std::nothrow) TextureSlot);
        if (!s) STREAM_RAISE("failed to allocate memory");
        if (!createBlockTexture(dd, desc, d, kind, mipmaps_, s->surfaceRef, s->textureRef, surfaceFailed)) {
            if (surfaceFailed) STREAM_RAISE("DirectDraw failed");
            STREAM_RAISE("Direct3D failed");
        }
        s->surface = s->surfaceRef.get();
        s->texture = s->textureRef.get();
        // The first load places the texture in video memory.
        if (!systemMemoryMode_ && s->texture->load(*stagingSurface) != D3D_OK) STREAM_RAISE("could not load texture");
        slots.push_back(std::move(s));
    }
    staging_ = std::move(staging);
    stagingSurface_ = std::move(stagingSurface);
    slots_ = std::move(slots);
    // The buffer is a TextureSlot in disguise, not pixel memory, so its bytes must not be written
    // as pixels. Moving the vector leaves the slots where they are on the heap.
    for (int i = 0; i < count_; ++i) entries_[size_t(i)].buffer = reinterpret_cast<uint8_t*>(slots_[size_t(i)].get());
}

void ImageTextureCache::freeSlots() {
    staging_.reset();
    stagingSurface_.reset();
    // Cleared first, so that no entry is left pointing at a destroyed slot.
    for (CacheEntry& e : entries_) e.buffer = nullptr;
    slots_.clear();
}
