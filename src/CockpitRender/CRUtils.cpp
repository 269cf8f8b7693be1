/*
 * Supplies the drawing helpers the cockpit code shares: surfaces and bitmaps, renderer textures,
 * overlay quads, clipped blits, and rotation and projection maths. Surfaces and textures made here
 * are entered in one CRSurfaceRegistry, so releaseAllSurfaces can give them all back. Image
 * loading and texture caching go through the renderer given to setRenderer, or straight to the
 * texture classes when there is none. Quads belong between beginOverlay and endOverlay, which
 * switch the viewport and render states. Most display calls pass through checkResult, which logs
 * and counts a failure and lets the caller carry on.
 */
#include "CockpitRender/CRUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/WaypointAccess.h"
#include "platform/log.h"
#include "platform/video/results.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;
namespace gfx2d = plat::gfx2d;

namespace {

constexpr const char* kSource = "CRUtils";

// The registry is made on first use, and createSurfaceRegistry swaps in a new one rather than
// leaving null, so registry() can dereference it unchecked.
std::unique_ptr<CRSurfaceRegistry>& registryPtr() {
    static std::unique_ptr<CRSurfaceRegistry> r = std::make_unique<CRSurfaceRegistry>();
    return r;
}

// Returns a pointer into path, which must not be null; both kinds of slash count as separators.
const char* baseName(const char* path) {
    const char* b = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') b = p + 1;
    return b;
}

plat::ui::Rect toRect(const CRRect& r) { return plat::ui::Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

void CRUtils::setRenderer(CLTgenAPI* renderer) {
    _renderer = renderer;
    // Both flags are cleared first, so they read false when the renderer is null, its objects
    // layer is down or the profile cannot be read.
    profileAlphaTexture = profileMemory64 = false;
    SystemProfile p;
    if (renderer && renderer->objectsLayerUp() && renderer->getSystemProfile(p)) {
        profileAlphaTexture = p.alphaTextureFormat != 0;
        profileMemory64 = p.systemMemoryMB >= 64;
    }
}

// Zero alone is success; any other code, positive ones included, is logged, counted and reported
// as false.
bool CRUtils::checkResult(int32_t result, const char* sourceName, int line) {
    if (result == 0) return true;
    ++_failures;
    plat::log::error("cockpit display: %s failed at %s line %d; the drawing goes on without it",
                     ddErrorName(result).c_str(), baseName(sourceName ? sourceName : "?"), line);
    return false;
}

std::string CRUtils::ddErrorName(int32_t result) {
    // Known names are cut to 255 characters; a code without a name, such as 5, reads "Unknown
    // Error: 5".
    if (const char* name = surf::directDrawErrorName(result)) return std::string(name).substr(0, 255);
    char text[64];
    std::snprintf(text, sizeof text, "Unknown Error: %d", result);
    return text;
}

CRSurfaceRegistry& CRUtils::registry() { return *registryPtr(); }

void CRUtils::createSurfaceRegistry() {
    registryPtr()->releaseAll();
    registryPtr() = std::make_unique<CRSurfaceRegistry>();
}

void CRUtils::releaseAllSurfaces() {
    registryPtr()->releaseAll();
    // setCurrentTexture skips a texture equal to currentTexture. A new texture could get the
    // address of a released one and would then never be bound.
    currentTexture = nullptr;
}

void CRUtils::releaseSurface(SurfacePtr& surface) { registry().releaseSurface(surface); }

// Tries video memory while the budget allows and falls back to system memory. The new surface is
// registered, keyed with colorKey and filled with zero; null comes back without DirectDraw, for an
// empty size or when both attempts fail.
CRUtils::SurfacePtr CRUtils::createOffscreenSurface(int width, int height, uint32_t colorKey, bool forceSystemMemory) {
    if (!directDraw || width <= 0 || height <= 0) return nullptr;
    // The budget counts two bytes per pixel whatever the display format: 128 x 128 costs 32768.
    // The 64-bit product keeps large sizes from overflowing.
    const int64_t cost = int64_t(width) * height * 2;
    const bool tryVideo = !forceSystemMemory && !allInSystemMemory && videoBudget >= cost;
    SurfacePtr s;
    surf::SurfaceDesc d;
    d.width = width, d.height = height;
    if (tryVideo) {
        videoBudget -= cost;
        d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_VIDEOMEMORY;
        if (directDraw->createSurface(d, s) != surf::DD_OK) s.reset();
    }
    // A failed video memory attempt is not logged, as this second attempt can still succeed.
    if (!s) {
        d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
        if (!checkResult(directDraw->createSurface(d, s), kSource, __LINE__)) s.reset();
    }
    // The cost was taken off before the attempt, so it is returned when the surface failed or
    // ended up in system memory.
    if (tryVideo && (!s || !isInVideoMemory(s.get()))) videoBudget += cost;
    if (!s) return nullptr;
    registry().registerSurface(s);
    setSourceColorKey(s.get(), colorKey);
    checkResult(s->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL | surf::DDBLT_WAIT, 0), kSource, __LINE__);
    return s;
}

bool CRUtils::isPalettized(const surf::Surface* s) {
    return s && (s->desc().format.flags & surf::DDPF_PALETTEINDEXED8) != 0;
}

// Any surface without the system memory flag counts as video memory; null gives false.
bool CRUtils::isInVideoMemory(const surf::Surface* s) { return s && !(s->desc().caps & surf::DDSCAPS_SYSTEMMEMORY); }

// Returns the low end of the key range. Zero can mean a key of zero, no key or no surface.
uint32_t CRUtils::getSourceColorKey(const surf::Surface* s) {
    uint32_t lo = 0, hi = 0;
    if (s && s->colorKey(lo, hi)) return lo;
    return 0;
}

// Takes a 0x00BBGGRR colour and keeps the top r, g and b bits of its channels, red highest. For 5,
// 6, 5 the colour 0x0080FF40 gives 8, 63 and 16, packed as 0x47F0.
uint32_t CRUtils::packRgb(uint32_t color, int r, int g, int b) {
    const uint32_t R = color & 0xFF, G = color >> 8 & 0xFF, B = color >> 16 & 0xFF;
    return (R >> (8 - r)) << (g + b) | (G >> (8 - g)) << b | (B >> (8 - b));
}

// The raw pixel value of a 0x00BBGGRR colour in the surface's own format, without alpha bits.
// Palettised surfaces give an index; the masks select 565, 555, 444 or 8 bits per channel, where
// 0x0080FF40 becomes 0x40FF80. An unrecognised layout gives 0.
uint32_t CRUtils::colorToSurfaceValue(const surf::Surface* s, uint32_t color) {
    if (!s) return 0;
    if (isPalettized(s)) return uint32_t(paletteIndexOf(s, color));
    const surf::PixelFormat& f = s->desc().format;
    if (f.rMask == 0xF800 && f.gMask == 0x07E0 && f.bMask == 0x001F) return packRgb(color, 5, 6, 5);
    if (f.rMask == 0x7C00 && f.gMask == 0x03E0 && f.bMask == 0x001F) return packRgb(color, 5, 5, 5);
    if (f.rMask == 0x0F00 && f.gMask == 0x00F0 && f.bMask == 0x000F) return packRgb(color, 4, 4, 4);
    if (f.bMask == 0xFF) return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
    return 0;
}

// Finds the first entry that matches exactly, with no search for the nearest colour. 255 also
// stands for no palette and no match.
int CRUtils::paletteIndexOf(const surf::Surface* s, uint32_t color) {
    const auto p = s ? s->palette() : nullptr;
    if (!p) return 255;
    for (int i = 0; i < 256; ++i) {
        const surf::PaletteEntry& e = p->entries[size_t(i)];
        if (e.red == (color & 0xFF) && e.green == (color >> 8 & 0xFF) && e.blue == (color >> 16 & 0xFF)) return i;
    }
    return 255;
}

void CRUtils::setSourceColorKey(surf::Surface* s, uint32_t color) {
    if (!s) return;
    const uint32_t v = colorToSurfaceValue(s, color);
    // Low and high are the same, so exactly one pixel value is transparent.
    s->setColorKey(v, v);
}

// Paints every pixel that is not the colour key, so the shape of the picture stays. Pixels of
// other depths than 15, 16 or 32 bits are left as they are, and the call still returns true.
bool CRUtils::recolorSurface(surf::Surface* s, uint32_t color) {
    if (!s) return false;
    surf::LockInfo li;
    if (!checkResult(s->lock(li, surf::DDLOCK_WAIT), kSource, __LINE__)) return false;
    const uint32_t key = getSourceColorKey(s), value = colorToSurfaceValue(s, color);
    const int bits = s->desc().format.bits;
    for (int y = 0; y < s->height(); ++y) {
        uint8_t* row = li.pixels + ptrdiff_t(y) * li.pitch;
        for (int x = 0; x < s->width(); ++x) {
            if (bits == 15 || bits == 16) {
                uint16_t v;
                std::memcpy(&v, row + x * 2, 2);
                if (v != uint16_t(key)) {
                    v = uint16_t(value);
                    std::memcpy(row + x * 2, &v, 2);
                }
            } else if (bits == 32) {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                // The key value carries no alpha, so the top byte is cleared before the
                // comparison. The cleared value is written back, which means key pixels lose their
                // alpha too.
                v &= 0x00FFFFFF;
                if (v != key) v = value;
                std::memcpy(row + x * 4, &v, 4);
            }
        }
    }
    s->unlock();
    return true;
}

// 0 is a bitmap, 1 a Targa picture and 2 anything else, a path without an extension included. Case
// does not matter.
int CRUtils::imageFileKind(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return 2;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".tga") return 1;
    if (ext == ".bmp") return 0;
    return 2;
}

// Reads the file, makes a surface of its size and copies the picture in. width and height are set
// as soon as the file is read, even if a later step fails and null is returned.
CRUtils::SurfacePtr CRUtils::loadBitmapSurface(const std::string& path, int& width, int& height, uint32_t colorKey,
                                               bool forceSystemMemory) {
    std::string why;
    auto bitmap = gfx2d::loadBitmapFile(path, &why);
    if (!bitmap) {
        plat::log::warning("cockpit display: cannot read the bitmap %s: %s; drawn without it", path.c_str(),
                           why.c_str());
        return nullptr;
    }
    width = bitmap->width(), height = bitmap->height();
    SurfacePtr s = createOffscreenSurface(width, height, colorKey, forceSystemMemory);
    if (!s) return nullptr;
    if (!copyBitmapToSurface(s.get(), bitmap)) {
        // createOffscreenSurface has already registered the surface, so it is taken out of the
        // registry as well; dropping the local pointer would leave it held there.
        releaseSurface(s);
        return nullptr;
    }
    // The key is a colour: it is set again now that the surface holds its picture.
    setSourceColorKey(s.get(), colorKey);
    return s;
}

int CRUtils::copyBitmapFileToSurface(surf::Surface* surface, const std::string& path) {
    if (!surface) return 0;
    auto bitmap = gfx2d::loadBitmapFile(path);
    return bitmap && copyBitmapToSurface(surface, bitmap) ? 1 : 0;
}

// Copies a block of the surface's size from the top left of the bitmap, without stretching it.
// restore comes first because a lost surface has no memory to draw into.
bool CRUtils::copyBitmapToSurface(surf::Surface* surface, const std::shared_ptr<gfx2d::Bitmap>& bitmap) {
    if (!surface || !bitmap) return false;
    surface->restore();
    auto src = gfx2d::DC::forBitmap(bitmap);
    auto dst = gfx2d::DC::forSurface(*surface);
    if (!dst) return false;
    return gfx2d::bitBlt(*dst, 0, 0, surface->width(), surface->height(), *src, 0, 0, gfx2d::SRCCOPY);
}

CRUtils::SurfacePtr CRUtils::loadImageSurface(const std::string& path, int& width, int& height, bool& hasAlpha,
                                              bool alternativeFormat) {
    hasAlpha = false;
    SurfacePtr s = _renderer ? _renderer->loadImageFile(path, width, height, hasAlpha, alternativeFormat)
                             : CLTextureLoader::loadTextureSurface(path, width, height, hasAlpha, alternativeFormat);
    // The loaders do not go through createOffscreenSurface, so the surface is registered here for
    // the unload to find it.
    if (s) registry().registerSurface(s);
    return s;
}

// Turns a surface into a renderer texture and ties both to one registry entry. The caller's
// pointer may refer to another surface afterwards, so raw pointers taken from it earlier should
// not be kept.
TextureCacheEntry* CRUtils::createRendererTexture(SurfacePtr& surface, int flag, const std::string& name) {
    if (!surface) return nullptr;
    CRSurfaceRegistry::Entry* entry = registry().findEntryBySurface(surface.get());
    std::shared_ptr<d3d::Texture> texture = entry ? entry->texture : nullptr;
    // The entry gives up its reference, so the one handed on is not also held by the registry.
    if (entry) entry->texture.reset();
    TextureCacheEntry* t = _renderer ? _renderer->cacheTexture(surface, std::move(texture), flag, name)
                                     : CLTextureCache::addTexture(surface, std::move(texture), flag != 0, name, false);
    if (!t) return nullptr;
    CLTextureCache::doNotMipmapTexture(t);
    if (!entry) {
        registry().registerSurface(surface);
        // The entry is looked up after it is added, since registerSurface returns nothing and
        // adding can move the vector's storage.
        entry = registry().findEntryBySurface(surface.get());
    }
    // The registry and the caller both switch to the cache's level 0 surface. Entries are found by
    // address, so a later releaseSurface with the caller's pointer works only if the two agree.
    entry->surface = t->levelSurfaces[0];
    entry->rendererTexture = t;
    surface = t->levelSurfaces[0];
    return t;
}

surf::Surface* CRUtils::rendererTextureSurface(TextureCacheEntry* texture) {
    // The cache is asked before the pointer is followed, so a texture it no longer holds gives
    // null.
    return texture && CLTextureCache::contains(texture) ? texture->surface() : nullptr;
}

// Prepares the device for flat drawing over the scene: overlay viewport, no depth test or depth
// writes, solid fill and clamped texture edges. Returns false without a device; pair a successful
// call with endOverlay.
bool CRUtils::beginOverlay() {
    if (!device) return false;
    d3d::Viewport *scene = nullptr, *overlay = nullptr;
    if (_renderer && _renderer->objectsLayerUp() && _renderer->getOverlayViewports(scene, overlay))
        checkResult(device->setCurrentViewport(overlay), kSource, __LINE__);
    if (device == CLDevice::device()) CLDevice::setZStates(false, false);
    else {
        device->setRenderState(d3d::D3DRENDERSTATE_ZENABLE, 0);
        device->setRenderState(d3d::D3DRENDERSTATE_ZWRITEENABLE, 0);
    }
    device->setRenderState(d3d::D3DRENDERSTATE_FILLMODE, d3d::D3DFILL_SOLID);
    device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREADDRESS, d3d::D3DTADDRESS_CLAMP);
    return true;
}

// Restores wrapped texture addressing and the scene viewport. The depth states and fill mode stay
// as beginOverlay set them, so later drawing that needs others must set them itself.
void CRUtils::endOverlay() {
    if (!device) return;
    device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREADDRESS, d3d::D3DTADDRESS_WRAP);
    d3d::Viewport *scene = nullptr, *overlay = nullptr;
    if (_renderer && _renderer->objectsLayerUp() && _renderer->getOverlayViewports(scene, overlay))
        checkResult(device->setCurrentViewport(scene), kSource, __LINE__);
}

void CRUtils::setCurrentTexture(TextureCacheEntry* texture) {
    // A repeated texture is skipped, but null always goes through, so a call with null unbinds
    // whatever the device has.
    if (texture && texture == currentTexture) return;
    currentTexture = texture;
    if (device && device == CLDevice::device()) CLTextureCache::setCurrentTexture(texture);
    else if (device) {
        d3d::Texture* t = nullptr;
        if (texture && CLTextureCache::contains(texture)) {
            // The resident copy must exist before its interface is read on the next line.
            if (!texture->resident()) CLTextureCache::makeResident(texture, 0);
            t = texture->residentTexture.get();
        }
        // t is still null when the cache does not hold the texture, and the quad is then drawn
        // untextured.
        device->setTexture(0, t);
    }
}

namespace {
// Draws a rectangle as a fan from its top left corner. The vertices are already transformed, so
// the coordinates are screen pixels, and the equal 0.01 at all four corners keeps the texture free
// of perspective.
void quad(d3d::Device* device, const CRRect& r, float z, uint32_t diffuse, uint32_t specular, float u0, float v0,
          float u1, float v1) {
    const d3d::TLVertex v[4] = {
        {float(r.left), float(r.top), z, 0.01f, diffuse, specular, u0, v0},
        {float(r.right), float(r.top), z, 0.01f, diffuse, specular, u1, v0},
        {float(r.right), float(r.bottom), z, 0.01f, diffuse, specular, u1, v1},
        {float(r.left), float(r.bottom), z, 0.01f, diffuse, specular, u0, v1},
    };
    CRUtils::checkResult(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0), kSource,
                         __LINE__);
}
}  // namespace

void CRUtils::drawTexturedQuad(TextureCacheEntry* texture, float u0, float v0, float u1, float v1, const CRRect& rect,
                               uint32_t argb) {
    if (!device) return;
    setCurrentTexture(texture);
    // The specular colour is black and adds nothing to the texture; its alpha is Direct3D's fog
    // factor, where 0xFF means no fog.
    quad(device, rect, 0.5f, argb, 0xFF000000u, u0, v0, u1, v1);
}

void CRUtils::drawColoredQuad(const CRRect& rect, uint32_t argb) {
    if (!device) return;
    // Unbinding matters: with a texture still set, its texel at 0, 0 could colour the whole quad.
    setCurrentTexture(nullptr);
    quad(device, rect, 0.01f, argb, argb, 0, 0, 0, 0);
}

// The observer hears of the event before the game does. The payload lives on the stack, so its
// address is valid only during the callback.
void CRUtils::postCockpitEvent(int eventId, intptr_t value, intptr_t userData) {
    if (eventObserver) eventObserver(eventId, value, userData);
    const GameEventPayload payload{value, userData};
    postGameEventCallback(eventId, &payload);
}

// Pixels of src that match its own colour key are left out, so the key must be set beforehand.
// Nothing is clipped here, which is why CRText::blitGlyph runs clipBlit first.
bool CRUtils::blitKeyed(surf::Surface* dst, const CRRect& dstRect, surf::Surface* src, const CRRect& srcRect) {
    if (!dst || !src) return false;
    const plat::ui::Rect d = toRect(dstRect), s = toRect(srcRect);
    return checkResult(dst->blt(&d, src, &s, surf::DDBLT_KEYSRC | surf::DDBLT_WAIT), kSource, __LINE__);
}

bool CRUtils::blitPlain(surf::Surface* dst, const CRRect& dstRect, surf::Surface* src, const CRRect& srcRect) {
    if (!dst || !src) return false;
    const plat::ui::Rect d = toRect(dstRect), s = toRect(srcRect);
    return checkResult(dst->blt(&d, src, &s, surf::DDBLT_WAIT), kSource, __LINE__);
}

namespace {
// Cuts dst to clip and takes the same number of pixels off src, so it suits copies at equal size,
// not stretched ones. With dst 120..136, src 0..16 and a clip edge at 128, dst ends at 128 and src
// at 8. False means nothing is visible, and both rectangles are then unchanged.
template <class R, class V>
bool clipRects(R& src, R& dst, const R& clip) {
    if (dst.right - dst.left <= 0 || dst.bottom - dst.top <= 0 || src.right - src.left <= 0 ||
        src.bottom - src.top <= 0)
        return false;
    if (dst.right <= clip.left || dst.left >= clip.right || dst.bottom <= clip.top || dst.top >= clip.bottom)
        return false;
    if (dst.left < clip.left) src.left += V(clip.left - dst.left), dst.left = clip.left;
    if (dst.top < clip.top) src.top += V(clip.top - dst.top), dst.top = clip.top;
    if (dst.right > clip.right) src.right -= V(dst.right - clip.right), dst.right = clip.right;
    if (dst.bottom > clip.bottom) src.bottom -= V(dst.bottom - clip.bottom), dst.bottom = clip.bottom;
    return true;
}
}  // namespace

bool CRUtils::clipBlit(CRRect& src, CRRect& dst, const CRRect& clip) { return clipRects<CRRect, int32_t>(src, dst, clip); }
bool CRUtils::clipBlit(CRRect& src, CRRect& dst, int width, int height) {
    return clipBlit(src, dst, CRRect{0, 0, width, height});
}
bool CRUtils::clipBlit(CRRect& src, CRRect& dst) { return clipBlit(src, dst, screenWidth, screenHeight); }
bool CRUtils::clipBlitF(CRRectF& src, CRRectF& dst, const CRRectF& clip) {
    return clipRects<CRRectF, float>(src, dst, clip);
}

// Moves a point outside r to where the line toward ref crosses the border; ref should lie inside.
// From (-10, 50) toward (30, 10) with the left border at 0, the midpoints are (10, 30) and then
// (0, 40), which is the result. The sides are handled in turn, each starting from the last result,
// so a point past a corner can be moved twice.
void CRUtils::clampToRect(CRPoint& p, const CRRect& r, CRPoint ref) {
    // Halves the segment toward the reference until a midpoint lands on the border.
    auto pin = [&](bool onX, int border, auto outside) {
        CRPoint a = p, b = ref, mid = p;
        // Whole-number midpoints can stall beside the border without meeting it, so the count ends
        // the loop and the border coordinate is written in afterwards.
        for (int i = 0; i < 100; ++i) {
            mid = CRPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
            const int c = onX ? mid.x : mid.y;
            if (c == border) break;
            if (outside(mid)) a = mid;
            else b = mid;
        }
        p = onX ? CRPoint{border, mid.y} : CRPoint{mid.x, border};
    };
    auto left = [&](CRPoint q) { return q.x <= r.left; };
    auto top = [&](CRPoint q) { return q.y <= r.top; };
    auto right = [&](CRPoint q) { return q.x > r.right; };
    auto bottom = [&](CRPoint q) { return q.y > r.bottom; };
    if (left(p)) pin(true, r.left, left);
    if (top(p)) pin(false, r.top, top);
    if (right(p)) pin(true, r.right, right);
    if (bottom(p)) pin(false, r.bottom, bottom);
}

// Night runs from sunset to midnight and from midnight to half an hour after sunrise: with sunrise
// at 6:00, 6:30 is still night. The time counts from midnight, and the default hours serve when no
// renderer is up.
bool CRUtils::isNightTime(uint32_t timeOfDayMs) {
    int sunset = CLTgenAPI::kSunsetMs, sunrise = CLTgenAPI::kSunriseMs;
    if (_renderer && _renderer->objectsLayerUp()) _renderer->getSunsetSunrise(sunset, sunrise);
    const double h = timeOfDayMs / 3600000.0, set = sunset / 3600000.0, rise = sunrise / 3600000.0;
    return (h >= set && h <= 24.0) || (h >= 0.0 && h <= rise + 0.5);
}

// Points are row vectors here, as in transformPoint, so a positive angle turns y toward z. In
// setRotationY it turns z toward x.
CRMatrix CRUtils::setRotationX(float a) {
    CRMatrix m;
    const float c = std::cos(a), s = std::sin(a);
    m.m[5] = c, m.m[6] = s, m.m[9] = -s, m.m[10] = c;
    return m;
}

CRMatrix CRUtils::setRotationY(float a) {
    CRMatrix m;
    const float c = std::cos(a), s = std::sin(a);
    m.m[0] = c, m.m[2] = -s, m.m[8] = s, m.m[10] = c;
    return m;
}

namespace {
// Rows i and j become c*i + s*j and -s*i + c*j.
void combineRows(CRMatrix& m, int i, int j, float a) {
    const float c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < 4; ++k) {
        // Both old values are read before either row is written, because each new row needs both.
        // Working on rows puts the new turn in front: a point gets it before the turns already in
        // the matrix.
        const float ri = m.m[i * 4 + k], rj = m.m[j * 4 + k];
        m.m[i * 4 + k] = c * ri + s * rj;
        m.m[j * 4 + k] = -s * ri + c * rj;
    }
}
}  // namespace

void CRUtils::rotateX(CRMatrix& m, float a) { combineRows(m, 1, 2, a); }
void CRUtils::rotateY(CRMatrix& m, float a) { combineRows(m, 2, 0, a); }
void CRUtils::rotateZ(CRMatrix& m, float a) { combineRows(m, 0, 1, a); }

// Row vector times matrix, with the translation in elements 12 to 14. The result is divided by w,
// except when w is zero.
CRVec3 CRUtils::transformPoint(const CRVec3& p, const CRMatrix& m) {
    const float* a = m.m;
    const float x = p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12];
    const float y = p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13];
    const float z = p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14];
    const float w = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
    if (w == 0.0f) return CRVec3{x, y, z};
    return CRVec3{x / w, y / w, z / w};
}

// With row vectors the product applies a first and b second.
CRMatrix CRUtils::multiply(const CRMatrix& a, const CRMatrix& b) {
    CRMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Each call puts its turn in front of the earlier ones, so a point is turned by heading, then
// pitch, then the negated roll.
CRMatrix CRUtils::makeRotation(float pitch, float heading, float roll) {
    CRMatrix m;
    rotateZ(m, -roll);
    rotateX(m, pitch);
    rotateY(m, heading);
    // The renderer's axis order: the second and third axes exchanged.
    for (int k = 0; k < 4; ++k) std::swap(m.m[4 + k], m.m[8 + k]);
    // Rows and columns both have to be exchanged; doing just one would turn the rotation into a
    // mirror image.
    for (int k = 0; k < 4; ++k) std::swap(m.m[k * 4 + 1], m.m[k * 4 + 2]);
    return m;
}

// Here y is up and heading runs from z toward x, so the direction (1, 0, 0) has pitch 0 and
// heading a quarter turn. d and up are expected to be unit vectors at right angles. The clamps
// keep rounding errors from making asin or acos return NaN.
void CRUtils::directionToAngles(const CRVec3& d, const CRVec3& up, float& pitch, float& heading, float& roll) {
    pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f));
    heading = std::atan2(d.x, d.z);
    // The cross product of d and up. Flying level along z gives (-1, 0, 0), hence the minus in the
    // acos below, which makes roll 0.
    CRVec3 side{d.y * up.z - d.z * up.y, d.z * up.x - d.x * up.z, d.x * up.y - d.y * up.x};
    // Undo the heading about y, then the pitch about x.
    const float ch = std::cos(-heading), sh = std::sin(-heading);
    side = CRVec3{side.x * ch + side.z * sh, side.y, -side.x * sh + side.z * ch};
    const float cp = std::cos(-pitch), sp = std::sin(-pitch);
    side = CRVec3{side.x, side.y * cp - side.z * sp, side.y * sp + side.z * cp};
    roll = std::acos(std::clamp(-side.x, -1.0f, 1.0f));
    // acos gives the size of the roll but no direction; the sign comes from the height of the side
    // vector.
    if (side.y >= 0) roll = -roll;
}

// Here z is the height, and onGround replaces it with the terrain's. The point is returned even
// when it is not visible, so callers should test visible; without a renderer it is a default point
// and visible is false.
CRPoint CRUtils::projectToScreen(const CRVec3& point, int scene, bool onGround, bool* visible) {
    CRPoint out;
    if (!_renderer) {
        if (visible) *visible = false;
        return out;
    }
    float height = point.z;
    if (onGround) height = _renderer->getTerrainHeight(point.x, point.y);
    float depth = 0;
    int sx = 0, sy = 0;
    const bool v = _renderer->projectPoint(scene, point.x, point.y, height, sx, sy, depth);
    if (visible) *visible = v;
    return CRPoint{sx, sy};
}

// Measures a row of zeros in the requested font and, if it is too wide, makes the font once more
// at a reduced height. A font 20 high whose digits measure 40 against a limit of 30 becomes 15
// high. With no digits the first font is returned unfitted.
gfx2d::FontPtr CRUtils::createFittedFont(int maxWidth, int height, int digits, int weight, const std::string& face) {
    gfx2d::FontPtr f = gfx2d::Font::create(height, weight, false, face);
    if (!f || digits <= 0) return f;
    const int w = f->textWidth(std::string(size_t(digits), '0'));
    if (w > maxWidth && w > 0) f = gfx2d::Font::create(int(double(f->height()) / w * maxWidth), weight, false, face);
    return f;
}
