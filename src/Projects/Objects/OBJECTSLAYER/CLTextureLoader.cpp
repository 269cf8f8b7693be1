/*
 * Turns .bmp, .tga and .pal files into system-memory surfaces and hands them to CLTextureCache
 * under their names. loadTexture and loadModelTexture look for a cached entry first; on a miss
 * loadByExtension leads through loadCachedTexture to loadTextureSurface, which checks the header,
 * creates a surface in a format found by enumerateTextureFormats and fills it. The format table
 * and the directories are static and set up by the first loader alive, so one must exist before
 * any load; the last one to go empties the cache. sysBlt, sysCopy and the palette helpers also
 * serve the cache when it builds mip levels and staging copies.
 */
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/fs.h"

namespace surf = plat::surf;
namespace gfx2d = plat::gfx2d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Texture";
constexpr const char* kTgaSource = "Projects/Objects/OBJECTSLAYER/TextureTGA";
constexpr int64_t kMaxFileBytes = 64ll << 20;
constexpr uint32_t kMinVideoMemory = 3000000;

// Gives a colour channel's width from its mask by counting the lowest run of ones: 0xF800 gives 5,
// 0x07E0 gives 6. A mask of 0 returns early, as the shift loop would not end on it.
int runLength(uint32_t mask) {
    if (!mask) return 0;
    while (!(mask & 1)) mask >>= 1;
    int n = 0;
    while (mask & 1) mask >>= 1, ++n;
    return n;
}

// The extension of a name: from its last dot, or null without one.
const char* extensionOf(const std::string& name) {
    // The result points into name's own buffer and is good only until name changes.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? nullptr : name.c_str() + dot;
}

// A name without a dot gets the extension appended.
void replaceExtension(std::string& name, const char* extension) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) name += extension;
    else name.replace(dot, std::string::npos, extension);
}

// The length is checked before reading, so a file above 64 MiB is refused without being loaded. A
// negative length counts as a failure.
bool readBounded(const std::string& path, std::string& bytes) {
    const int64_t length = plat::fs::fileLength(path);
    if (length < 0 || length > kMaxFileBytes) return false;
    return plat::fs::readFile(path, bytes);
}

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Little-endian whatever the machine, and free of alignment needs.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Cuts long names and ends them with a zero. The capacity must be at least 1, or capacity - 1
// would wrap.
void copyName(char* to, size_t capacity, const std::string& from) {
    const size_t n = std::min(capacity - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// A failure of a lock or unlock, logged by name.
bool surfaceFailed(int32_t r, int line) {
    if (r == surf::DD_OK) return false;
    logDirectDrawError(r, kSource, line);
    return true;
}

// A cache hit for an alpha texture under either extension, .pal first (the one a load prefers).
TextureCacheEntry* findAlpha(std::string& name) {
    std::string pal = name, tga = name;
    replaceExtension(pal, ".pal");
    replaceExtension(tga, ".tga");
    // On a hit name takes the spelling the entry is cached under, so that a following
    // addTextureUser(name) finds it. On a miss it stays as it was.
    if (TextureCacheEntry* e = CLTextureCache::find(pal)) return name = pal, e;
    if (TextureCacheEntry* e = CLTextureCache::find(tga)) return name = tga, e;
    return nullptr;
}

TextureCacheEntry* findCached(std::string& name) {
    if (TextureCacheEntry* e = CLTextureCache::find(name)) return e;
    const char* ext = extensionOf(name);
    const int kind = ext ? CLTextureLoader::classifyTextureExtension(ext) : 0;
    return kind == 2 || kind == 3 ? findAlpha(name) : nullptr;
}

// Loads by extension; false (logged) when the extension is not one of ours or the load failed.
bool loadByExtension(std::string& name, TextureListItem* item) {
    const char* ext = extensionOf(name);
    const int kind = ext ? CLTextureLoader::classifyTextureExtension(ext) : 0;
    bool ok = false;
    if (kind == 1) {
        ok = CLTextureLoader::loadCachedTexture(name, item);
    } else if (kind == 2 || kind == 3) {
        // This may change the extension in name, so the message below and the caller see the file
        // that was tried last.
        ok = CLTextureLoader::loadAlphaTexture(name, item);
    } else {
        logError(theErrorLog(), kSource, __LINE__, "Can't deal with extension \"%s\" at file \"%s\"",
                 ext ? ext : "(no extension)", name.c_str());
        return false;
    }
    if (!ok) logError(theErrorLog(), kSource, __LINE__, "Failed to load 3D texture \"%s\".", name.c_str());
    return ok;
}

// Adds no user: a fresh entry already has one, and for a cached entry loadModelTexture counts it.
void fillItem(TextureListItem& item, TextureCacheEntry* entry) {
    copyName(item.name, sizeof item.name, entry->name);
    item.description = entry->levelDescs[0];
    item.entry = entry;
}

}  // namespace

CLTextureLoader::CLTextureLoader(const std::string& directory) {
    // Later loaders share the first one's directories and format table, and their own directory
    // argument is ignored.
    if (userCount == 0) {
        currentDirectory = savedDirectory = directory.substr(0, kMaxDirectory);
        enumerateTextureFormats();
    }
    ++userCount;
}

CLTextureLoader::~CLTextureLoader() {
    // Entries are destroyed whatever their user counts, so no entry pointer may be used after the
    // last loader is gone.
    if (--userCount == 0) CLTextureCache::destroyAllTextures();
}

// Names are appended to this string as they are, so it must end with a separator. savedDirectory
// is left alone for restoreTextureDirectory to go back to.
void CLTextureLoader::setTextureDirectory(const std::string& path) { currentDirectory = path.substr(0, kMaxDirectory); }

void CLTextureLoader::restoreTextureDirectory() { currentDirectory = savedDirectory; }

// Rebuilds the table from the device and notes the index of each format the loads need; -1 stands
// for a format the device does not offer. Where several formats match, the last one wins.
void CLTextureLoader::enumerateTextureFormats() {
    formatCount = 0;
    defaultFormat = alphaFormat = format1555 = format555 = format565 = -1;
    alphaSupported = false;
    plat::d3d::Device* dev = device();
    int32_t r = surf::DDERR_NOTINITIALIZED;
    if (dev) {
        r = dev->enumTextureFormats([](const surf::PixelFormat& f) {
            // Formats beyond the table are passed over.
            if (formatCount >= kMaxFormats) return true;
            const int i = formatCount++;
            TextureFormatEntry& e = formats[i];
            // The table is static, so a slot may still hold values from an earlier enumeration.
            e = TextureFormatEntry{};
            e.surfaceTemplate.format = f;
            e.surfaceTemplate.formatGiven = true;
            e.paletteBits = (f.flags & surf::DDPF_PALETTEINDEXED8) ? 8 : (f.flags & surf::DDPF_PALETTEINDEXED4) ? 4 : 0;
            e.palettised = e.paletteBits != 0;
            if (!e.palettised) {
                e.redBits = runLength(f.rMask);
                e.greenBits = runLength(f.gMask);
                e.blueBits = runLength(f.bMask);
            }
            const bool alphaPixels = (f.flags & surf::DDPF_ALPHAPIXELS) != 0;
            // The first format serves as the default until an 8-bit palettised one turns up.
            if (i == 0 || e.paletteBits == 8) defaultFormat = i;
            if (e.redBits == 4 && e.greenBits == 4 && e.blueBits == 4) alphaFormat = i;
            if (e.redBits == 5 && e.blueBits == 5) {
                // Formats with 5 bits of red and blue differ in the rest: alpha pixels mean 1555,
                // otherwise 5 bits of green mean 555 and any other width is taken as 565.
                if (alphaPixels) format1555 = i;
                else if (e.greenBits == 5) format555 = i;
                else format565 = i;
            }
            return true;
        });
    }
    if (r != surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        // A partly filled table is thrown away; with no formats, createTextureSurface refuses
        // every index.
        formatCount = 0;
        defaultFormat = alphaFormat = format1555 = format555 = format565 = -1;
    }
    // Alpha textures need the 4-4-4 format with four alpha bits. Without it loadTextureSurface
    // reads the .bmp of the same name instead.
    alphaSupported = alphaFormat != -1;
    profile.alphaTextureFormat = alphaSupported ? 1 : 0;
    if (!alphaSupported) logError(theErrorLog(), kSource, __LINE__, "No alpha channel support for this device.");
}

// Returns 1 for .bmp, 2 for .tga, 3 for .pal and 0 for the rest, which callers compare as plain
// numbers. Four characters are compared without regard to case, so longer extensions with such a
// start match too.
int CLTextureLoader::classifyTextureExtension(const char* ext) {
    if (!ext) return 0;
    if (plat::crt::strnicmp(ext, ".tga", 4) == 0) return 2;
    if (plat::crt::strnicmp(ext, ".bmp", 4) == 0) return 1;
    if (plat::crt::strnicmp(ext, ".pal", 4) == 0) return 3;
    return 0;
}

void CLTextureLoader::loadTexture(std::string& name) {
    if (findCached(name)) {
        // Looks up the name findCached may have rewritten. The miss path needs no such call, since
        // addTexture starts an entry with one user.
        CLTextureCache::addTextureUser(name);
        return;
    }
    loadByExtension(name, nullptr);
}

// A call that finds or loads the texture adds one user, even when the texture is already listed or
// the list is full, so releases have to match calls and not list items.
void CLTextureLoader::loadModelTexture(std::string& name, TextureList& list) {
    TextureCacheEntry* entry = findCached(name);
    const bool room = list.items && list.count < list.capacity;
    if (!entry) {
        TextureListItem* item = room ? &list.items[list.count] : nullptr;
        // Blanked first because an unknown extension returns before anything is written to the
        // item.
        if (item) *item = TextureListItem{};
        loadByExtension(name, item);
        if (item) {
            // A failed load takes up its slot too, with the name it was tried under. The copy also
            // repeats the name after loadAlphaTexture may have changed it.
            copyName(item->name, sizeof item->name, name);
            ++list.count;
        } else {
            logError(theErrorLog(), kSource, __LINE__, "Texture list full: \"%s\" not listed.", name.c_str());
        }
        return;
    }
    // A texture already listed gets no second item, only another user.
    for (int i = 0; i < list.count; ++i) {
        if (std::strcmp(list.items[i].name, name.c_str()) == 0) {
            ++entry->users;
            return;
        }
    }
    if (room) fillItem(list.items[list.count++], entry);
    else logError(theErrorLog(), kSource, __LINE__, "Texture list full: \"%s\" not listed.", name.c_str());
    ++entry->users;
}

// Reads the .pal header as a probe: a file that is absent, of another version or cut short sends
// the load to .tga. The size read here is dropped, as loadTextureSurface reads it again.
bool CLTextureLoader::loadAlphaTexture(std::string& name, TextureListItem* item) {
    replaceExtension(name, ".pal");
    int w = 0, h = 0;
    if (!readPalHeader(currentDirectory + name, w, h)) replaceExtension(name, ".tga");
    return loadCachedTexture(name, item);
}

bool CLTextureLoader::loadCachedTexture(const std::string& name, TextureListItem* item) {
    int w = 0, h = 0;
    bool alpha = false;
    std::shared_ptr<surf::Surface> s = loadTextureSurface(currentDirectory + name, w, h, alpha, false);
    // The entry is cached under the name without its directory, so the same name in two
    // directories means one texture.
    TextureCacheEntry* entry = s ? CLTextureCache::addTexture(std::move(s), nullptr, alpha, name, false) : nullptr;
    if (item) {
        if (entry) fillItem(*item, entry);
        else item->entry = nullptr;
    }
    return entry != nullptr;
}

// Checks the header before creating the surface, so a bad file costs none. width, height and alpha
// may have been written even when the result is null.
std::shared_ptr<surf::Surface> CLTextureLoader::loadTextureSurface(std::string path, int& width, int& height,
                                                                   bool& alpha, bool prefer1555) {
    if (path.empty()) {
        logError(theErrorLog(), kSource, __LINE__, "You must specify file name");
        return nullptr;
    }
    const char* ext = extensionOf(path);
    if (!ext) {
        logError(theErrorLog(), kSource, __LINE__, "FileName \"%s\" has no extension.", path.c_str());
        return nullptr;
    }
    int kind = classifyTextureExtension(ext);
    if (kind == 0) {
        logError(theErrorLog(), kSource, __LINE__, "Can't deal with extension \"%s\" at file \"%s\"", ext,
                 path.c_str());
        return nullptr;
    }
    alpha = kind != 1;
    if (alpha && !alphaSupported) {
        logError(theErrorLog(), kSource, __LINE__, "Can't use alpha channel - file \"%s\" changing to BMP extension",
                 path.c_str());
        // ext points into path and must not be used from here on. The cache still files the
        // texture under the caller's name: "a.tga" may hold the pixels of "a.bmp".
        replaceExtension(path, ".bmp");
        kind = 1;
        alpha = false;
    }

    std::shared_ptr<gfx2d::Bitmap> bitmap;
    std::unique_ptr<gfx2d::DC> dc;
    bool header = false;
    if (kind == 1) {
        std::string why;
        bitmap = gfx2d::loadBitmapFile(path, &why);
        if (bitmap) {
            dc = gfx2d::DC::createMemoryDC();
            dc->selectBitmap(bitmap);
            width = bitmap->width();
            height = bitmap->height();
            // A bitmap of another depth loads but leaves header false, so it is refused below like
            // an unreadable one.
            header = bitmap->bitCount() == 8;
            if (!header) logError(theErrorLog(), kSource, __LINE__, "BMP file is not 8-bit palettized.");
        } else {
            logError(theErrorLog(), kSource, __LINE__, "Bitmap \"%s\" refused: %s.", path.c_str(), why.c_str());
        }
    } else if (kind == 2) {
        header = readTgaHeader(path, 32, width, height);
    } else {
        header = readPalHeader(path, width, height);
    }
    if (!header) {
        logError(theErrorLog(), kSource, __LINE__, "Failed to read texture header \"%s\"", path.c_str());
        return nullptr;
    }

    int format = defaultFormat;
    // An alpha texture has no second choice of format; prefer1555 applies to bitmaps and falls
    // back to the default when 1555 is not offered.
    if (alpha) format = alphaFormat;
    else if (prefer1555 && format1555 != -1) format = format1555;
    std::shared_ptr<surf::Surface> s = createTextureSurface(width, height, format);
    if (!s) {
        logError(theErrorLog(), kSource, __LINE__, "Failed to create surface (%dx%d) for texture \"%s\"", width,
                 height, path.c_str());
        return nullptr;
    }
    bool filled = false;
    // The palette comes first: it may change the bitmap's colour table through dc, and the blit
    // should then draw with the changed colours.
    if (kind == 1) filled = setupSurfacePalette(*s, true, dc.get()) && copyBitmapToSurface(*s, *dc, format);
    else if (kind == 2) filled = readTgaImage(*s, path, width, height);
    else filled = readPalImage(*s, path, width, height);
    if (!filled) {
        logError(theErrorLog(), kSource, __LINE__, "Failed to read animation file \"%s\"", path.c_str());
        return nullptr;
    }
    return s;
}

std::shared_ptr<surf::Surface> CLTextureLoader::createTextureSurface(int width, int height, int formatIndex) {
    // Also catches the -1 of a format the device does not offer.
    if (formatIndex < 0 || formatIndex >= formatCount) {
        logError(theErrorLog(), kSource, __LINE__, "Can't create texture: invalid texture format.");
        return nullptr;
    }
    surf::DirectDraw* dd = directDrawObject();
    if (!dd) {
        logError(theErrorLog(), kSource, __LINE__, "Device not initialized.");
        return nullptr;
    }
    surf::SurfaceDesc d = formats[formatIndex].surfaceTemplate;
    d.width = width;
    d.height = height;
    d.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
    std::shared_ptr<surf::Surface> s;
    const int32_t r = dd->createSurface(d, s);
    if (surfaceFailed(r, __LINE__)) return nullptr;
    return s;
}

// Gives a palettised surface its 256 colours, from dc when there is one and else all zero. With
// keyRules, cyan marks the transparent entry.
bool CLTextureLoader::setupSurfacePalette(surf::Surface& s, bool keyRules, gfx2d::DC* dc) {
    const surf::PixelFormat& f = s.desc().format;
    if (!(f.flags & (surf::DDPF_PALETTEINDEXED8 | surf::DDPF_PALETTEINDEXED4))) {
        // Red masks 0xF800 and 0x7C00 belong to 565 and 555. Pixel value 0 is their transparent
        // key, which copyBitmapToSurface prepares the pixels for.
        if (!(f.flags & surf::DDPF_ALPHAPIXELS) && (f.rMask == 0xF800 || f.rMask == 0x7C00)) s.setColorKey(0, 0);
        return true;
    }
    gfx2d::RgbQuad table[256] = {};
    if (dc) dc->getDIBColorTable(0, 256, table);
    surf::PaletteEntry entries[256];
    int key = -1;
    for (int i = 0; i < 256; ++i) {
        gfx2d::RgbQuad& q = table[i];
        if (keyRules) {
            // The order matters. Dark colours are lifted first, (3, 0, 7) becoming (10, 10, 10),
            // and cyan turns black after that, so the key entry keeps (0, 0, 0). With several cyan
            // entries the last is the key.
            if (q.red < 10 && q.green < 10 && q.blue < 10) q.red = q.green = q.blue = 10;
            if (q.red == 0 && q.green == 255 && q.blue == 255) {
                q.green = q.blue = 0;
                key = i;
            }
        }
        entries[i] = surf::PaletteEntry{q.red, q.green, q.blue, 1};
    }
    // With a key found, the bitmap takes over the changed colours, so that its table agrees with
    // the surface's palette when it is blitted.
    if (key >= 0 && dc) dc->setDIBColorTable(0, 256, table);
    std::shared_ptr<surf::Palette> palette;
    surf::DirectDraw* dd = directDrawObject();
    if (!dd) return false;
    if (surfaceFailed(dd->createPalette(entries, 256, palette), __LINE__)) return false;
    if (surfaceFailed(s.setPalette(palette), __LINE__)) return false;
    if (key >= 0) s.setColorKey(uint32_t(key), uint32_t(key));
    return true;
}

bool CLTextureLoader::copyBitmapToSurface(surf::Surface& s, gfx2d::DC& bitmapDC, int formatIndex) {
    {
        // The inner block ends the surface's DC before the lock below, since DirectDraw does not
        // let a surface be locked while its DC is held.
        std::unique_ptr<gfx2d::DC> target = gfx2d::DC::forSurface(s);
        if (!gfx2d::bitBlt(*target, 0, 0, s.width(), s.height(), bitmapDC, 0, 0, gfx2d::SRCCOPY)) {
            logError(theErrorLog(), kSource, __LINE__, "BitBlt into the texture surface failed.");
            return false;
        }
    }
    if (formatIndex < 0 || formatIndex >= formatCount) return true;
    const TextureFormatEntry& e = formats[formatIndex];
    // Palettised surfaces have their key from the palette, and other layouts need no key, so the
    // pixel pass is for 1555, 555 and 565.
    if (e.palettised || e.redBits != 5 || e.blueBits != 5) return true;
    const bool alphaPixels = (e.surfaceTemplate.format.flags & surf::DDPF_ALPHAPIXELS) != 0;
    surf::LockInfo lk;
    if (surfaceFailed(s.lock(lk, surf::DDLOCK_WAIT | surf::DDLOCK_WRITEONLY), __LINE__)) return false;
    // Black is the transparent key: cyan becomes it, and real black is lifted just above it.
    for (int y = 0; y < s.height(); ++y) {
        uint8_t* row = lk.pixels + size_t(y) * size_t(lk.pitch);
        for (int x = 0; x < s.width(); ++x) {
            uint16_t p;
            std::memcpy(&p, row + x * 2, 2);
            // With an alpha bit no lifting is needed: cyan, 0x03FF, becomes 0 and so transparent,
            // and any other pixel gets bit 15 and is opaque, black included.
            if (alphaPixels) p = p == 0x03FF ? 0 : uint16_t(p | 0x8000);
            else if (e.greenBits == 5) p = p == 0x03FF ? 0 : (p & 0x739C) == 0 ? 0x8C63 : p;
            else p = p == 0x07FF ? 0 : (p & 0xE79C) == 0 ? 0x1863 : p;
            std::memcpy(row + x * 2, &p, 2);
        }
    }
    return !surfaceFailed(s.unlock(), __LINE__);
}

// A source without a palette or key leaves the target's own in place. A failed palette ends the
// call before the key is copied.
bool CLTextureLoader::copyPaletteAndColorKey(surf::Surface* source, surf::Surface* target) {
    if (!source || !target) return false;
    if (auto p = source->palette())
        if (surfaceFailed(target->setPalette(p), __LINE__)) return false;
    uint32_t lo, hi;
    if (source->colorKey(lo, hi)) target->setColorKey(lo, hi);
    return true;
}

// Copies raw bytes without regard to rows, so it suits two surfaces of the same size, format and
// pitch; sysBlt is the one that rescales.
bool CLTextureLoader::sysCopy(surf::Surface* source, surf::Surface* target) {
    if (!source || !target) return false;
    surf::LockInfo to, from;
    if (target->lock(to, surf::DDLOCK_WAIT) != surf::DD_OK) {
        logError(theErrorLog(), kSource, __LINE__, "Lock error for sysBlt");
        return false;
    }
    if (source->lock(from, surf::DDLOCK_WAIT) != surf::DD_OK) {
        target->unlock();
        logError(theErrorLog(), kSource, __LINE__, "Lock error for sysBlt");
        return false;
    }
    // One block; never more than the smaller surface holds.
    const size_t bytes = std::min(size_t(to.pitch) * size_t(target->height()),
                                  size_t(from.pitch) * size_t(source->height()));
    std::memcpy(to.pixels, from.pixels, bytes);
    source->unlock();
    target->unlock();
    return true;
}

namespace {
// Every other 16-bit pixel of a row: each mip level is the one above halved, and a pixel at a
// time through a variable stride was most of a texture load's shrink. Four pixels a step, as
// two 64-bit words in and one out.
void halveRow16(const uint8_t* in, uint8_t* out, int columns) {
    int x = 0;
    // The masks below count pixels from the low bits up, which matches memory order on
    // little-endian machines. Others take the plain loop for the whole row.
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= columns; x += 4) {
            uint64_t w0, w1;
            std::memcpy(&w0, in + size_t(x) * 4, 8);
            std::memcpy(&w1, in + size_t(x) * 4 + 8, 8);
            // Of the pixels p0 to p7, w0 holds p0 to p3 and w1 holds p4 to p7. Kept are p0, p2, p4
            // and p6: p2 moves from bits 32-47 down to 16-31, p4 up to 32-47, and p6 from bits
            // 32-47 of w1 up to 48-63.
            const uint64_t four = (w0 & 0xFFFFu) | ((w0 >> 16) & 0xFFFF0000u) | ((w1 & 0xFFFFu) << 32) |
                                  ((w1 << 16) & 0xFFFF000000000000u);
            std::memcpy(out + size_t(x) * 2, &four, 8);
        }
    }
    // Finishes the 0 to 3 columns left over by the steps of four.
    for (; x < columns; ++x) std::memcpy(out + size_t(x) * 2, in + size_t(x) * 4, 2);
}
}  // namespace

// Shrinks by taking every f-th pixel of every f-th row. Values are copied and not blended, so
// palette indices and colour keys stay valid in the smaller level.
bool CLTextureLoader::sysBlt(surf::Surface* source, surf::Surface* target) {
    if (!source || !target) return false;
    surf::LockInfo to, from;
    if (target->lock(to, surf::DDLOCK_WAIT) != surf::DD_OK) {
        logError(theErrorLog(), kSource, __LINE__, "Lock error for sysBlt");
        return false;
    }
    const int depth = target->desc().format.bits;
    // Checked while only the target is locked, so that is the one lock to undo here.
    if (depth != 8 && depth != 16) {
        logError(theErrorLog(), kSource, __LINE__, "Depth must be 8 or 16 for sysBlt");
        target->unlock();
        return false;
    }
    if (source->lock(from, surf::DDLOCK_WAIT) != surf::DD_OK) {
        logError(theErrorLog(), kSource, __LINE__, "Lock error for sysBlt");
        target->unlock();
        return false;
    }
    // A target wider than the source copies one to one rather than dividing by zero.
    const int f = std::max(1, source->width() / target->width());
    // The width ratio also serves for the height: 256 x 64 into 4 x 1 gives f = 64, 4 columns and
    // 1 row. A target of other proportions is caught by the limit test below.
    const int columns = source->width() / f, rows = source->height() / f;
    bool ran = false;
    if (source->desc().format.bits != depth) {
        logError(theErrorLog(), kSource, __LINE__, "Depth must be the same for sysBlt");
    } else if (target->width() < columns || target->height() < rows) {
        logError(theErrorLog(), kSource, __LINE__, "Out Of Surface Limits for sysBlt");
    } else {
        for (int y = 0; y < rows; ++y) {
            const uint8_t* in = from.pixels + size_t(y) * size_t(f) * size_t(from.pitch);
            uint8_t* out = to.pixels + size_t(y) * size_t(to.pitch);
            if (f == 1) {
                std::memcpy(out, in, size_t(columns) * size_t(depth / 8));
            } else if (depth == 8) {
                for (int x = 0; x < columns; ++x) out[x] = in[size_t(x) * f];
            } else if (f == 2) {
                halveRow16(in, out, columns);
            } else {
                for (int x = 0; x < columns; ++x) std::memcpy(out + x * 2, in + size_t(x) * f * 2, 2);
            }
        }
        ran = true;
    }
    source->unlock();
    target->unlock();
    return ran;
}

// Shrinking is chosen when free video memory is below kMinVideoMemory or the device is not
// accelerated. It acts when a texture is next made resident; copies already on the device keep
// their size.
void CLTextureLoader::chooseTextureShrink() {
    // A negative amount is raised to 0 first, as the cast would turn it into a huge one.
    const uint32_t freeMemory = uint32_t(std::max(0, profile.freeVideoMemory));
    shrinkTextures = !(freeMemory >= kMinVideoMemory && accelerated());
    if (shrinkTextures)
        logError(theErrorLog(), kSource, __LINE__, "Video Memory:%d < Min.%d -> using shrink textures",
                 int(freeMemory), int(kMinVideoMemory));
}

// --- TARGA and .pal files ----------------------------------------------------------------------

bool CLTextureLoader::parseTgaHeader(const uint8_t* data, size_t size, int depth, int& width, int& height,
                                     std::string* why) {
    if (!data || size < 18) {
        if (why) *why = "TARGA header cut short.";
        return false;
    }
    if (data[16] != depth) {
        if (why) *why = "TARGA PixelDepth must be " + std::to_string(depth) + "-bit.";
        return false;
    }
    const int w = u16(data + 12), h = u16(data + 14);
    // Byte 0 is the length of the ID field between header and pixels. A 64 x 64 image at 32 bits
    // without one needs 18 + 16384 = 16402 bytes. The sides are widened before multiplying, as
    // 65535 x 65535 does not fit an int.
    const size_t need = 18 + size_t(data[0]) + size_t(w) * size_t(h) * size_t(depth / 8);
    if (size < need) {
        if (why) *why = "TARGA pixels cut short.";
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool CLTextureLoader::decodeTgaPixels(const uint8_t* data, size_t size, uint8_t* out, int pitch, int width,
                                      int height) {
    int w = 0, h = 0;
    // Parsing again here ties the reads below to data's real size; the caller's width and height
    // must agree with the header.
    if (!parseTgaHeader(data, size, 32, w, h, nullptr) || w != width || h != height) return false;
    const uint8_t* pixels = data + 18 + data[0];
    // File rows run bottom-up.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + size_t(height - 1 - y) * size_t(width) * 4;
        uint8_t* row = out + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x, in += 4) {
            // The bytes come as blue, green, red, alpha, and each keeps its upper four bits: blue
            // 0x10, green 0x80, red 0xFF and alpha 0xFF give 0xFF81.
            const uint16_t v = uint16_t((in[3] >> 4) << 12 | (in[2] >> 4) << 8 | (in[1] >> 4) << 4 | (in[0] >> 4));
            std::memcpy(row + x * 2, &v, 2);
        }
    }
    return true;
}

// Reads the whole file, because the header check compares the pixel data's length too.
bool CLTextureLoader::readTgaHeader(const std::string& path, int depth, int& width, int& height) {
    std::string bytes;
    if (!readBounded(path, bytes)) return false;
    std::string why;
    if (parseTgaHeader(bytesOf(bytes), bytes.size(), depth, width, height, &why)) return true;
    logError(theErrorLog(), kTgaSource, __LINE__, "%s", why.c_str());
    return false;
}

bool CLTextureLoader::readTgaImage(surf::Surface& s, const std::string& path, int width, int height) {
    std::string bytes;
    if (!readBounded(path, bytes)) return false;
    int w = 0, h = 0;
    std::string why;
    if (!parseTgaHeader(bytesOf(bytes), bytes.size(), 32, w, h, &why)) {
        logError(theErrorLog(), kTgaSource, __LINE__, "%s", why.c_str());
        return false;
    }
    // The file is read anew since its size was taken, so size, surface and pixel depth are checked
    // again before anything is written.
    if (w != width || h != height || s.width() < width || s.height() < height || s.desc().format.bits != 16)
        return false;
    surf::LockInfo lk;
    if (surfaceFailed(s.lock(lk, surf::DDLOCK_WAIT | surf::DDLOCK_WRITEONLY), __LINE__)) return false;
    const bool ok = decodeTgaPixels(bytesOf(bytes), bytes.size(), lk.pixels, lk.pitch, width, height);
    // Unlocks before looking at ok, so a failed decode does not leave the surface locked.
    if (surfaceFailed(s.unlock(), __LINE__)) return false;
    return ok;
}

// The file must start with the bytes 8 and 2. Width and height follow at offsets 4 and 6, pixels
// of two bytes at 8; bytes 2 and 3 are not looked at. Both results are written only on success.
bool CLTextureLoader::parsePalHeader(const uint8_t* data, size_t size, int& width, int& height, std::string* why) {
    if (!data || size < 2 || data[0] != 8 || data[1] != 2) {
        if (why) *why = "PAL version must be 2.";
        return false;
    }
    if (size < 8) {
        if (why) *why = "PAL header cut short.";
        return false;
    }
    const int w = u16(data + 4), h = u16(data + 6);
    // A 64 x 64 image needs 8 + 8192 = 8200 bytes; extra bytes at the end do no harm.
    if (size < 8 + size_t(w) * size_t(h) * 2) {
        if (why) *why = "PAL pixels cut short.";
        return false;
    }
    width = w;
    height = h;
    return true;
}

// As the probe of loadAlphaTexture this often meets absent files, which fail at readBounded with
// no message from here; a file with bad contents is logged.
bool CLTextureLoader::readPalHeader(const std::string& path, int& width, int& height) {
    std::string bytes;
    if (!readBounded(path, bytes)) return false;
    std::string why;
    if (parsePalHeader(bytesOf(bytes), bytes.size(), width, height, &why)) return true;
    logError(theErrorLog(), kSource, __LINE__, "%s", why.c_str());
    return false;
}

// The pixels go in unconverted, so the file has to hold them in the surface's own 16-bit layout.
bool CLTextureLoader::readPalImage(surf::Surface& s, const std::string& path, int width, int height) {
    std::string bytes;
    if (!readBounded(path, bytes)) return false;
    int w = 0, h = 0;
    std::string why;
    if (!parsePalHeader(bytesOf(bytes), bytes.size(), w, h, &why)) {
        logError(theErrorLog(), kSource, __LINE__, "%s", why.c_str());
        return false;
    }
    if (w != width || h != height || s.width() < width || s.height() < height || s.desc().format.bits != 16)
        return false;
    surf::LockInfo lk;
    if (surfaceFailed(s.lock(lk, surf::DDLOCK_WAIT | surf::DDLOCK_WRITEONLY), __LINE__)) return false;
    const uint8_t* in = bytesOf(bytes) + 8;
    // Rows run top-down, unlike the TARGA ones, and are copied singly because the surface's pitch
    // may be wider than width * 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(lk.pixels + size_t(y) * size_t(lk.pitch), in + size_t(y) * size_t(width) * 2, size_t(width) * 2);
    return !surfaceFailed(s.unlock(), __LINE__);
}
