/*
 * Turns image files into animations and draws their frames as flat quads facing the screen.
 * loadAnimation reads a strip of frames stacked from top to bottom, divideToFrames cuts it into
 * texture cache entries, and the result joins a linked list that owns it. associate ties a listed
 * animation to an effect slot with a time and size, and loadBuiltInAnimations does both for the
 * fixed table. Slots and callers hold plain pointers into the list, which is why isAnimation
 * checks a pointer before it is used. Drawing goes from drawAnimationObject through drawSprite,
 * which relies on the roll, planes and projection scale set beforehand.
 */
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/ini.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Sprite";

// Cuts at the last dot; a name without one only gains the extension.
void replaceExtension(std::string& name, const char* ext) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    name += ext;
}

// The effect animations and the slots they serve; a row without a key reuses the row above.
struct SlotRow {
    // Key in the 3DModels section of the settings file that can name another image.
    const char* key;
    // Image used when the settings file has no such key.
    const char* file;
    // Id the animation is loaded under; rows without a key load nothing, so theirs is unused.
    int id;
    int slot;
    // Size given to the slot, and in a row with a key also the animation's own size.
    float size;
    float time;
};
// Order matters, since a row without a key takes the animation loaded last. The Fire image, for
// example, serves slot 0 at size 150 and slot 23 at size 5.
constexpr SlotRow kSlotRows[] = {
    {"Fire", "AirExp1.pal", 201, 0, 150.0f, 1.2f},
    {nullptr, nullptr, 0, 23, 5.0f, 0.2f},
    {"SmokeTrail", "smoke3.pal", 202, 2, 5.7f, 5.0f},
    {nullptr, nullptr, 0, 3, 10.0f, 5.4f},
    {nullptr, nullptr, 0, 9, 2.8f, 0.3f},
    {nullptr, nullptr, 0, 10, 3.0f, 5.0f},
    {"SmokeSegment", "smokeseg.pal", 203, 1, 10.0f, 0.7f},
    {nullptr, nullptr, 0, 21, 3.5f, 0.43f},
    {nullptr, nullptr, 0, 22, 3.5f, 0.33f},
    {"MissileTrail", "trail.pal", 204, 8, 0.2f, 1.0f},
    {nullptr, nullptr, 0, 4, 1.5f, 3.5f},
    {nullptr, nullptr, 0, 5, 1.5f, 4.0f},
    {nullptr, nullptr, 0, 7, 1.4f, 0.2f},
    {nullptr, nullptr, 0, 6, 3.6f, 4.0f},
    {"Flare", "missFLR.pal", 205, 11, 1.0f, 1.0f},
    {"Chaff", "chaff.pal", 206, 12, 1.0f, 1.0f},
    {"WaterSplash", "w_splash.pal", 207, 13, 1.0f, 3.4f},
    {"GroundSplash", "g_splash.pal", 208, 15, 1.0f, 1.2f},
    {"WaterShockWave", "w_circle.pal", 209, 14, 1.0f, 4.8f},
    {"ExplosionShockWave", "g_circle.pal", 210, 16, 1.0f, 0.8f},
    {"CloudSingle", "cloudSingle.tga", 211, 17, 1.0f, 0.8f},
    {"Hail", "hail.tga", 212, 24, 1.0f, 0.8f},
    {"Snow", "snow.tga", 213, 25, 1.0f, 0.8f},
    {"Rain", "Rain.tga", 214, 26, 1.0f, 0.8f},
    {"GroundFlame", "GroundFlame.tga", 215, 27, 1.0f, 1.4f},
    {"Napalm", "Napalm64.bmp", 216, 28, 1.0f, 1.4f},
};

}  // namespace

CLSprite::CLSprite(const std::string& objectsDirectory)
    : CLTextureLoader(objectsDirectory), _objectsDirectory(objectsDirectory.substr(0, 259)) {
    projectionScale = 600.0f;
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Texture corners run clockwise from the top left, the same order in which drawSprite fills in
    // the positions.
    for (int i = 0; i < 4; ++i) _quad[i].u = uv[i][0], _quad[i].v = uv[i][1];
    // The object is still built without a device; drawSprite then returns false.
    if (!deviceLoaded) logError(theErrorLog(), kSource, __LINE__, "Device not initialized.");
}

CLSprite::~CLSprite() { removeAllAnimations(); }

// Returns an animation owned by the list, or null on failure. The new object is linked in only
// after its frames exist, so a failed load leaves the list as it was.
SpriteAnimation* CLSprite::loadAnimation(const char* subDirectory, const char* fileName, int id, float size,
                                         int frameCount) {
    // An id already in use wins: the file name, size and frame count of this call are ignored and
    // the earlier animation is returned.
    if (SpriteAnimation* existing = findAnimation(id)) {
        logError(theErrorLog(), kSource, __LINE__, "Animation ID %d already exist.", id);
        return existing;
    }
    if (!fileName) {
        logError(theErrorLog(), kSource, __LINE__,
                 "In order to load an animation from file you must specify file name.");
        return nullptr;
    }
    std::string name = fileName;
    // Without alpha textures the .bmp of the same name is loaded instead, so smoke3.pal becomes
    // smoke3.bmp.
    if (!alphaSupported) {
        if (name.find('.') == std::string::npos) {
            logError(theErrorLog(), kSource, __LINE__, "Animation FileName %s has no extension.", fileName);
            return nullptr;
        }
        replaceExtension(name, ".bmp");
    }
    std::string path;
    // A colon marks a path with a drive, which is used as it stands; other directories are put
    // below the objects directory. The parts are joined without a separator, so each directory
    // must end with its own.
    if (subDirectory && std::strchr(subDirectory, ':')) path = subDirectory;
    else if (subDirectory) path = _objectsDirectory + subDirectory;
    else path = _objectsDirectory;
    path += name;

    int width = 0, height = 0;
    bool alpha = false;
    std::shared_ptr<surf::Surface> image = loadTextureSurface(path, width, height, alpha, false);
    if (!image) return nullptr;
    if (width <= 0 || height <= 0) {
        logError(theErrorLog(), kSource, __LINE__, "Animation %s has an empty image (%dx%d).", name.c_str(), width,
                 height);
        return nullptr;
    }
    // With no count given, frames are taken to be square: a 64x512 strip holds 8. An image wider
    // than it is high gives 0, which becomes one frame below, before the division by count.
    int count = frameCount != 0 ? frameCount : height / width;
    if (count >= SpriteAnimation::kMaxFrames || count < 0) {
        logError(theErrorLog(), kSource, __LINE__, "Animation %s has too many frames (%d).", name.c_str(), count);
        return nullptr;
    }
    if (count == 0) count = 1;
    auto* a = new SpriteAnimation;
    a->frameCount = int16_t(count);
    // Rows left over by the division belong to no frame: 100 rows in 3 frames give 33 each, and
    // the last row is unused.
    a->frameHeight = height / count;
    a->frameWidth = width;
    if (!divideToFrames(*a, *image, name, alpha)) {
        logError(theErrorLog(), kSource, __LINE__, "Failed to devide animation %s to frames.", name.c_str());
        // divideToFrames has already given back the frames it made, so only the object itself is
        // left to delete.
        delete a;
        return nullptr;
    }
    a->id = int16_t(id);
    a->size = size;
    a->next = _animations;
    _animations = a;
    return a;
}

// Makes one system memory texture per frame and hands it to the cache. Either all frames are made,
// or those already made are released and the result is false.
bool CLSprite::divideToFrames(SpriteAnimation& a, surf::Surface& image, const std::string& fileName, bool alpha) {
    surf::DirectDraw* dd = directDrawObject();
    if (!dd || a.frameHeight <= 0 || a.frameWidth <= 0) return false;
    for (int i = 0; i < a.frameCount; ++i) {
        // Starting from the strip's description gives each frame the same pixel format. The pitch
        // is cleared because it belongs to the strip's own surface.
        surf::SurfaceDesc d = image.desc();
        d.width = a.frameWidth;
        d.height = a.frameHeight;
        d.pitch = 0;
        d.mipCount = 0;
        d.formatGiven = true;
        d.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
        std::shared_ptr<surf::Surface> frame;
        const int32_t r = dd->createSurface(d, frame);
        if (r != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            releaseFrames(a);
            return false;
        }
        copyPaletteAndColorKey(&image, frame.get());
        // Frame i covers the rows from i times the frame height up to, but not including, the next
        // frame's first row: with 64 rows each, frame 2 takes 128 to 191.
        const plat::ui::Rect rows{0, i * a.frameHeight, a.frameWidth, (i + 1) * a.frameHeight};
        // When the blit is refused for lack of hardware support, the rows are copied by hand. The
        // frame is as wide as the strip and starts at column 0, as copySurfaceRows demands.
        if (frame->blt(nullptr, &image, &rows, surf::DDBLT_WAIT) == surf::DDERR_NOBLTHW)
            copySurfaceRows(*frame, 0, 0, image, rows);
        char name[160];
        // The index makes the cache name of each frame distinct, such as smoke3.pal0 and
        // smoke3.pal1. A name already in the cache is only logged, and the frame is added all the
        // same.
        std::snprintf(name, sizeof name, "%s%d", fileName.c_str(), i);
        if (CLTextureCache::find(name)) logInfo(theErrorLog(), kSource, __LINE__, "Texture %s is already in list", name);
        a.frames[i] = CLTextureCache::addTexture(std::move(frame), nullptr, alpha, name, false);
        if (!a.frames[i]) {
            releaseFrames(a);
            return false;
        }
    }
    return true;
}

// Copies whole rows between two surfaces of equal width and depth as one block of memory; other
// shapes are logged and refused. Both surfaces are unlocked again on each way out.
bool CLSprite::copySurfaceRows(surf::Surface& dst, int x, int y, surf::Surface& src, const plat::ui::Rect& rect) {
    surf::LockInfo dl, sl;
    int32_t r;
    while ((r = dst.lock(dl, surf::DDLOCK_WAIT)) == surf::DDERR_WASSTILLDRAWING) {}
    if (r != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    while ((r = src.lock(sl, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY)) == surf::DDERR_WASSTILLDRAWING) {}
    if (r != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        // The destination is locked already and must not stay so when the source cannot be locked.
        dst.unlock();
        return false;
    }
    bool copied = false;
    const int bits = dst.desc().format.bits;
    if (bits != src.desc().format.bits) {
        logError(theErrorLog(), kSource, __LINE__, "Surfaces are not the same depth.");
    } else {
        const int bytes = bits / 8;
        // Without padding at the row ends, consecutive rows form one block. For 64 rows of a 64
        // pixel wide, 8-bit image that is 4096 bytes.
        const bool packed = dl.pitch == dst.width() * bytes && sl.pitch == src.width() * bytes;
        const int rows = rect.bottom - rect.top;
        if (packed && dst.width() == src.width() && x == 0 && rect.left == 0 && rect.right == src.width() &&
            rect.top >= 0 && rows >= 0 && rect.bottom <= src.height() && y >= 0 && y + rows <= dst.height()) {
            std::memcpy(dl.pixels + size_t(y) * dl.pitch, sl.pixels + size_t(rect.top) * sl.pitch,
                        size_t(rows) * sl.pitch);
            copied = true;
        } else {
            logError(theErrorLog(), kSource, __LINE__, "Blt not handeled");
        }
    }
    src.unlock();
    dst.unlock();
    return copied;
}

void CLSprite::releaseFrames(SpriteAnimation& a) {
    // Goes over the whole array, not just frameCount entries, which also suits an animation cut
    // only in part. Clearing each pointer means a second call releases nothing twice.
    for (TextureCacheEntry*& f : a.frames) {
        if (f) CLTextureCache::releaseTexture(f);
        f = nullptr;
    }
}

bool CLSprite::removeAnimation(SpriteAnimation* animation) {
    if (!_animations) return false;
    // Walking the links rather than the nodes lets the first entry be taken out like the others.
    // The pointer is not read until it has been found in the list.
    SpriteAnimation** link = &_animations;
    while (*link && *link != animation) link = &(*link)->next;
    if (!*link) {
        logError(theErrorLog(), kSource, __LINE__, "Animation object to remove currupted.");
        return false;
    }
    *link = animation->next;
    releaseFrames(*animation);
    // Slots that used the animation are emptied before it is deleted; pointers kept elsewhere must
    // be dropped by their holders.
    for (AnimAssociation& s : _slots)
        if (s.animation == animation) s.animation = nullptr;
    delete animation;
    return true;
}

void CLSprite::removeAllAnimations() {
    while (SpriteAnimation* a = _animations) {
        // The head moves on before the object is deleted, as its next pointer is gone afterwards.
        _animations = a->next;
        releaseFrames(*a);
        delete a;
    }
}

// Compares addresses only and never reads through the argument, so a pointer to an animation
// already removed can be tested.
bool CLSprite::isAnimation(const SpriteAnimation* animation) const {
    if (!animation) return false;
    for (const SpriteAnimation* a = _animations; a; a = a->next)
        if (a == animation) return true;
    return false;
}

SpriteAnimation* CLSprite::findAnimation(int id) const {
    for (SpriteAnimation* a = _animations; a; a = a->next)
        if (a->id == id) return a;
    return nullptr;
}

bool CLSprite::associate(SpriteAnimation* animation, int slot, float time, float size) {
    if (slot < 0 || slot >= kSlots) {
        logError(theErrorLog(), kSource, __LINE__, "Cannot associate: AnimAssociation is illegal");
        return false;
    }
    if (!isAnimation(animation)) {
        logError(theErrorLog(), kSource, __LINE__, "Cannot associate: AnimPt object corrupt");
        return false;
    }
    // Replaces whatever the slot held before; one animation may serve several slots.
    _slots[slot] = AnimAssociation{animation, time, size};
    // This maximum only grows: giving a slot a shorter time, or removing its animation, does not
    // lower it.
    if (time > _longestTime) _longestTime = time;
    return true;
}

// Null only for a slot out of range; a slot in range may still have a null animation.
const AnimAssociation* CLSprite::association(int slot) const {
    return slot >= 0 && slot < kSlots ? &_slots[slot] : nullptr;
}

// False means that loading is switched off in the settings, and the result is then left at its
// defaults. True does not promise that each image was found: single pointers may be null.
bool CLSprite::loadBuiltInAnimations(const std::string& settingsFile, BuiltInAnimations& out) {
    out = BuiltInAnimations{};
    const char* ini = settingsFile.c_str();
    if (plat::ini::getInt("Render", "LoadAnimations", 1, ini) == 0) return false;
    SpriteAnimation* current = nullptr;
    for (const SlotRow& row : kSlotRows) {
        if (row.key) {
            char file[260];
            plat::ini::getString("3DModels", row.key, row.file, file, sizeof file, ini);
            current = loadAnimation(nullptr, file, row.id, row.size, 0);
        }
        // After a failed load current is null, so the rows without a key that follow it are
        // skipped too.
        if (current) associate(current, row.slot, row.time, row.size);
    }
    out.lensFlare = loadAnimation(nullptr, "lens5.tga", 250, 1.0f, 0);
    out.moon = loadAnimation(nullptr, "Moon128.tga", 251, 1.0f, 0);
    out.afterBurn = loadAnimation(nullptr, "afterburn.pal", 253, 1.0f, 0);
    out.engine = loadAnimation(nullptr, "engine.pal", 254, 1.0f, 0);
    // A count of 1 keeps the whole image as a single frame whatever its shape; the 0 used above
    // derives the count from the shape.
    out.gunFire = loadAnimation(nullptr, "gunFire.pal", 255, 1.0f, 1);
    out.gunBullet = loadAnimation(nullptr, "gunBullet.pal", 256, 1.0f, 1);
    out.gunHaze = loadAnimation(nullptr, "gunHaze.pal", 257, 1.0f, 1);
    out.lightHalo = loadAnimation(nullptr, "light32.pal", 258, 1.0f, 1);
    out.lightBeam = loadAnimation(nullptr, "lightBeam.tga", 259, 1.0f, 1);
    return true;
}

// Keeps the sine and cosine so that sprites without an angle of their own need no trigonometry.
void CLSprite::setRoll(float radians) {
    _roll = radians;
    _rollSin = std::sin(radians);
    _rollCos = std::cos(radians);
}

// Linear fog for the specular alpha: 255 is clear and 0 fully fogged. With fog from 1000 to 5000,
// a depth of 3000 gives 127.
int CLSprite::fogFactor(float depth) {
    const RenderOptions& o = theRenderOptions;
    const float span = o.fogEnd - o.fogStart;
    // Without a proper range the fog becomes a step at fogEnd, which also avoids a division by
    // zero.
    if (!(span > 0)) return depth < o.fogEnd ? 255 : 0;
    const float d = std::fmin(std::fmax(depth, o.fogStart), o.fogEnd);
    const long f = std::lround(255.0f * (1.0f - (d - o.fogStart) / span) - 0.5f);
    // At fogEnd the rounding gives -1, which must become 0 before the value is shifted into the
    // alpha byte.
    return int(f < 0 ? 0 : f > 255 ? 255 : f);
}

// Puts the brightness into green alone and makes the colour opaque. 0xFFC8C8C8 sums to 600 and
// becomes 0xFF00C600; white reaches 252, so the byte cannot overflow.
uint32_t CLSprite::nightVisionColour(uint32_t c) {
    const int sum = int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    return 0xFF000000u | uint32_t(int(float(sum) * 0.33f)) << 8;
}

bool CLSprite::drawSprite(const SpriteAnimation* animation, float x, float y, float depth, float size,
                          uint32_t colour, int frame, float angle) {
    d3d::Device* dev = device();
    const float n = nearPlane, f = farPlane;
    if (!animation || !dev || depth < n || depth > f || !(f > n)) return false;
    // Screen depth is 0 at the near plane and 1 at the far plane, and not linear between: with
    // planes at 1 and 5, a depth of 2 gives 0.625.
    const float z = f / (f - n) * (1.0f - n / depth);
    const float rhw = 1.0f / depth;
    float s = _rollSin, c = _rollCos;
    // A sprite's own angle is added to the roll set by setRoll; at 0 the stored sine and cosine
    // serve as they are.
    if (angle != 0.0f) {
        const float a = angle + _roll;
        s = std::sin(a), c = std::cos(a);
    }
    // Half the side in pixels. With a scale of 600, size 10 and depth 100 it is 21, a quad 42
    // pixels wide. Below 0.5 the sprite would be less than a pixel wide and is not drawn; the
    // negated test also turns away a NaN.
    const float h = projectionScale / depth * size * 0.35f;
    if (!(h >= 0.5f)) return false;
    const float C = h * c, S = h * s;
    const float corners[4][2] = {
        {x - C - S, y + S - C}, {x + C - S, y - S - C}, {x + C + S, y + C - S}, {x - C + S, y + C + S}};
    const uint32_t diffuse = theRenderOptions.monochrome ? nightVisionColour(colour) : colour;
    const uint32_t specular = uint32_t(fogFactor(depth)) << 24;
    for (int i = 0; i < 4; ++i) {
        d3d::TLVertex& v = _quad[i];
        v.sx = corners[i][0], v.sy = corners[i][1], v.sz = z, v.rhw = rhw;
        v.diffuse = diffuse, v.specular = specular;
    }
    if (animation->frameCount > 0) {
        // A frame number out of range shows the first frame.
        const int i = frame >= 0 && frame < animation->frameCount ? frame : 0;
        if (TextureCacheEntry* t = animation->frames[i]) CLTextureCache::setCurrentTexture(t);
    }
    // Sprites can be hidden by nearer things but write no depth themselves, so their see-through
    // parts do not block what is drawn later.
    setZStates(theRenderOptions.zBuffer != 0, false);
    dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _quad, 4, 0);
    primitiveCount += 6;
    return true;
}

// The pointer is checked against the list before it is read, and the frame count before the
// remainder is taken, which would otherwise divide by zero. The entry's counter wraps round the
// frames: 10 with 8 frames shows frame 2.
bool CLSprite::drawAnimationObject(const DisplayObject& entry) {
    auto* a = static_cast<const SpriteAnimation*>(entry.object);
    if (!isAnimation(a) || a->frameCount <= 0) return false;
    return drawSprite(a, entry.screenX, entry.screenY, entry.depth, a->size, 0xFFC8C8C8, entry.unused8 % a->frameCount,
                      0.0f);
}
