/*
 * Keeps a linked list of trails, each a ring of ageing points, and draws them as textured ribbons.
 * Points enter at the newest end, update ages them and drops expired ones from the oldest end, and
 * drawTrails turns what is left into segments and then quads, in buffers that each trail refills.
 * A mark set by addPoint and cleared by update limits the smoke events, lights and flare sprite to
 * trails fed since the last update, so these have to run between that feeding and the next update.
 * setParts has to come before setUpTrailTypes, which looks the animations up in the sprites.
 */
#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/ini.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Trails";
constexpr float kPi = 3.14159265358979f;
// Seconds without a new point after which an empty trail is released.
constexpr float kIdleRelease = 3.0f;

// Falls back to the global options while the device has none of its own.
const RenderOptions& opts() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

// A trail handle as the log shows it.
int handleOf(const Trail* t) { return int(reinterpret_cast<uintptr_t>(t) & 0x7FFFFFFF); }

}  // namespace

// Rounds down to a power of two: 100 gives 64, and 64 stays 64. A setting of 1 or less takes the
// default. The default and the upper limit are returned as they stand, so both must be powers of
// two themselves.
int CLTrails::boundMaxPoints(long v) {
    if (v <= 1) return kDefaultMaxPoints;
    if (v > kMaxMaxPoints) return kMaxMaxPoints;
    int p = 1;
    while (long(p) * 2 <= v) p *= 2;
    return p;
}

CLTrails::CLTrails(const std::string& settingsFile) {
    if (!settingsFile.empty()) {
        const long asked = long(plat::ini::getInt("Trails", "MaxPoints", kDefaultMaxPoints, settingsFile.c_str()));
        _maxPoints = boundMaxPoints(asked);
        // The ring wraps by masking: the setting is taken to a power of two it can use.
        if (_maxPoints != asked)
            logError(theErrorLog(), kSource, __LINE__, "MaxPoints %ld not usable, %d taken", asked, _maxPoints);
    }
    try {
        _segments.resize(size_t(_maxPoints));
        // Each segment becomes one quad group of 8 vertices and 24 indices, so a trail of the
        // greatest length fits in one batch.
        _batch.resize(size_t(_maxPoints) * 8);
        _batchIndices.resize(size_t(_maxPoints) * 24);
    } catch (const std::bad_alloc&) {
        // All three are emptied together, so the drawing code can tell from an empty buffer that
        // it must not draw; the trails themselves still work.
        _segments.clear(), _batch.clear(), _batchIndices.clear();
        logError(theErrorLog(), kSource, __LINE__, "trail segments buffer memory allocation failed");
    }
    // Two quads with the same texture corners, one for the flat ribbon and one for the upright
    // one. The first coordinate runs along the trail, the second across it.
    const float uv[8][2] = {{0.02f, 0.98f}, {0.02f, 0.02f}, {0.98f, 0.02f}, {0.98f, 0.98f},
                            {0.02f, 0.98f}, {0.02f, 0.02f}, {0.98f, 0.02f}, {0.98f, 0.98f}};
    for (int i = 0; i < 8; ++i) _vertices[i] = d3d::LVertex{0, 0, 0, 0, 0xFFFFFFFFu, 0xFF000000u, uv[i][0], uv[i][1]};
}

CLTrails::~CLTrails() { releaseTrail(nullptr); }

// Only the pointers are kept, so the parts must outlive their use here. The offset is read again
// at each draw, so a change to it shows at once.
void CLTrails::setParts(CLSprite* sprites, CLDeviceCamera* camera, const float* worldOffset, CLEventList* events) {
    _sprites = sprites, _camera = camera, _offset = worldOffset, _events = events;
}

void CLTrails::setUpTrailTypes() {
    struct Row {
        int slot;
        uint8_t r, g, b;
        float end;
        bool fade;
    };
    static const Row rows[5] = {{4, 220, 220, 220, 17.0f, true},
                                {8, 220, 220, 220, 1.0f, true},
                                {5, 32, 32, 32, 26.0f, true},
                                {7, 250, 220, 24, 7.2f, true},
                                {6, 24, 24, 24, 26.0f, true}};
    for (int i = 0; i < kTypes; ++i) {
        // Types from 5 up share one plain grey row and take slot 24 + i, so type 5 uses slot 29.
        // The negative end width marks a ribbon that keeps its start width.
        const Row row = i < 5 ? rows[i] : Row{24 + i, 220, 220, 220, -1.0f, false};
        const AnimAssociation* a = _sprites ? _sprites->association(row.slot) : nullptr;
        TrailType& t = _types[i];
        t.animation = a ? a->animation : nullptr;
        t.startWidth = a ? a->size : 0.0f;
        t.pointLifetime = a ? a->time : 0.0f;
        t.red = row.r, t.green = row.g, t.blue = row.b;
        // Plain average for monochrome drawing: 250, 220, 24 gives 164.
        t.grey = uint8_t((row.r + row.g + row.b) / 3);
        t.endWidth = row.end < 0.0f ? t.startWidth : row.end;
        t.fade = row.fade;
    }
}

// Searches the list by address and does not read through the handle, so a pointer that is not in
// the list can be refused before it is used.
bool CLTrails::isTrail(const Trail* trail) const {
    if (!trail) return false;
    for (const Trail* t = _head; t; t = t->next)
        if (t == trail) return true;
    return false;
}

// The list owns the new trail; the caller gets a handle that stays good until releaseTrail or an
// idle release in update. Returns null when the list is full, the type is out of range or memory
// runs out.
Trail* CLTrails::createTrail(int type, float x, float y, float z) {
    if (_count + 1 >= kMaxTrails + 1) {
        logError(theErrorLog(), kSource, __LINE__, "createTrail overflow");
        return nullptr;
    }
    if (type < 0 || type >= kTypes) {
        logError(theErrorLog(), kSource, __LINE__, "createTrail invalid TrailType");
        return nullptr;
    }
    Trail* t = new (std::nothrow) Trail;
    if (!t) {
        logError(theErrorLog(), kSource, __LINE__, "createTrail memory allocation fail");
        return nullptr;
    }
    try {
        // The ring gets its full size here and does not grow later, because the index mask relies
        // on exactly _maxPoints slots.
        t->points.resize(size_t(_maxPoints));
    } catch (const std::bad_alloc&) {
        logError(theErrorLog(), kSource, __LINE__, "createTrail points buffer memory allocation fail");
        delete t;
        return nullptr;
    }
    t->type = type;
    t->next = _head;
    if (_head) _head->previous = t;
    _head = t;
    ++_count;
    addPoint(t, x, y, z);
    return t;
}

bool CLTrails::addPoint(Trail* trail, float x, float y, float z) {
    if (!isTrail(trail)) {
        logError(theErrorLog(), kSource, __LINE__, "addPoint trail not valid (%d)", handleOf(trail));
        return false;
    }
    Trail& t = *trail;
    if (t.count >= _maxPoints) {
        logError(theErrorLog(), kSource, __LINE__, "addPoint overflow %d (%d)", t.count, handleOf(trail));
        return false;
    }
    if (t.count > 0) {
        const TrailPoint& n = newest(t);
        // A repeat of the newest position only keeps the trail alive. Storing it would give a
        // segment of no length, which has no heading for the ribbon. The stored point keeps its
        // age.
        if (n.x == x && n.y == y && n.z == z) {
            t.idle = 0;
            t.active = 1;
            return true;
        }
    }
    t.points[size_t(t.write)] = TrailPoint{x, y, z, 0.0f};
    t.idle = 0;
    ++t.count;
    t.write = (t.write + 1) & (_maxPoints - 1);
    t.active = 1;
    return true;
}

// Null releases every trail. Returns the number of trails left, which is unchanged when the handle
// is not in the list.
int CLTrails::releaseTrail(Trail* trail) {
    if (!trail) {
        while (_head) {
            Trail* next = _head->next;
            delete _head;
            _head = next;
        }
        _count = 0;
        return 0;
    }
    if (!isTrail(trail)) {
        logError(theErrorLog(), kSource, __LINE__, "releaseTrail trail not valid (%d)", handleOf(trail));
        return _count;
    }
    if (trail->previous) trail->previous->next = trail->next;
    else _head = trail->next;
    if (trail->next) trail->next->previous = trail->previous;
    delete trail;
    return --_count;
}

// Counts n from the oldest point and clamps it to the points held. Null outputs are skipped.
bool CLTrails::getTrailOldestPointPos(Trail* trail, float* x, float* y, float* z, int n) {
    if (!isTrail(trail)) {
        logError(theErrorLog(), kSource, __LINE__, "getTrailOldestPointPos trail not valid (%d)", handleOf(trail));
        return false;
    }
    if (trail->count <= 0) return false;
    int i = trail->oldest + std::clamp(n, 0, trail->count - 1);
    // One subtraction is enough, as both parts are below _maxPoints: with 8 slots, oldest 6 and n
    // 3, 9 becomes 1.
    if (i >= _maxPoints) i -= _maxPoints;
    const TrailPoint& p = trail->points[size_t(i)];
    if (x) *x = p.x;
    if (y) *y = p.y;
    if (z) *z = p.z;
    return true;
}

void CLTrails::update() {
    const float dt = frameSeconds;
    for (Trail* t = _head; t;) {
        // Taken before the trail can be released below, since its own link is gone after that.
        Trail* next = t->next;
        // Has to be set again by addPoint before the next events, lights and drawing.
        t->active = 0;
        t->idle += dt;
        if (t->count == 0) {
            if (t->idle > kIdleRelease) releaseTrail(t);
            t = next;
            continue;
        }
        const float life = _types[t->type].pointLifetime;
        for (int k = 0, i = t->oldest; k < t->count; ++k, i = (i + 1) & (_maxPoints - 1))
            t->points[size_t(i)].age += dt;
        // Points are stored in order of arrival, so the oldest slot has the greatest age and the
        // loop can stop at the first point still within its lifetime.
        while (t->count > 0 && t->points[size_t(t->oldest)].age > life) {
            t->oldest = t->oldest + 1 >= _maxPoints ? 0 : t->oldest + 1;
            --t->count;
        }
        t = next;
    }
}

void CLTrails::emitTrailEvents() {
    if (opts().effectsDetailLevel <= 0 || !_events) return;
    for (Trail* t = _head; t; t = t->next) {
        if (!t->active || t->count == 0) continue;
        uint32_t flags = 0;
        switch (t->type) {
            case 0: flags = TG_EV_SPREADING_SMOKE_PUFF | TG_EV_LIT_SMOKE; break;
            case 2: flags = TG_EV_SMOKE_PUFF; break;
            case 3: flags = TG_EV_FLAME_FLICKER; break;
            case 4: flags = TG_EV_LARGE_SMOKE_PUFF; break;
            // Leaves the switch and moves on to the next trail, so the other types emit nothing.
            default: continue;
        }
        const TrailPoint& p = newest(*t);
        RenderEventRequest r;
        r.flags = flags;
        r.x = p.x, r.y = p.y, r.z = p.z;
        r.lifetime = 30.0f;
        _events->addEvent(r);
    }
}

// Fills lights from its start with at most room entries and returns how many were written. Only
// active trails of type 0 give a light, at their newest point.
int CLTrails::addTrailLights(LightEntry* lights, int room) {
    if (!lights) return 0;
    int n = 0;
    for (Trail* t = _head; t && n < room; t = t->next) {
        if (!t->active || t->type != 0 || t->count == 0) continue;
        const TrailPoint& p = newest(*t);
        LightEntry& l = lights[n++];
        l = LightEntry{};
        l.type = 7;
        l.local[0] = l.world[0] = p.x, l.local[1] = l.world[1] = p.y, l.local[2] = l.world[2] = p.z;
        l.colour = 0xFFFFFFFFu;
        l.intensity = 50;
    }
    return n;
}

bool CLTrails::drawTrails() {
    if (!_head) return false;
    // Segment positions already include the world offset, so the world transform must add nothing.
    if (d3d::Device* d = device()) d->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, d3d::identity());
    for (Trail* t = _head; t; t = t->next) {
        if (t->type == 0 && t->active) drawMissileSmokeTrail(*t);
        const int n = createTrailSegments(*t);
        // Zero segments and the -1 of a failure both skip the drawing, and the remaining trails
        // still get their turn.
        if (n > 0) drawTrailSegments(*t, n);
    }
    return true;
}

void CLTrails::drawMissileSmokeTrail(const Trail& t) {
    const AnimAssociation* a = _sprites ? _sprites->association(11) : nullptr;
    if (!a || !a->animation) {
        logError(theErrorLog(), kSource, __LINE__, "drawMissileSmokeTrail - flare animation is NULL");
        return;
    }
    if (!_camera || t.count == 0) return;
    const TrailPoint& p = newest(t);
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    const ProjectedPoint s = _camera->projectPoint(p.x + ox, p.y + oy, p.z);
    if (!s.visible) return;
    // A new random factor from 0.85 to 1.15 at each draw makes the flare flicker.
    const float size = (0.85f + float(plat::crt::rand() % 31) * 0.01f) * a->size * 13.5f;
    _sprites->drawSprite(a->animation, s.x, s.y, s.depth, size, 0xFFFFFFFFu, 0, 0);
}

// Joins neighbouring points into segments, oldest first, so a trail of count points gives count -
// 1 and a single point gives none. Returns -1 when the type's animation is not known to the
// sprites.
int CLTrails::createTrailSegments(const Trail& t) {
    if (_segments.empty()) {
        logError(theErrorLog(), kSource, __LINE__, "trail segments buffer is NULL");
        return 0;
    }
    const TrailType& type = _types[t.type];
    if (!_sprites || !_sprites->isAnimation(type.animation)) {
        logError(theErrorLog(), kSource, __LINE__, "createTrailSegments - can't find trail animation");
        return -1;
    }
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    const int frames = std::max<int>(type.animation->frameCount, 1);
    int n = 0;
    for (int k = 0, i = t.oldest; k + 1 < t.count; ++k) {
        const int j = (i + 1) & (_maxPoints - 1);
        if (n >= _maxPoints) {
            logError(theErrorLog(), kSource, __LINE__, "createTrailSegments - segments overflow");
            return -1;
        }
        const TrailPoint &a = t.points[size_t(i)], &b = t.points[size_t(j)];
        // The age of the newer end picks the frame: with 10 frames and half the lifetime gone, 9 *
        // 0.5 is cut to frame 4. A type without a lifetime shows its last frame.
        const float f = type.pointLifetime > 0.0f ? std::clamp(b.age / type.pointLifetime, 0.0f, 1.0f) : 1.0f;
        TrailSegment& s = _segments[size_t(n++)];
        s.frame = int(float(frames - 1) * f);
        s.start[0] = a.x + ox, s.start[1] = a.y + oy, s.start[2] = a.z;
        s.end[0] = b.x + ox, s.end[1] = b.y + oy, s.end[2] = b.z;
        i = j;
    }
    return n;
}

bool CLTrails::drawTrailSegments(const Trail& t, int n) {
    d3d::Device* dev = device();
    const TrailType& type = _types[t.type];
    // The size test also stops drawing when the buffers could not be allocated.
    if (!dev || n <= 0 || !type.animation || type.animation->frameCount <= 0 || size_t(n) * 8 > _batch.size())
        return false;
    const RenderOptions& o = opts();
    const float L = o.daylightLevel;
    uint32_t rgb;
    // Monochrome puts the dimmed grey into the green channel alone.
    if (o.monochrome) rgb = uint32_t(int(L * type.grey) & 0xFF) << 8;
    else
        rgb = uint32_t(int(type.red * L) & 0xFF) << 16 | uint32_t(int(type.green * L) & 0xFF) << 8 |
              uint32_t(int(type.blue * L) & 0xFF);
    setZStates(o.zBuffer != 0, false);
    float w = type.startWidth, a = 255.0f;
    // The angle is chosen so that its cosine and sine point across the segment: one running along
    // +x gives 90 degrees, and the edge is then offset along y.
    auto heading = [](const TrailSegment& s) { return std::atan2(s.end[0] - s.start[0], s.start[1] - s.end[1]); };
    // The ribbon runs from the head back: each quad spans one segment, its far edges mitred
    // with the next older segment.
    const TrailSegment* segs = _segments.data();
    float v = heading(segs[n - 1]);
    const float* head = segs[n - 1].end;
    float prevH[2][3], prevV[2][3];
    // Gives the two edge pairs at a point: h lies flat across the trail, u stands upright along z.
    // The width goes to both sides, so the ribbon is twice as wide.
    auto edges = [&](const float* p, float angle, float width, float (&h)[2][3], float (&u)[2][3]) {
        const float c = std::cos(angle) * width, s = std::sin(angle) * width;
        h[0][0] = p[0] + c, h[0][1] = p[1] + s, h[0][2] = p[2];
        h[1][0] = p[0] - c, h[1][1] = p[1] - s, h[1][2] = p[2];
        u[0][0] = p[0], u[0][1] = p[1], u[0][2] = p[2] + width;
        u[1][0] = p[0], u[1][1] = p[1], u[1][2] = p[2] - width;
    };
    edges(head, v, w, prevH, prevV);
    const int lastFrame = std::max<int>(type.animation->frameCount - 1, 0);
    int quads = 0, batchFrame = -1;
    // The quads gathered so far share one frame: one draw for all of them.
    auto flush = [&]() -> bool {
        if (quads == 0) return true;
        CLTextureCache::setCurrentTexture(type.animation->frames[batchFrame]);
        const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _batch.data(),
                                                    uint32_t(quads * 8), _batchIndices.data(), uint32_t(quads * 24), 0);
        primitiveCount += 24 * quads;
        quads = 0;
        if (r == plat::surf::D3D_OK) return true;
        logDirect3DError(r, kSource, __LINE__);
        return false;
    };
    for (int K = n - 1; K >= 0; --K) {
        // The oldest segment has no older neighbour and is paired with itself, which leaves the
        // tail edge square.
        const float phi = heading(segs[K > 0 ? K - 1 : 0]);
        float m = (v + phi) / 2.0f;
        if (std::fabs(v - phi) >= kPi) m = kPi - m;
        float newH[2][3], newV[2][3];
        edges(segs[K].start, m, w, newH, newV);
        const uint32_t colour = uint32_t(int(std::clamp(a, 0.0f, 255.0f))) << 24 | rgb;
        // Walks round each quad from the newer edge to the older one, in the order of the texture
        // corners set in the constructor.
        const float* p[8] = {prevH[0], prevH[1], newH[1], newH[0], prevV[0], prevV[1], newV[1], newV[0]};
        for (int i = 0; i < 8; ++i) {
            d3d::LVertex& x = _vertices[i];
            // The vertices have height in y, so the y and z of the point change places.
            x.x = p[i][0], x.y = p[i][2], x.z = p[i][1];
            x.diffuse = colour;
        }
        const int frame = std::clamp(segs[K].frame, 0, lastFrame);
        // The flush must come before batchFrame changes, because it draws the gathered quads with
        // the old frame. On the first pass nothing is gathered, so the -1 is not used as an index.
        // Frames do not go down from head to tail, so each frame needs one draw at most.
        if (frame != batchFrame && !flush()) return false;
        batchFrame = frame;
        std::copy(_vertices, _vertices + 8, _batch.begin() + 8 * quads);
        // Moves the index pattern to this quad's own vertices: the third group adds 16.
        for (int i = 0; i < 24; ++i) _batchIndices[size_t(24 * quads + i)] = uint16_t(8 * quads + _indices[i]);
        ++quads;
        // The step follows the quad, so the first one has equal edges. From 2 to 17 over 5
        // segments, the edges are 2, 2, 5, 8, 11 and 14.
        w += (type.endWidth - type.startWidth) / float(n);
        // Over 5 segments the alpha runs 255, 205, 155, 105, 55, so the last quad is still
        // visible.
        if (type.fade) a -= 250.0f / float(n);
        v = phi;
        // The older edge becomes the newer edge of the next quad, so the ribbon has no gaps at the
        // bends.
        std::copy(&newH[0][0], &newH[0][0] + 6, &prevH[0][0]);
        std::copy(&newV[0][0], &newV[0][0] + 6, &prevV[0][0]);
    }
    // Draws the last frame's quads, which no change of frame has sent out.
    if (!flush()) return false;
    return true;
}
