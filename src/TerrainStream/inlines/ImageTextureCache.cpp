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

namespace {

// The channels of a pixel format in at most four groups of bit fields, each field of a group at
// least two bits clear of the next, so that the four parents' sum of one field carries into no
// other: the 16-bit formats and 8-8-8(-8) each fit in two groups (alternate channels by place).
struct MipGroups {
    uint64_t mask[4] = {};
    uint64_t unit[4] = {};  // the lowest bit of each field of the group
    uint32_t other = 0;     // bits of no channel (the X of X-8-8-8), kept from the first parent
    int count = 0;
};

int lowestBit(uint32_t m) {
    int b = 0;
    while (!(m >> b & 1u)) ++b;
    return b;
}

MipGroups mipGroups(const plat::surf::PixelFormat& f) {
    uint32_t fields[4];
    int n = 0;
    for (uint32_t m : {f.rMask, f.gMask, f.bMask, f.aMask})
        if (m) fields[n++] = m;
    std::sort(fields, fields + n, [](uint32_t a, uint32_t b) { return a < b; });
    MipGroups g;
    const uint32_t all = f.bits >= 32 ? 0xFFFFFFFFu : (1u << f.bits) - 1u;
    g.other = all & ~(f.rMask | f.gMask | f.bMask | f.aMask);
    bool apart = true;  // alternate fields leave at least two bits between them
    for (int i = 0; i + 2 < n; ++i) apart &= lowestBit(fields[i + 2]) >= 32 - __builtin_clz(fields[i]) + 2;
    for (int i = 0; i < n; ++i) {
        const int k = apart ? i % 2 : i;
        g.mask[k] |= fields[i];
        g.unit[k] |= uint64_t(1) << lowestBit(fields[i]);
        g.count = std::max(g.count, k + 1);
    }
    return g;
}

// A source one texel wide or high (the end of a chain deeper than its block) repeats its texel.
template <typename Pixel>
void averageLevel(const plat::surf::LockInfo& s, const plat::surf::LockInfo& t, int n, int sw, int sh,
                  const MipGroups& g) {
    for (int i = 0; i < n; ++i) {
        const uint8_t* row0 = s.pixels + size_t(2 * i) * size_t(s.pitch);
        const uint8_t* row1 = row0 + (2 * i + 1 < sh ? size_t(s.pitch) : 0);
        uint8_t* to = t.pixels + size_t(i) * size_t(t.pitch);
        for (int k = 0; k < n; ++k) {
            const size_t x0 = sizeof(Pixel) * size_t(2 * k), x1 = sizeof(Pixel) * size_t(std::min(2 * k + 1, sw - 1));
            Pixel p[4];
            std::memcpy(&p[0], row0 + x0, sizeof(Pixel));
            std::memcpy(&p[1], row0 + x1, sizeof(Pixel));
            std::memcpy(&p[2], row1 + x0, sizeof(Pixel));
            std::memcpy(&p[3], row1 + x1, sizeof(Pixel));
            // Rounding a half up or down by turns, in a checkerboard, keeps the levels from
            // drifting brighter or darker down the chain.
            const uint64_t half = uint64_t(1 + ((i ^ k) & 1));
            uint64_t out = p[0] & g.other;
            for (int c = 0; c < g.count; ++c) {
                const uint64_t m = g.mask[c];
                const uint64_t sum = (p[0] & m) + (p[1] & m) + (p[2] & m) + (p[3] & m) + half * g.unit[c];
                out |= (sum >> 2) & m;
            }
            const Pixel v = Pixel(out);
            std::memcpy(to + sizeof(Pixel) * size_t(k), &v, sizeof(Pixel));
        }
    }
}

}  // namespace

// Each texel of a smaller level is the mean of the 2x2 texels above it, channel by channel, where
// taking every second texel alone would do. That kept a road or a track a texel or two wide at
// full strength from level to level, or dropped it, by where it fell: a 14 m road 9 km ahead drew
// as a hard dark line right across the view, where averaged it fades with distance as it should.
void ImageTextureCache::buildMipLevels(plat::surf::Surface& target, plat::surf::Surface& source) {
    using namespace plat::surf;
    LockInfo s, t;
    if (source.lock(s, DDLOCK_WAIT | DDLOCK_READONLY) != DD_OK) STREAM_RAISE("mipmapping failed");
    if (target.lock(t, DDLOCK_WAIT | DDLOCK_WRITEONLY) != DD_OK) {
        source.unlock();
        STREAM_RAISE("mipmapping failed");
    }
    const int sw = source.width(), sh = source.height();
    const int n = std::min({target.width(), target.height(), std::max(sw / 2, 1), std::max(sh / 2, 1)});
    if (sw > 0 && sh > 0) {
        const MipGroups groups = mipGroups(source.desc().format);
        if (bytesPerPixel(source) == 2)
            averageLevel<uint16_t>(s, t, n, sw, sh, groups);
        else
            averageLevel<uint32_t>(s, t, n, sw, sh, groups);
    }
    target.unlock();
    source.unlock();
}
