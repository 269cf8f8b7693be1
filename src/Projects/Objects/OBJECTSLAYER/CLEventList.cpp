/*
 * Keeps the running visual effects in a doubly linked list, newest first, and feeds them to the
 * display list. The flag bits of an event select its components; addEvent checks a request,
 * prepares each component and links the record, and drawEvent later draws the components whose
 * bits are set. ageEvents advances all events by the frame time and deletes those that have run
 * out. Display entries hold the address of an event, so after events are removed the display list
 * must be rebuilt before it is drawn.
 */
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"

#include <cmath>
#include <new>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/EventList";
// Components that fill the event's piece list, of which addEvent allows one per event.
constexpr uint32_t kPieceBits = TG_EV_POLYGONAL_EXPLOSION | TG_EV_POLYGONAL_DEBRIS;
constexpr uint32_t kEventLightColour = 0xFFE6DC0Au;
constexpr uint32_t kNapalmLightColour = 0xFFE6DC28u;

int bitCount(uint32_t v) {
    int n = 0;
    // Each step clears the lowest set bit, so 1100 becomes 1000 and then 0, giving 2.
    for (; v; v &= v - 1) ++n;
    return n;
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

// Sets up two vertex templates: a single textured triangle for pieces, and eight vertices whose
// positions stay zero here and which carry only colour and texture coordinates.
CLEventList::CLEventList(CLClumps* frames) : _frames(frames) {
    const float piece[3][3] = {{0.25f, 0.4f, -0.25f}, {0.6f, 0.15f, 0.5f}, {-0.15f, -0.1f, 0.3f}};
    const float uv[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        _piece[i] = plat::d3d::LVertex{piece[i][0], piece[i][1], piece[i][2], 0, 0xFFFFFFFFu, 0xFF000000u, uv[i][0],
                                       uv[i][1]};
    }
    for (int i = 0; i < 8; ++i) {
        // In each group of four, the last two vertices take the right edge of the texture.
        const bool right = i == 2 || i == 3 || i == 6 || i == 7;
        _cross[i] = plat::d3d::LVertex{0, 0, 0, 0, 0xFFFAFAFAu, 0xFF000000u, right ? 0.99f : 0.0f, 0};
    }
}

// The dome frame is given back to the frames object, which therefore has to outlive this list.
CLEventList::~CLEventList() {
    removeAllEvents();
    if (_dome && _frames) _frames->removeFrame(_dome);
}

// Only the pointers are kept. The offset is read again at each projection, so later changes to it
// take effect, and the memory behind it must stay valid.
void CLEventList::setParts(CLSprite* sprites, CLDeviceCamera* camera, const float* worldOffset, CLGun* gun,
                           const float* wind) {
    _sprites = sprites, _camera = camera, _offset = worldOffset, _gun = gun, _wind = wind;
}

template <class T>
bool CLEventList::allocate(std::vector<T>& v, size_t n) {
    // A positive counter makes that many calls fail without touching the vector: with 2, the next
    // two calls return false and the third allocates.
    if (_failAllocations > 0) {
        --_failAllocations;
        return false;
    }
    try {
        // Replaces the old content with n default elements. If memory runs out the vector is left
        // empty.
        v.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        v.clear();
        return false;
    }
}
// The template body is visible only in this source file, so each element type used from elsewhere
// needs its own line here to link.
template bool CLEventList::allocate(std::vector<EventPiece>&, size_t);
template bool CLEventList::allocate(std::vector<EventParticle>&, size_t);

const AnimAssociation* CLEventList::slot(int n) const { return _sprites ? _sprites->association(n) : nullptr; }

SpriteAnimation* CLEventList::slotAnimation(int n) const {
    const AnimAssociation* a = slot(n);
    return a ? a->animation : nullptr;
}

// Checks the request before allocating anything, so a refused one leaves the list unchanged.
// Returns false for clashing components, values that are not finite, or lack of memory.
bool CLEventList::addEvent(const RenderEventRequest& r) {
    ++_requests;
    // One component buffer and one piece list per event: a request that would share them is
    // refused rather than have two components write over each other.
    const uint32_t pieces = (r.flags & kPieceBits) | ((r.flags & TG_EV_EXPLOSION_SMOKE_TRAIL) &&
                                                              !(r.flags & TG_EV_POLYGONAL_EXPLOSION)
                                                          ? TG_EV_EXPLOSION_SMOKE_TRAIL
                                                          : 0u);
    // A smoke trail counts as a piece user only without a polygonal explosion. Explosion plus
    // trail therefore passes as one, while explosion plus debris makes two and is refused.
    if (bitCount(r.flags & kBufferBits) > 1 || bitCount(pieces) > 1) {
        logError(theErrorLog(), kSource, __LINE__, "addEvent: components 0x%X share one buffer, refused",
                 unsigned(r.flags));
        return false;
    }
    // One NaN or infinity would carry through projection into the depth keys, which the display
    // list could then no longer sort reliably.
    if (!finite(r.x) || !finite(r.y) || !finite(r.z) || !finite(r.scale) || !finite(r.extent) ||
        !finite(r.lifetime) || !finite(r.orientation[0]) || !finite(r.orientation[1]) ||
        !finite(r.orientation[2]) || !finite(r.velocity[0]) || !finite(r.velocity[1]) || !finite(r.velocity[2])) {
        logError(theErrorLog(), kSource, __LINE__, "addEvent: request 0x%X not finite, refused", unsigned(r.flags));
        return false;
    }
    RenderEvent* e = nullptr;
    if (_failRecords > 0) --_failRecords;
    else e = new (std::nothrow) RenderEvent;
    if (!e) return false;
    // A lifetime below 0.001 asks for the default, the longest sprite time. Without sprites that
    // is 0, and the event goes at the first ageing step with a positive frame time.
    e->lifetime = r.lifetime < 0.001f ? (_sprites ? _sprites->longestTime() : 0.0f) : r.lifetime;
    e->flags = r.flags;
    e->x = r.x, e->y = r.y, e->z = r.z;
    e->extent = r.extent;
    e->object = r.object;
    e->scale = r.scale;
    for (int i = 0; i < 3; ++i) e->orientation[i] = r.orientation[i], e->velocity[i] = r.velocity[i];

    const uint32_t f = r.flags;
    if (f & TG_EV_POLYGONAL_EXPLOSION) preparePolygonalExplosion(*e);
    if (f & TG_EV_POLYGONAL_DEBRIS) preparePolygonalDebris(*e);
    if (f & TG_EV_CLUSTER_EXPLOSION) prepareClusterExplosion(*e);
    if (f & TG_EV_NAPALM) prepareNapalm(*e);
    // The trail gets its own preparation only when it stands alone; drawEvent uses the same
    // condition, and the two must stay in step.
    if ((f & TG_EV_EXPLOSION_SMOKE_TRAIL) && !(f & TG_EV_POLYGONAL_EXPLOSION)) prepareExplosionSmokeTrail(*e);
    if (f & TG_EV_SHOCK_DOME) prepareShockDome(*e);
    if (f & TG_EV_SMOKE_COLUMN) prepareSmokeColumn(*e);
    if (f & TG_EV_SMOKE_SEGMENT_1) prepareSmokeSegment(*e, TG_EV_SMOKE_SEGMENT_1, 21);
    if (f & TG_EV_SMOKE_SEGMENT_2) prepareSmokeSegment(*e, TG_EV_SMOKE_SEGMENT_2, 22);
    if (f & TG_EV_RISING_SMOKE) prepareRisingSmoke(*e);
    if (f & TG_EV_DUST_RING) prepareDustRing(*e);
    if (f & TG_EV_DRIFTING_SMOKE) prepareDriftingSmoke(*e);
    if (f & TG_EV_GROUND_FLAME) prepareGroundFlame(*e);
    if (f & TG_EV_SHOCK_RING) prepareShockRing(*e);
    if (f & TG_EV_SPLASH) prepareSplash(*e);
    for (uint32_t bit : {0x200u, 0x400u, 0x2000u, 0x8000u})
        if (f & bit) prepareSmokePuff(*e);
    if (f & TG_EV_SPRAY_RING) prepareSprayRing(*e);
    if (f & TG_EV_FLAK) prepareFlak(*e);

    // CLDisplayList reads this value as the kind of the record and routes kind 3 to drawEvent.
    e->displayKind = 3;
    // The head is read only now, after all preparation, so the links stay right even if a prepare
    // step has added events of its own.
    e->next = _head;
    if (_head) _head->previous = e;
    _head = e;
    ++_count;
    return true;
}

// Takes the event out of the list and deletes it, so a caller walking the list must fetch next
// beforehand. An event without a predecessor is the head.
void CLEventList::unlink(RenderEvent* e) {
    if (e->previous) e->previous->next = e->next;
    else _head = e->next;
    if (e->next) e->next->previous = e->previous;
    --_count;
    delete e;
}

void CLEventList::ageEvents() {
    const float dt = frameSeconds;
    for (RenderEvent* e = _head; e;) {
        RenderEvent* next = e->next;
        e->age += dt;
        const uint32_t f = e->flags;
        // An event also ends early when its flags are down to nothing or to one of these three
        // bits, for which drawEvent has nothing to draw. At an age exactly equal to its lifetime
        // it still lives.
        if (e->age > e->lifetime || f == 0 || f == TG_EV_PIECES_AT_ONCE || f == TG_EV_GROUND || f == TG_EV_WATER)
            unlink(e);
        e = next;
    }
}

void CLEventList::removeAllEvents() {
    while (_head) unlink(_head);
}

void CLEventList::removeEventsOf(const ModelFrame* frame) {
    // Forgetting the dome here keeps the destructor from removing a frame that is already going
    // away.
    if (frame && frame == _dome) _dome = nullptr;
    if (!frame) return;
    for (RenderEvent* e = _head; e;) {
        RenderEvent* next = e->next;
        if (e->object == frame) unlink(e);
        e = next;
    }
}

// Writes at most room entries and returns how many. Events out of view get their projection stored
// but no entry.
int CLEventList::addEventsToDisplayList(DisplayListEntry* entries, int room) {
    if (!_camera || !entries) return 0;
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    int n = 0;
    for (RenderEvent* e = _head; e; e = e->next) {
        // Culling uses a fixed radius of 200 around the event, whatever its scale.
        const ProjectedPoint p = _camera->projectSphere(200.0f, e->x + ox, e->y + oy, e->z);
        e->depth = p.depth, e->screenX = p.x, e->screenY = p.y, e->visible = p.visible;
        if (!e->visible) continue;
        // The list runs from newest to oldest, so the oldest events are the ones left out.
        if (n >= room) {
            logError(theErrorLog(), kSource, __LINE__, "addEventsToDisplayList overflow");
            return n;
        }
        entries[n++] = DisplayListEntry{e->depth, e, nullptr, 0, 0};
    }
    return n;
}

// Writes up to room lights. Visibility is not tested, so an event out of view still lights its
// surroundings.
int CLEventList::addEventLights(LightEntry* lights, int room) {
    if (!lights) return 0;
    int n = 0;
    auto put = [&](const RenderEvent& e, uint32_t colour, int intensity) {
        // Checked for each light because one event can give several.
        if (n >= room) return;
        LightEntry& l = lights[n++];
        l = LightEntry{};
        l.type = 7;
        l.local[0] = l.world[0] = e.x, l.local[1] = l.world[1] = e.y, l.local[2] = l.world[2] = e.z;
        l.colour = colour;
        l.intensity = intensity;
        l.halo = 0;
        l.eventLight = 1;
    };
    const AnimAssociation* fire = slot(0);
    for (RenderEvent* e = _head; e && n < room; e = e->next) {
        if (e->flags & (TG_EV_FIRE_BALL | TG_EV_CLUSTER_EXPLOSION)) {
            // The light lasts for 80 percent of the time of slot 0, rising and then falling. With
            // a time of 1.0, age 0.2 gives r = 0.25 and intensity 125, age 0.4 gives the peak of
            // 250, and age 0.8 gives 0. Without a usable time, r = 2 means no light.
            const float t = fire ? fire->time * 0.8f : 0.0f;
            const float r = t > 0.0f ? e->age / t : 2.0f;
            if (r <= 1.0f) put(*e, kEventLightColour, int(500.0f * (r < 0.5f ? r : 1.0f - r)));
        }
        const float left = e->lifetime - e->age;
        // Steady at 200 until two seconds are left, then fading in a straight line: half a second
        // left gives 50.
        const int fade = left > 2.0f ? 200 : int(100.0f * left);
        if (e->flags & TG_EV_GROUND_FLAME) put(*e, kEventLightColour, fade);
        if (e->flags & TG_EV_NAPALM) put(*e, kNapalmLightColour, fade);
    }
    return n;
}

// Looks for another event with one of the given bits, younger than age, at exactly the same place.
// Coordinates are compared without tolerance, so only events given identical positions match.
bool CLEventList::findRecentEvent(const RenderEvent& event, uint32_t bit, float age) const {
    for (const RenderEvent* e = _head; e; e = e->next)
        if (e != &event && (e->flags & bit) && e->age < age && e->x == event.x && e->y == event.y &&
            e->z == event.z)
            return true;
    return false;
}

// Draws the components in the fixed order below, whatever the order of their bits. A null record
// counts as drawn.
bool CLEventList::drawEvent(const DisplayListEntry& entry) {
    auto* e = static_cast<RenderEvent*>(entry.object);
    if (!e) return true;
    ++e->drawCount;
    RenderEvent& v = *e;
    if (v.flags & TG_EV_FLASH) drawFlash(v);
    if (v.flags & (TG_EV_SMOKE_PUFF | TG_EV_LARGE_SMOKE_PUFF | TG_EV_SMALL_SMOKE_PUFF | TG_EV_SPREADING_SMOKE_PUFF))
        drawSmokePuff(v);
    if (v.flags & TG_EV_SMOKE_SEGMENT_1) drawSmokeSegment(v, TG_EV_SMOKE_SEGMENT_1, 21);
    if (v.flags & TG_EV_SMOKE_SEGMENT_2) drawSmokeSegment(v, TG_EV_SMOKE_SEGMENT_2, 22);
    if (v.flags & TG_EV_RISING_SMOKE) drawRisingSmoke(v);
    if (v.flags & TG_EV_DUST_RING) drawDustRing(v);
    if (v.flags & TG_EV_DRIFTING_SMOKE) drawDriftingSmoke(v);
    if (v.flags & (TG_EV_FIRE_BALL | TG_EV_FIRE)) drawFireBall(v);
    if (v.flags & TG_EV_GROUND_FLAME) drawGroundFlame(v);
    if (v.flags & TG_EV_POLYGONAL_EXPLOSION) drawPolygonalExplosion(v);
    if (v.flags & TG_EV_POLYGONAL_DEBRIS) drawPolygonalDebris(v);
    // Together with a polygonal explosion the trail was given no preparation of its own, so it is
    // not drawn separately either.
    if ((v.flags & TG_EV_EXPLOSION_SMOKE_TRAIL) && !(v.flags & TG_EV_POLYGONAL_EXPLOSION))
        drawExplosionSmokeTrail(v);
    if (v.flags & TG_EV_SHOCK_DOME) drawShockDome(v);
    if (v.flags & TG_EV_SMOKE_COLUMN) drawSmokeColumn(v);
    if (v.flags & TG_EV_CLUSTER_EXPLOSION) drawClusterExplosion(v);
    if (v.flags & TG_EV_NAPALM) drawNapalm(v);
    if (v.flags & TG_EV_SPLASH) drawSplash(v);
    if (v.flags & TG_EV_SHOCK_RING) drawShockRing(v);
    if (v.flags & TG_EV_FLAME_FLICKER) drawFlameFlicker(v);
    if (v.flags & TG_EV_SPRAY_RING) drawSprayRing(v);
    if (v.flags & TG_EV_FLAK) drawFlak(v);
    return true;
}

// --- Shared helpers of the components --------------------------------------------------------

bool CLEventList::projectParticle(float x, float y, float z, float& sx, float& sy, float& depth) const {
    // Without a camera the output values stay as they were. Otherwise they are filled in even when
    // the result is false, because the point is out of view.
    if (!_camera) return false;
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    const ProjectedPoint p = _camera->projectPoint(x + ox, y + oy, z);
    sx = p.x, sy = p.y, depth = p.depth;
    return p.visible;
}

bool CLEventList::projectParticleWithRadius(float radius, float x, float y, float z, float& sx, float& sy,
                                            float& depth) const {
    if (!_camera) return false;
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    // The radius lets a large particle count as visible while its centre is already off screen.
    const ProjectedPoint p = _camera->projectSphere(radius, x + ox, y + oy, z);
    sx = p.x, sy = p.y, depth = p.depth;
    return p.visible;
}

// Returns false when the sprites part or the animation is missing, so callers can pass the result
// of slotAnimation unchecked.
bool CLEventList::sprite(const SpriteAnimation* a, float sx, float sy, float depth, float size, uint32_t colour,
                         int frame, float angle) {
    return _sprites && a && _sprites->drawSprite(a, sx, sy, depth, size, colour, frame, angle);
}

// Draws an indexed triangle list, where count is the number of indices. The line comes from the
// caller so that a logged error points to the component that was drawing.
bool CLEventList::drawLit(const plat::d3d::LVertex* v, int vertices, const uint16_t* indices, int count, int line) {
    plat::d3d::Device* dev = device();
    if (!dev) return false;
    const int32_t r = dev->drawIndexedPrimitive(plat::d3d::D3DPT_TRIANGLELIST, plat::d3d::D3DFVF_LVERTEX, v,
                                                uint32_t(vertices), indices, uint32_t(count), 0);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, line);
        return false;
    }
    primitiveCount += count;
    return true;
}

// Goes through addEvent and so obeys the same checks, but a refusal is dropped silently. The new
// event goes in at the head, so a pass already walking the list does not reach it. Velocity,
// orientation and object keep the defaults of the request.
void CLEventList::addChild(uint32_t flags, float x, float y, float z, float scale, float lifetime, float extent) {
    RenderEventRequest r;
    r.flags = flags;
    r.x = x, r.y = y, r.z = z;
    r.scale = scale;
    r.lifetime = lifetime;
    r.extent = extent;
    addEvent(r);
}
