/*
 * Keeps loaded textures as entries of a circular doubly linked list, with their mip levels in
 * system memory and, while resident, one device surface with its texture. addTexture builds the
 * levels and a surface description for a device copy starting at each of them. Binding an entry
 * that is not resident leads from bindEntry through makeResident to fillResident, which loads the
 * device texture from a staging copy. When video memory runs out, makeResident sorts the list by
 * last use and shrinks or drops other entries until its surface can be created. An entry must be
 * unlinked before it is destroyed, and code that binds past currentEntry has to reset it.
 */
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TextureCache";

// The list's sentinel: first is sentinel.next, last is sentinel.prev.
TextureCacheEntry& sentinel() {
    static TextureCacheEntry s = [] {
        TextureCacheEntry e;
        e.prev = e.next = nullptr;
        return e;
    }();
    // The self-links are set once s has its final address; set inside the lambda they could point
    // at its local. An empty list is s.next == s.prev == &s, so inserting and unlinking need no
    // null checks.
    if (!s.next) s.next = s.prev = &s;
    return s;
}

// A power of two has a single bit set, so clearing the lowest one leaves nothing: 64 & 63 is 0,
// but 96 & 95 is 64. The first test keeps out 0 and negative sizes.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Rounds down by counting halvings: 64 gives 6, 100 also gives 6, and 1 or less gives 0.
int log2Of(int v) {
    int n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
}

bool canMipmap() { return CLDevice::profile.mipmaps != 0; }

// Binds between two changes of this value get the same stamp, so lastUse == now() is the test for
// an entry used in the current frame.
uint32_t now() { return CLDevice::lastFrameTime; }

uint32_t residentCaps(bool mip) {
    uint32_t caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_ALLOCONLOAD;
    if (mip) caps |= surf::DDSCAPS_MIPMAP | surf::DDSCAPS_COMPLEX;
    caps |= CLDevice::accelerated() ? surf::DDSCAPS_VIDEOMEMORY : surf::DDSCAPS_SYSTEMMEMORY;
    return caps;
}

// A system-memory copy of one level (and, when mip-mapped, the levels below it) in the layout
// of the resident surface, for the device texture to load from.
std::shared_ptr<surf::Surface> makeStagingCopy(TextureCacheEntry* e, int level, bool mip) {
    surf::DirectDraw* dd = CLDevice::directDrawObject();
    if (!dd) return nullptr;
    // Starting from the level's own description keeps size, format and chain length equal to those
    // of the resident surface; the memory caps are then replaced.
    surf::SurfaceDesc d = e->levelDescs[level];
    d.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
    if (mip) d.caps |= surf::DDSCAPS_MIPMAP | surf::DDSCAPS_COMPLEX;
    else d.mipCount = 0;
    std::shared_ptr<surf::Surface> staging;
    const int32_t r = dd->createSurface(d, staging);
    if (r != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return nullptr;
    }
    CLTextureLoader::sysCopy(e->levelSurfaces[level].get(), staging.get());
    CLTextureLoader::copyPaletteAndColorKey(e->levelSurfaces[level].get(), staging.get());
    if (mip) {
        surf::Surface* at = staging.get();
        // Walks the attached chain beside the entry's own levels and stops at the shorter. Of 7
        // levels, a start at level 1 has a chain of 6, so k = 1 to 5 copies levels 2 to 6.
        for (int k = 1; k < d.mipCount && level + k < e->levelCount; ++k) {
            auto below = at->attached(surf::DDSCAPS_MIPMAP);
            if (!below) break;
            CLTextureLoader::sysCopy(e->levelSurfaces[level + k].get(), below.get());
            CLTextureLoader::copyPaletteAndColorKey(e->levelSurfaces[level + k].get(), below.get());
            at = below.get();
        }
    }
    return staging;
}

// Palette, texture interface and pixels of a newly created resident surface.
bool fillResident(TextureCacheEntry* e, int level, bool mip) {
    // Without a DC or key rules this attaches a blank palette to a palettised surface, or sets
    // colour key 0 on the 16-bit formats without alpha.
    CLTextureLoader::setupSurfacePalette(*e->residentSurface, false, nullptr);
    d3d::Device* dev = CLDevice::device();
    int32_t r = dev ? dev->createTexture(e->residentSurface, e->residentTexture) : surf::DDERR_NOTINITIALIZED;
    if (r != surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        // Surface and texture are dropped together, so a failure leaves no half-made resident copy
        // and a later bind can try again.
        e->residentSurface.reset();
        e->residentTexture.reset();
        return false;
    }
    std::shared_ptr<surf::Surface> staging = makeStagingCopy(e, level, mip);
    if (staging) r = e->residentTexture->load(*staging);
    if (!staging || r != surf::D3D_OK) {
        if (staging) logDirect3DError(r, kSource, __LINE__);
        e->residentSurface.reset();
        e->residentTexture.reset();
        return false;
    }
    // Recorded after the load has succeeded; reloadTexture and downgradeResident take it as the
    // level the device copy starts at.
    e->residentLevel = uint8_t(level);
    return true;
}

}  // namespace

TextureCacheEntry* CLTextureCache::first() {
    TextureCacheEntry& s = sentinel();
    return s.next == &s ? nullptr : s.next;
}

// The entry must still be linked, as unlink clears its links. A loop that removes entries has to
// start again from first().
TextureCacheEntry* CLTextureCache::next(const TextureCacheEntry* e) {
    if (!e) return nullptr;
    return e->next == &sentinel() ? nullptr : e->next;
}

// Compares addresses and does not look into entry, so callers can ask about a pointer whose entry
// is already gone. The cost is a walk over the list.
bool CLTextureCache::contains(const TextureCacheEntry* entry) {
    if (!entry) return false;
    for (TextureCacheEntry* e = first(); e; e = next(e))
        if (e == entry) return true;
    return false;
}

d3d::Texture* CLTextureCache::boundTexture() { return CLDevice::boundTexture(); }

// Both neighbours are dereferenced, so the entry must be in the list. The count lowered here is
// the one addTexture raised.
void CLTextureCache::unlink(TextureCacheEntry* e) {
    e->prev->next = e->next;
    e->next->prev = e->prev;
    e->prev = e->next = nullptr;
    --entryCount;
}

// The caller has unlinked the entry already. Remaining users are logged but do not keep it alive,
// so their pointers dangle afterwards.
void CLTextureCache::destroy(TextureCacheEntry* e) {
    if (e->users != 0) logInfo(theErrorLog(), kSource, __LINE__, "Texture leak %s - %d users", e->name, int(e->users));
    releaseResident(e);
    for (auto& level : e->levelSurfaces) level.reset();
    if (currentEntry == e) currentEntry = nullptr;
    delete e;
}

TextureCacheEntry* CLTextureCache::addTexture(std::shared_ptr<surf::Surface> level0,
                                              std::shared_ptr<d3d::Texture> release, bool alpha,
                                              const std::string& name, bool noMipmap) {
    release.reset();
    if (!level0) return nullptr;
    auto* e = new TextureCacheEntry;
    const size_t n = std::min(name.size(), sizeof e->name - 1);
    std::memcpy(e->name, name.data(), n);
    TextureCacheEntry& s = sentinel();
    // The entry goes in at the head before its surface is checked, so each failure below has to
    // unlink and destroy it, with users set to 0 first to keep the leak message quiet.
    e->next = s.next;
    e->prev = &s;
    s.next->prev = e;
    s.next = e;
    ++entryCount;

    e->levelSurfaces[0] = std::move(level0);
    e->alpha = alpha;
    // The caller counts as the first user and must not call addTextureUser for a fresh load.
    e->users = 1;
    const surf::SurfaceDesc d0 = e->levelSurfaces[0]->desc();
    if (!isPowerOfTwo(d0.width) || !isPowerOfTwo(d0.height)) {
        logError(theErrorLog(), kSource, __LINE__, "Wrong width or weight for texture \"%s\": %dx%d", e->name,
                 d0.width, d0.height);
        e->users = 0;
        unlink(e);
        destroy(e);
        return nullptr;
    }
    // The shorter side limits the chain: 256 x 64 gives min(8, 6) + 1 = 7 levels, the last 4 x 1,
    // unless kMaxLevels is smaller.
    e->levelCount = uint8_t(std::min(std::min(log2Of(d0.width), log2Of(d0.height)) + 1, TextureCacheEntry::kMaxLevels));
    const bool mip = !noMipmap && canMipmap();
    // Without mip-mapping one level is in use, yet the smaller ones are still built below, because
    // shrunk loads and downgrades start from them.
    e->levelsInUse = mip ? e->levelCount : 1;

    surf::DirectDraw* dd = CLDevice::directDrawObject();
    for (int i = 1; i < e->levelCount; ++i) {
        surf::SurfaceDesc d = d0;
        d.width = d0.width >> i;
        d.height = d0.height >> i;
        d.mipCount = 0;
        d.formatGiven = true;
        int32_t r = dd ? dd->createSurface(d, e->levelSurfaces[i]) : surf::DDERR_NOTINITIALIZED;
        if (r != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            e->users = 0;
            unlink(e);
            destroy(e);
            return nullptr;
        }
        // Each level is sampled straight from level 0 rather than from the level above: level 3
        // takes every eighth pixel of every eighth row.
        CLTextureLoader::sysBlt(e->levelSurfaces[0].get(), e->levelSurfaces[i].get());
        CLTextureLoader::copyPaletteAndColorKey(e->levelSurfaces[0].get(), e->levelSurfaces[i].get());
    }
    surf::SurfaceDesc base = d0;
    base.formatGiven = true;
    base.caps = surf::DDSCAPS_TEXTURE;
    base.mipCount = 0;
    if (mip) {
        base.caps |= surf::DDSCAPS_MIPMAP | surf::DDSCAPS_COMPLEX;
        base.mipCount = e->levelsInUse;
    }
    for (int j = 0; j < e->levelCount; ++j) {
        surf::SurfaceDesc d = base;
        d.width = d0.width >> j;
        d.height = d0.height >> j;
        // A chain that starts at level j holds just the levels left: with 7 in use, 7 at j = 0 and
        // 5 at j = 2.
        if (mip) d.mipCount = e->levelsInUse - j;
        e->levelDescs[j] = d;
    }
    return e;
}

TextureCacheEntry* CLTextureCache::find(const std::string& name) {
    // Names were cut to the key's length when added; a long name finds its entry the same way.
    const std::string key = name.substr(0, sizeof(TextureCacheEntry::name) - 1);
    for (TextureCacheEntry* e = first(); e; e = next(e))
        if (plat::crt::stricmp(e->name, key.c_str()) == 0) return e;
    return nullptr;
}

// An unknown name is ignored without a message.
void CLTextureCache::addTextureUser(const std::string& name) {
    if (TextureCacheEntry* e = find(name)) ++e->users;
}

void CLTextureCache::releaseTexture(TextureCacheEntry* entry) {
    // Membership is checked before the entry is touched, since the pointer may be stale.
    if (!contains(entry)) return;
    if (--entry->users > 0) return;
    entry->users = 0;
    unlink(entry);
    destroy(entry);
    resetTextureBinding();
}

void CLTextureCache::destroyAllTextures() {
    // Takes the head afresh each round, because destroy frees the entry and its links with it.
    while (TextureCacheEntry* e = first()) {
        unlink(e);
        destroy(e);
    }
    currentEntry = nullptr;
}

// Takes effect when the entry is next made resident. With levelCount at 1 there is also no smaller
// level for a shrunk load or a downgrade to use.
bool CLTextureCache::doNotMipmapTexture(TextureCacheEntry* entry) {
    if (!contains(entry)) {
        logError(theErrorLog(), kSource, __LINE__, "doNotMipmapTexture: texture corrupted !");
        return false;
    }
    for (int j = 0; j < entry->levelCount; ++j) {
        entry->levelDescs[j].caps &= ~(surf::DDSCAPS_MIPMAP | surf::DDSCAPS_COMPLEX);
        entry->levelDescs[j].mipCount = 1;
    }
    for (int i = 1; i < TextureCacheEntry::kMaxLevels; ++i) entry->levelSurfaces[i].reset();
    entry->levelsInUse = entry->levelCount = 1;
    return true;
}

// Halves a 16-bit surface by averaging 2 x 2 blocks, taking each group of four bits as a channel
// of its own, as in a 4-4-4-4 layout.
bool CLTextureCache::shrinkSurfaceLinear(surf::Surface* source, surf::Surface* target) {
    if (!source || !target) return false;
    surf::LockInfo to, from;
    if (target->lock(to, surf::DDLOCK_WAIT) != surf::DD_OK) {
        logError(theErrorLog(), kSource, __LINE__, "Lock error for shrinkSurfaceLinear");
        return false;
    }
    if (source->lock(from, surf::DDLOCK_WAIT) != surf::DD_OK) {
        // The target is already locked here and must be let go before the failure is returned.
        target->unlock();
        logError(theErrorLog(), kSource, __LINE__, "Lock error for shrinkSurfaceLinear");
        return false;
    }
    // Only where the source really holds the 2 x 2 block.
    const int w = std::min(target->width(), source->width() / 2), h = std::min(target->height(), source->height() / 2);
    for (int y = 0; y < h; ++y) {
        const uint8_t* r0 = from.pixels + size_t(2 * y) * size_t(from.pitch);
        const uint8_t* r1 = r0 + from.pitch;
        uint8_t* out = to.pixels + size_t(y) * size_t(to.pitch);
        for (int x = 0; x < w; ++x) {
            uint16_t p[4];
            std::memcpy(&p[0], r0 + x * 4, 2);
            std::memcpy(&p[1], r0 + x * 4 + 2, 2);
            std::memcpy(&p[2], r1 + x * 4, 2);
            std::memcpy(&p[3], r1 + x * 4 + 2, 2);
            uint16_t v = 0;
            // The sum of four values is at most 60, so its quarter fits four bits again. Values
            // 15, 15, 8 and 0 sum to 38 and give 9, rounded down.
            for (int shift = 0; shift < 16; shift += 4) {
                int sum = 0;
                for (uint16_t q : p) sum += (q >> shift) & 0xF;
                v = uint16_t(v | ((sum >> 2) << shift));
            }
            std::memcpy(out + x * 2, &v, 2);
        }
    }
    source->unlock();
    target->unlock();
    return true;
}

// Filters within the mip surfaces attached to level 0, each from the one above it, and not in the
// separate levelSurfaces. Setting levelCount to 1 keeps reloadTexture from resampling those and
// makeResident from starting at a smaller level.
void CLTextureCache::makeFilteredMipChain(TextureCacheEntry* entry) {
    if (!entry || !canMipmap() || entry->levelsInUse == 1) return;
    entry->levelCount = 1;
    surf::Surface* at = entry->levelSurfaces[0].get();
    // The chain length includes level 0 itself, so a chain of 7 takes 6 steps.
    const int steps = entry->levelDescs[0].mipCount - 1;
    for (int k = 0; k < steps && at; ++k) {
        auto below = at->attached(surf::DDSCAPS_MIPMAP);
        if (!below) break;
        if (below->desc().format.bits == 16) shrinkSurfaceLinear(at, below.get());
        at = below.get();
    }
}

// Puts the least recently used entries first and, among equals, those with the larger resident
// copy. Insertion order is lost. The entries are collected first because the relinking overwrites
// the links the walk follows.
void CLTextureCache::sortByUse() {
    std::vector<TextureCacheEntry*> all;
    for (TextureCacheEntry* e = first(); e; e = next(e)) all.push_back(e);
    std::stable_sort(all.begin(), all.end(), [](const TextureCacheEntry* a, const TextureCacheEntry* b) {
        if (a->lastUse != b->lastUse) return a->lastUse < b->lastUse;
        return a->residentLevel < b->residentLevel;
    });
    TextureCacheEntry& s = sentinel();
    TextureCacheEntry* prev = &s;
    for (TextureCacheEntry* e : all) {
        prev->next = e;
        e->prev = prev;
        prev = e;
    }
    prev->next = &s;
    s.prev = prev;
}

bool CLTextureCache::makeResident(TextureCacheEntry* e, int startLevel) {
    surf::DirectDraw* dd = CLDevice::directDrawObject();
    if (!e || !dd) return false;
    startLevel = std::clamp(startLevel, 0, std::max(0, e->levelCount - 1));
    const bool mip = canMipmap() && e->levelsInUse > 1;
    surf::SurfaceDesc d = e->levelDescs[startLevel];
    d.caps = residentCaps(mip);
    int32_t r = dd->createSurface(d, e->residentSurface);
    // Running out of video memory is the one failure that freeing other textures can cure; others
    // give up at once.
    if (r != surf::DD_OK && r != surf::DDERR_OUTOFVIDEOMEMORY) {
        logDirectDrawError(r, kSource, __LINE__);
        e->residentSurface.reset();
        return false;
    }
    e->lastUse = now();
    if (r == surf::DDERR_OUTOFVIDEOMEMORY) {
        if (e->levelCount > 1) {
            // The retries ask for level 1: for a 256 x 256 texture 128 x 128, a quarter of the
            // pixels.
            startLevel = 1;
            d = e->levelDescs[startLevel];
            d.caps = residentCaps(mip);
        }
        sortByUse();
        std::vector<TextureCacheEntry*> order;
        for (TextureCacheEntry* o = first(); o; o = next(o)) order.push_back(o);
        for (TextureCacheEntry* o : order) {
            if (o == e) continue;
            // Oldest first. A texture used in this frame may be needed again before it ends, so it
            // moves down one level instead of going. Creation is retried after each step, so no
            // more is given up than needed.
            if (o->lastUse == now()) downgradeResident(o);
            else releaseResident(o);
            r = dd->createSurface(d, e->residentSurface);
            if (r == surf::DD_OK) break;
        }
        if (r != surf::DD_OK) {
            // Takes back the stamp set above, so the failed entry does not count as used in this
            // frame.
            e->lastUse = now() - 1;
            e->residentSurface.reset();
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
    }
    return fillResident(e, startLevel, mip);
}

void CLTextureCache::releaseResident(TextureCacheEntry* e) {
    if (!e) return;
    // The device must never keep a texture that is gone.
    if (e->residentTexture && e->residentTexture.get() == CLDevice::boundTexture()) CLDevice::bindTexture(nullptr);
    e->residentTexture.reset();
    e->residentSurface.reset();
    e->residentLevel = 0;
}

void CLTextureCache::downgradeResident(TextureCacheEntry* e) {
    if (!e || !e->resident() || e->residentLevel >= e->levelCount - 1) return;
    // Read before releaseResident, which sets residentLevel to 0. The old surface goes first so
    // that its memory is free for the smaller one; if that fails, the entry is simply not
    // resident.
    const int level = e->residentLevel + 1;
    releaseResident(e);
    surf::DirectDraw* dd = CLDevice::directDrawObject();
    if (!dd) return;
    surf::SurfaceDesc d = e->levelDescs[level];
    d.caps = residentCaps(false);
    d.mipCount = 0;
    const int32_t r = dd->createSurface(d, e->residentSurface);
    if (r != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        e->residentSurface.reset();
        return;
    }
    fillResident(e, level, false);
}

void CLTextureCache::bindEntry(TextureCacheEntry* entry) {
    currentEntry = entry;
    if (!entry) {
        CLDevice::bindTexture(nullptr);
        return;
    }
    // With shrinking on, a 256 x 256 texture goes to the device as 128 x 128, provided it has a
    // second level.
    if (!entry->resident()) makeResident(entry, CLTextureLoader::shrinkTextures && entry->levelCount > 1 ? 1 : 0);
    if (entry->resident()) entry->lastUse = now();
    CLDevice::bindTexture(entry->residentTexture.get());
}

bool CLTextureCache::reloadTexture(TextureCacheEntry* entry) {
    if (!contains(entry)) return false;
    if (!entry->resident())
        return makeResident(entry, CLTextureLoader::shrinkTextures && entry->levelCount > 1 ? 1 : 0);
    // The levels below follow level 0, which the caller may have drawn into.
    for (int i = 1; i < entry->levelCount; ++i)
        CLTextureLoader::sysBlt(entry->levelSurfaces[0].get(), entry->levelSurfaces[i].get());
    // The chain is looked for on the surface itself, as downgradeResident makes copies without one
    // even when levelsInUse is above 1.
    const bool mip = entry->residentSurface->attached(surf::DDSCAPS_MIPMAP) != nullptr;
    std::shared_ptr<surf::Surface> staging = makeStagingCopy(entry, entry->residentLevel, mip);
    if (!staging) return false;
    const int32_t r = entry->residentTexture->load(*staging);
    if (r != surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    return true;
}

// The system-memory levels and the entries stay, so users keep their pointers and the next bind
// builds the device copy again.
void CLTextureCache::releaseAllResident() {
    for (TextureCacheEntry* e = first(); e; e = next(e)) releaseResident(e);
    resetTextureBinding();
}

void CLTextureCache::resetTextureBinding() {
    currentEntry = nullptr;
    CLDevice::bindTexture(nullptr);
    currentMaterial = nullptr;
    if (d3d::Device* dev = CLDevice::device()) dev->setLightState(d3d::D3DLIGHTSTATE_MATERIAL, 0);
}

void CLTextureCache::drawTextureCacheOverlay() {
    if (CLDevice::options ? CLDevice::options->statisticsMode != 1 : true) return;
    d3d::Device* dev = CLDevice::device();
    if (!dev) return;
    sortByUse();
    CLDevice::setZStates(false, false);
    // Gives the overlay the depth of a point one unit past the near plane, as a projection would.
    // With n = 1 and f = 101, q is 1.01, z is 0.505 and rhw is 0.5.
    const float n = CLDevice::nearPlane, f = CLDevice::farPlane;
    const float q = f / (f - n);
    const float z = q * (1.0f - n / (n + 1.0f)), rhw = 1.0f / (n + 1.0f);
    const int right = CLDevice::viewportRect[2];
    int x = 4, y = 4;
    for (TextureCacheEntry* e = first(); e; e = next(e)) {
        if (!e->resident()) continue;
        // Full-size copies show as 64-pixel tiles and shrunk ones as 32; white marks use in this
        // frame, magenta an older use.
        const float side = e->residentLevel == 0 ? 64.0f : 32.0f;
        const uint32_t colour = e->lastUse == now() ? 0xC8FFFFFFu : 0xC8FF00FFu;
        const d3d::TLVertex v[4] = {
            {float(x), float(y), z, rhw, colour, 0xFF000000u, 0, 0},
            {float(x) + side, float(y), z, rhw, colour, 0xFF000000u, 1, 0},
            {float(x) + side, float(y) + side, z, rhw, colour, 0xFF000000u, 1, 1},
            {float(x), float(y) + side, z, rhw, colour, 0xFF000000u, 0, 1},
        };
        // Goes to the device directly, because bindEntry would stamp lastUse and make every tile
        // look freshly used.
        CLDevice::bindTexture(e->residentTexture.get());
        dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0);
        // The next tile and its gap would end at x + 136. With a right edge of 640 a row holds 9
        // tiles, the last at x = 548.
        if (x + 136 > right) x = 4, y += 68;
        else x += 68;
    }
    // The device now holds the last tile's texture, so the next setCurrentTexture must not take
    // its entry as already bound.
    currentEntry = nullptr;
}
