// The sprite components of the render events: fire balls, flashes, flame flicker, smoke puffs,
// segments, rising, drifting and column smoke, dust and spray rings, explosion smoke arcs.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/EventSmoke";
constexpr float kPi = 3.14159265358979f;
// The puff kinds share one draw method and one buffer entry, so when a puff ends all of these bits
// are cleared together.
constexpr uint32_t kPuffBits = TG_EV_SMOKE_PUFF | TG_EV_LARGE_SMOKE_PUFF | TG_EV_SMALL_SMOKE_PUFF |
                               TG_EV_SPREADING_SMOKE_PUFF;

const RenderOptions& opts() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

int randomIn(int low, int high) { return low + plat::crt::rand() % (high - low + 1); }

// Packs alpha, red, green and blue from the top byte down. Both inputs are cut to their low byte,
// so 256 wraps to 0 instead of spilling into the next channel. grey(40, 255) gives 0xFF282828.
uint32_t grey(int g, int a) {
    const uint32_t v = uint32_t(g) & 0xFF;
    return (uint32_t(a) & 0xFF) << 24 | v << 16 | v << 8 | v;
}

// 255 − int(v) as the byte the colour takes.
int complement(float v) { return (255 - int(std::clamp(v, -1e6f, 1e6f))) & 0xFF; }

int lastFrame(const SpriteAnimation* a) { return a->frameCount - 1; }

// With 8 frames a fraction of 0.5 gives frame 4. A fraction of 1 would give 8, one past the last
// frame, so callers end the effect before reaching it.
int frameAt(const SpriteAnimation* a, float fraction) {
    return int(std::clamp(fraction, 0.0f, 1.0f) * float(a->frameCount));
}

}  // namespace

// --- Fire, flash, flicker ----------------------------------------------------------------------

void CLEventList::drawFireBall(RenderEvent& e) {
    const AnimAssociation* s = slot(0);
    if (!s || !s->animation) return;
    // A negative scale carries an explicit size factor: -2 draws at twice the slot's size.
    // Otherwise the full fire ball bit gives 1, and its absence a small flame of 0.15.
    const float f = e.scale < 0.0f ? -e.scale : (e.flags & TG_EV_FIRE_BALL) ? 1.0f : 0.15f;
    // A slot without a positive time counts as finished at once, which also avoids the division.
    const float c = s->time > 0.0f ? e.age / s->time : 1.0f;
    if (c < 1.0f) sprite(s->animation, e.screenX, e.screenY, e.depth, f * s->size, 0xFFFAFAFAu, frameAt(s->animation, c), 0);
    else e.flags &= ~uint32_t(TG_EV_FIRE_BALL);
}

void CLEventList::drawFlash(RenderEvent& e) {
    // Shown during the first 0.04 of the event's age, and not at all for events that live shorter
    // than that.
    if (_flash && e.lifetime >= 0.04f && e.age <= 0.04f)
        sprite(_flash, e.screenX, e.screenY, e.depth, 160.0f, 0xFFDCDCDCu, 0, 0);
    else
        e.flags &= ~uint32_t(TG_EV_FLASH);
}

void CLEventList::drawFlameFlicker(RenderEvent& e) {
    const AnimAssociation* s = slot(23);
    // The flicker picks among all frames but its last seven: a shorter strip has none to pick.
    if (!s || !s->animation || s->animation->frameCount <= 7) {
        e.flags &= ~uint32_t(TG_EV_FLAME_FLICKER);
        return;
    }
    const float v = s->time > 0.0f ? e.age / s->time : 1.0f;
    if (v >= 1.0f) {
        e.flags &= ~uint32_t(TG_EV_FLAME_FLICKER);
        return;
    }
    // A new frame is picked on every draw. A strip of 20 frames allows 0 to 12.
    const int frame = randomIn(0, s->animation->frameCount - 8);
    sprite(s->animation, e.screenX, e.screenY, e.depth, (v + 1.0f) * s->size, 0xFFFAFAFAu, frame, 0);
}

// --- Smoke puffs -------------------------------------------------------------------------------

void CLEventList::prepareSmokePuff(RenderEvent& e) {
    if (e.flags & TG_EV_SMOKE_PUFF) {
        if (!slotAnimation(2)) e.flags &= ~uint32_t(TG_EV_SMOKE_PUFF);
    } else if (e.flags & TG_EV_SMALL_SMOKE_PUFF) {
        if (!slotAnimation(9)) e.flags &= ~uint32_t(TG_EV_SMALL_SMOKE_PUFF);
    } else if (!slotAnimation(3)) {
        e.flags &= ~uint32_t(TG_EV_LARGE_SMOKE_PUFF);
    }
    if (!(e.flags & kPuffBits)) return;
    // An existing buffer is reused, and just the velocity of its first particle is written anew.
    if (e.buffer.empty() && !allocate(e.buffer, 1)) {
        e.flags &= ~kPuffBits;
        return;
    }
    // Gives -1.8 to 1.5 on each axis, a slow random drift that drawSmokePuff applies to the event
    // itself.
    for (float& v : e.buffer[0].velocity) v = float(randomIn(-6, 5)) * 0.3f;
}

void CLEventList::drawSmokePuff(RenderEvent& e) {
    if (e.buffer.empty()) return;
    // The first bit found decides the slot, so the order matters when an event carries several
    // puff bits. Slot 9 is what remains for the small puff.
    const int s = (e.flags & TG_EV_SMOKE_PUFF)           ? 2
                  : (e.flags & TG_EV_LARGE_SMOKE_PUFF)    ? 3
                  : (e.flags & TG_EV_SPREADING_SMOKE_PUFF) ? 10
                                                          : 9;
    const AnimAssociation* a = slot(s);
    if (!a || !a->animation) return;
    const float b = a->time > 0.0f ? e.age / a->time : 1.0f;
    if (b >= 1.0f) {
        e.flags &= ~kPuffBits;
        return;
    }
    // Over its life a spreading puff grows from 1 to 10.5 times the slot's size, the others from 1
    // to 7 times.
    const float k = (e.flags & TG_EV_SPREADING_SMOKE_PUFF) ? 9.5f : 6.0f;
    const float L = opts().daylightLevel;
    const int g = int(L * ((e.flags & TG_EV_LIT_SMOKE) ? 220.0f : 40.0f));
    // Alpha falls from 255 to just above 5 as the puff ages. At b = 0.5 it is 255 - 125 = 130, and
    // an ordinary puff is then 4 times its slot size.
    sprite(a->animation, e.screenX, e.screenY, e.depth, a->size * (b * k + 1.0f), grey(g, complement(b * 250.0f)),
           frameAt(a->animation, b), 0);
    // Drawing also moves the event by one frame's time, so the puff must be drawn once per frame
    // to keep its speed. The new place affects everything else that reads the event's position.
    const float dt = frameSeconds;
    const float* v = e.buffer[0].velocity;
    e.x += dt * v[0], e.y += dt * v[1], e.z += dt * v[2];
}

// --- Smoke segments ----------------------------------------------------------------------------

void CLEventList::prepareSmokeSegment(RenderEvent& e, uint32_t bit, int slotIndex) {
    // The allocation stands last so that nothing is reserved for a segment refused by a missing
    // animation or low detail. The bit and slot come from the caller, and drawSmokeSegment needs
    // the same pair.
    if (!slotAnimation(slotIndex) || opts().effectsDetailLevel <= 0 || !allocate(e.buffer, 1)) {
        e.flags &= ~bit;
        return;
    }
    const float wx = _wind ? _wind[0] : 0.0f, wy = _wind ? _wind[1] : 0.0f;
    e.spinOffset = float(randomIn(0, 5));
    EventParticle& p = e.buffer[0];
    p.velocity[0] = float(randomIn(-3, 2)) * 0.3f + wx;
    p.velocity[1] = float(randomIn(-3, 2)) * 0.3f + wy;
    p.velocity[2] = 4.0f;
}

void CLEventList::drawSmokeSegment(RenderEvent& e, uint32_t bit, int slotIndex) {
    const AnimAssociation* s = slot(slotIndex);
    if (!s || !s->animation || e.buffer.empty()) return;
    // Here the slot's time multiplies the age and so acts as a rate: 0.5 ends the segment at age
    // 2.
    const float c = s->time * e.age;
    if (c >= 1.0f) {
        e.flags &= ~bit;
        return;
    }
    // Slot 21 fades much further than the others: at c = 0.5 it loses 77 and has alpha 168, while
    // another slot loses 27 and has 218.
    const float n = std::round(c * (slotIndex == 21 ? 155.0f : 55.0f) - 0.5f);
    const int a = 245 - int(n);
    // Daylight is raised by 30 percent and capped at 1. The colour channels below are not masked,
    // so the cap keeps them inside their bytes.
    const float f = std::min(opts().daylightLevel * 1.3f, 1.0f);
    const uint32_t colour = (uint32_t(a) & 0xFF) << 24 | uint32_t(int(f * 145)) << 16 | uint32_t(int(f * 145)) << 8 |
                            uint32_t(int(f * 120));
    sprite(s->animation, e.screenX, e.screenY, e.depth, (c + 1.0f) * 1.5f * s->size, colour, lastFrame(s->animation),
           e.spinOffset - 3.14f * c);
    // The drift slows in step with the age and comes to rest as c reaches 1.
    const float k = (1.0f - c) * frameSeconds;
    const float* v = e.buffer[0].velocity;
    e.x += k * v[0], e.y += k * v[1], e.z += k * v[2];
}

// --- Rising and drifting smoke -----------------------------------------------------------------

void CLEventList::prepareRisingSmoke(RenderEvent& e) {
    if (!slotAnimation(1) || !allocate(e.buffer, 4)) {
        e.flags &= ~uint32_t(TG_EV_RISING_SMOKE);
        return;
    }
    // Replaces the lifetime of the whole event, and drawRisingSmoke divides by it.
    e.lifetime = 1.5f;
    const float wx = _wind ? _wind[0] : 0.0f, wy = _wind ? _wind[1] : 0.0f;
    for (int i = 0; i < 4; ++i) {
        EventParticle& p = e.buffer[i];
        p.position[0] = e.x, p.position[1] = e.y, p.position[2] = e.z;
        p.velocity[0] = wx, p.velocity[1] = wy, p.velocity[2] = 4.0f;
        // The four puffs start at 0, 0.11, 0.22 and 0.33, so they follow each other upward.
        p.delay = float(i) * 0.11f;
        p.grey = uint32_t(randomIn(0, 15) + 180);
    }
}

void CLEventList::drawRisingSmoke(RenderEvent& e) {
    SpriteAnimation* anim = slotAnimation(1);
    // The loop below indexes four particles without asking the buffer, so a shorter one has to be
    // refused here.
    if (!anim || e.buffer.size() < 4) return;
    for (int i = 0; i < 4; ++i) {
        const EventParticle& p = e.buffer[i];
        if (!(e.age > p.delay)) continue;
        // The size d runs from 1.3 to 7.8 as c goes from 0 to 1. Part of it is added to the height
        // below, which lifts the centre as the puff grows.
        const float a = e.age - p.delay, c = a / e.lifetime, d = (c + 0.2f) * 6.5f;
        float sx, sy, depth;
        // The place is worked out from the start point and the age, so nothing stored changes
        // between draws.
        if (!projectParticle(p.position[0] + a * p.velocity[0], p.position[1] + a * p.velocity[1],
                             p.position[2] + a * p.velocity[2] + d * 0.7f, sx, sy, depth))
            continue;
        // Odd and even puffs turn in opposite directions, so the overlapping sprites do not rotate
        // as one.
        sprite(anim, sx, sy, depth, d, grey(int(p.grey), int((1.0f - c) * 255.0f)), lastFrame(anim),
               (i & 1) ? c * 11.0f : c * -11.0f);
    }
}

void CLEventList::prepareDriftingSmoke(RenderEvent& e) {
    if (!slotAnimation(1)) {
        e.flags &= ~uint32_t(TG_EV_DRIFTING_SMOKE);
        return;
    }
    // Low detail makes only every second or third requested puff.
    if (_driftCounter >= std::max(2 - opts().effectsDetailLevel, 0)) {
        _driftCounter = 0;
    } else {
        ++_driftCounter;
        e.flags &= ~uint32_t(TG_EV_DRIFTING_SMOKE);
        return;
    }
    if (!allocate(e.buffer, 1)) {
        e.flags &= ~uint32_t(TG_EV_DRIFTING_SMOKE);
        return;
    }
    e.lifetime = float(randomIn(4, 6));
    const float wx = _wind ? _wind[0] : 0.0f, wy = _wind ? _wind[1] : 0.0f;
    EventParticle& p = e.buffer[0];
    // These are steps per draw, not per second, because drawDriftingSmoke adds them without
    // frameSeconds. That is why the wind is scaled down so far.
    p.velocity[0] = wx * 0.005f, p.velocity[1] = wy * 0.005f, p.velocity[2] = 0.035f;
    p.grey = uint32_t(randomIn(10, 49));
}

void CLEventList::drawDriftingSmoke(RenderEvent& e) {
    SpriteAnimation* anim = slotAnimation(1);
    const AnimAssociation* s = slot(1);
    if (!anim || e.buffer.empty()) return;
    const float b = e.age / e.lifetime;
    if (b >= 1.0f) {
        e.flags &= ~uint32_t(TG_EV_DRIFTING_SMOKE);
        return;
    }
    const EventParticle& p = e.buffer[0];
    // The puff grows from 2.2 to 3 times the slot's size while alpha falls from 255 towards 85, so
    // it is still visible when the bit is cleared.
    sprite(anim, e.screenX, e.screenY, e.depth, (b * 0.8f + 2.2f) * s->size, grey(int(p.grey), complement(b * 170.0f)),
           lastFrame(anim), b * 0.9599311f);
    e.x += p.velocity[0], e.y += p.velocity[1], e.z += p.velocity[2];
}

// --- Smoke column ------------------------------------------------------------------------------

void CLEventList::prepareSmokeColumn(RenderEvent& e) {
    if (!slotAnimation(1) || findRecentEvent(e, TG_EV_SMOKE_COLUMN, 120.0f - 2.0f * kColumnParticles)) {
        e.flags &= ~uint32_t(TG_EV_SMOKE_COLUMN);
        return;
    }
    // Lower detail takes fewer particles but spaces them wider by the same factor, so the column
    // lasts about as long. Detail 1 gives a = 2: half the particles, starting 4 apart instead of
    // 2.
    const int a = std::max(3 - opts().effectsDetailLevel, 1);
    const int n = kColumnParticles / a;
    if (!allocate(e.buffer, size_t(n))) {
        e.flags &= ~uint32_t(TG_EV_SMOKE_COLUMN);
        return;
    }
    e.lifetime = 120.0f;
    for (int i = 0; i < n; ++i) {
        EventParticle& p = e.buffer[i];
        p.position[0] = e.x, p.position[1] = e.y, p.position[2] = e.z;
        p.velocity[0] = float(randomIn(-5, 4)) * 0.3f;
        p.velocity[1] = float(randomIn(-5, 4)) * 0.3f;
        const int r = randomIn(0, 9);
        // Climbs at 7.0 to 8.8, so the puffs slowly drift apart in height.
        p.velocity[2] = float(r - 5) * 0.2f + 8.0f;
        p.delay = float(a * i * 2);
        p.grey = uint32_t(randomIn(10, 99));
    }
}

void CLEventList::drawSmokeColumn(RenderEvent& e) {
    const AnimAssociation* s = slot(1);
    if (!s || !s->animation || e.buffer.empty()) return;
    // The first puff has t = 0 at age 0 and does not count as active yet. Without this grace
    // period the column would clear its own bit on the first draw.
    bool alive = e.age < 0.3f;
    const bool lit = (e.flags & TG_EV_LIT_SMOKE) != 0;
    for (const EventParticle& p : e.buffer) {
        const float t = e.age - p.delay;
        if (!(t > 0.0f && t < 60.0f)) continue;
        alive = true;
        const float g = t * 0.22f + 1.0f, size = g * s->size;
        const float x = p.position[0] + t * p.velocity[0], y = p.position[1] + t * p.velocity[1],
                    z = p.position[2] + t * p.velocity[2];
        // Alpha holds at 200 until 2 remain, then falls evenly to nothing: with 1 left it is 100.
        // The two parts meet at 200, so there is no jump.
        const int alpha = 60.0f - t > 2.0f ? 200 : int((60.0f - t) * 100.0f);
        // The angle falls from 32 at the start to about 11.7 at t = 30, so young puffs turn faster
        // than old ones.
        const float w = 60.0f / (t + 5.0f) + (60.0f - t) / 3.0f;
        float sx, sy, depth;
        if (projectParticleWithRadius(size, x, y, z, sx, sy, depth))
            sprite(s->animation, sx, sy, depth, size, grey(int(p.grey), alpha), lastFrame(s->animation), w);
        // A second sprite sits 8 higher and turns the other way, which breaks up the outline. It
        // alone takes the fire colour when the smoke is lit.
        if (projectParticleWithRadius(size, x, y, z + 8.0f, sx, sy, depth)) {
            uint32_t colour = grey(int(p.grey), alpha);
            if (lit) {
                // The sum can reach 99 + 190 = 289, and the channels are shifted without a mask,
                // so it must be capped at 255 to stay out of the alpha byte.
                const int E = std::min(int(p.grey) + 190, 255);
                colour = uint32_t(alpha & 0xFF) << 24 | uint32_t(E) << 16 | uint32_t(int(E * 0.66f)) << 8 |
                         uint32_t(int(E * 0.12f));
            }
            sprite(s->animation, sx, sy, depth, size, colour, lastFrame(s->animation), -w);
        }
    }
    if (!alive) e.flags &= ~uint32_t(TG_EV_SMOKE_COLUMN);
}

// --- Dust and spray rings ----------------------------------------------------------------------

void CLEventList::prepareDustRing(RenderEvent& e) {
    // Conditions run from cheap to costly, and the allocation comes last, so a ring refused for
    // low detail or a recent neighbour takes no memory.
    if (!slotAnimation(1) || opts().effectsDetailLevel <= 0 || findRecentEvent(e, TG_EV_DUST_RING, 0.4f) ||
        !allocate(e.buffer, 15)) {
        e.flags &= ~uint32_t(TG_EV_DUST_RING);
        return;
    }
    // Capped because the scale becomes a byte below. The change stays in the event for whatever
    // else reads its scale.
    e.scale = std::min(e.scale, 1.0f);
    for (int i = 0; i < 15; ++i) {
        const float a = float(i) * 2.0f * kPi / 15.0f;
        EventParticle& p = e.buffer[i];
        // Stored as a point on the unit circle; drawDustRing multiplies it by the event's extent
        // on each draw.
        p.position[0] = std::cos(a), p.position[1] = std::sin(a);
        // For this ring the field holds the starting alpha, not a shade: a scale of 0.5 gives 127,
        // which the draw fades with age.
        p.grey = uint32_t(int(std::max(e.scale, 0.0f) * 255.0f));
    }
}

void CLEventList::drawDustRing(RenderEvent& e) {
    const AnimAssociation* s = slot(1);
    if (!s || !s->animation || e.buffer.empty()) return;
    const float c = e.age / e.lifetime, d = c * s->size * 3.5f;
    const float L = opts().daylightLevel;
    float v = -kPi * c;
    for (const EventParticle& p : e.buffer) {
        const int alpha = int((1.0f - c) * float(p.grey));
        const float x = e.x + p.position[0] * e.extent, y = e.y + p.position[1] * e.extent;
        // The sign carries over to the next particle, so neighbours on the side below e.x turn
        // opposite ways, while those on the other side share one direction.
        if (x < e.x) v = -v;
        const int r = randomIn(0, 34);
        float sx, sy, depth;
        if (!projectParticle(x, y, e.z + d * 0.5f, sx, sy, depth)) continue;
        // The multiplier copies one value into red and green: 150 becomes 0x969600. The random
        // part is drawn anew each time, so the dust shimmers, and the lower blue gives it a
        // yellowish tint.
        const uint32_t colour = (uint32_t(alpha) & 0xFF) << 24 | uint32_t(int((r + 145) * L) & 0xFF) * 0x10100u |
                                uint32_t(int(L * 120.0f) & 0xFF);
        sprite(s->animation, sx, sy, depth, d, colour, lastFrame(s->animation), v);
    }
}

void CLEventList::prepareSprayRing(RenderEvent& e) {
    const AnimAssociation* s = slot(1);
    if (!s || !s->animation || opts().effectsDetailLevel < 2 || !allocate(e.buffer, 15)) {
        e.flags &= ~uint32_t(TG_EV_SPRAY_RING);
        return;
    }
    // Sets the lifetime of the whole event, and drawSprayRing uses it to scale its progress.
    e.lifetime = s->time * 13.0f;
    const AnimAssociation* splash = slot(13);
    // The ring waits for half the time of slot 13, or starts at once when that slot is not there.
    const float delay = splash ? splash->time * 0.5f : 0.0f;
    for (int i = 0; i < 15; ++i) {
        const float a = float(i) * 2.0f * kPi / 15.0f;
        // Each particle gets its own reach of 11 to 14 times the scale, which makes the ring
        // uneven.
        const float length = float(randomIn(11, 14)) * e.scale;
        EventParticle& p = e.buffer[i];
        p.position[0] = std::cos(a) * length, p.position[1] = std::sin(a) * length;
        p.delay = delay;
    }
}

void CLEventList::drawSprayRing(RenderEvent& e) {
    const AnimAssociation* s = slot(1);
    if (!s || !s->animation || e.buffer.empty()) return;
    // prepareSprayRing gives the same delay to all particles, so the first one speaks for the
    // ring.
    const float delay = e.buffer[0].delay;
    // The second test keeps the divisor below positive.
    if (!(e.age > delay) || !(e.lifetime > delay)) return;
    const float t = (e.age - delay) / (e.lifetime - delay);
    const float size = s->size * e.scale * t * 2.0f;
    const int alpha = int((1.0f - t) * 230.0f);
    float angle = t * 3.14f;
    // Half a sine wave: the ring rises to 3.5 times the scale at t = 0.5 and sinks back to the
    // event's height at the end.
    const float z = e.z + std::sin(t * kPi) * e.scale * 3.5f;
    const int g = int(opts().daylightLevel * 255.0f);
    for (const EventParticle& p : e.buffer) {
        // Spreads from 0.1 to 1.1 of the stored offset, so the ring does not start as a single
        // point.
        const float x = e.x + (t + 0.1f) * p.position[0], y = e.y + (t + 0.1f) * p.position[1];
        if (x < e.x) angle = -angle;
        float sx, sy, depth;
        if (projectParticle(x, y, z, sx, sy, depth))
            sprite(s->animation, sx, sy, depth, size, grey(g, alpha), lastFrame(s->animation), angle);
    }
}

// --- Explosion smoke arcs ----------------------------------------------------------------------

void CLEventList::prepareExplosionSmokeTrail(RenderEvent& e) {
    if (!slotAnimation(2)) {
        e.flags &= ~uint32_t(TG_EV_EXPLOSION_SMOKE_TRAIL);
        logError(theErrorLog(), kSource, __LINE__, "prepareExplosionSmokeTrail no low-density smoke animation");
        return;
    }
    const int l = opts().effectsDetailLevel;
    // Bounded so that a huge scale cannot ask for more puffs than the trails could show.
    const int n = int(std::clamp(float(l + 1) * 2.0f * e.scale, 0.0f, 256.0f));
    // n is the number of puffs along each arc and m the number of arcs around the centre. Detail 2
    // and scale 3 give n = 18 and m = 14, so 252 pieces.
    const int m = 2 * l + 10;
    if (n <= 0 || m <= 0) {
        e.flags &= ~uint32_t(TG_EV_EXPLOSION_SMOKE_TRAIL);
        return;
    }
    if (!allocate(e.pieces, size_t(n) * size_t(m))) {
        logError(theErrorLog(), kSource, __LINE__, "prepareExplosionSmokeTrail malloc fail");
        e.flags &= ~uint32_t(TG_EV_EXPLOSION_SMOKE_TRAIL);
        return;
    }
    // The pieces form a flat table, and drawExplosionSmokeTrail needs the column count to find its
    // rows again.
    e.pieceColumns = m;
    const float h = e.scale * 0.4f, step = h / float(n);
    for (int k = 0; k < m; ++k) {
        const float a = float(k) * 2.0f * kPi / float(m);
        for (int j = 0; j < n; ++j) {
            // v is both the puff's delay and its place along the arc, so the trail grows outward
            // as the event ages. The small addition keeps the first row off the exact centre.
            const float v = (float(j) + 0.01f) * step;
            // A row holds one puff from each arc, all with the same delay, life and height. The
            // draw relies on this when it tests just the first piece of a row.
            EventPiece& p = e.pieces[size_t(j) * size_t(m) + size_t(k)];
            p.delay = v;
            p.life = h;
            p.position[0] = e.x + std::cos(a) * e.scale * 6.0f * v;
            p.position[1] = e.y + std::sin(a) * e.scale * 6.0f * v;
            // The arc rises and bends down again: at scale 1 it is 0.9 - 0.4 = 0.5 up at v = 0.2
            // and 1.8 - 1.6 = 0.2 at v = 0.4.
            p.position[2] = e.z + e.scale * 4.5f * v - 10.0f * v * v;
        }
    }
}

void CLEventList::drawExplosionSmokeTrail(RenderEvent& e) {
    const AnimAssociation* s = slot(2);
    if (!s || !s->animation) {
        e.flags &= ~uint32_t(TG_EV_EXPLOSION_SMOKE_TRAIL);
        logError(theErrorLog(), kSource, __LINE__, "drawExplosionSmokeTrail no low-density smoke animation");
        return;
    }
    const size_t m = size_t(std::max(e.pieceColumns, 0));
    // The pieces must make up whole rows before they are read as a table, and m is tested for zero
    // before it divides.
    if (e.pieces.empty() || m == 0 || e.pieces.size() % m) return;
    const size_t n = e.pieces.size() / m;
    const int g = int(opts().daylightLevel * 40.0f);
    size_t finished = 0;
    for (size_t j = 0; j < n; ++j) {
        const EventPiece& first = e.pieces[j * m];
        const float f = e.age - first.delay;
        if (f <= 0.0f || f >= first.life) {
            ++finished;
            continue;
        }
        // A row at or below the event's height is hidden but not counted as finished, so it does
        // not help to end the trail.
        if (!(first.position[2] > e.z)) continue;
        const float t = f / first.life;
        for (size_t k = 0; k < m; ++k) {
            const EventPiece& p = e.pieces[j * m + k];
            float sx, sy, depth;
            // At scale 2 and t = 0.5 a puff is 0.9 + 1.75 = 2.65 times the slot's size, with alpha
            // 130.
            if (projectParticle(p.position[0], p.position[1], p.position[2], sx, sy, depth))
                sprite(s->animation, sx, sy, depth, (e.scale * 0.45f + t * 3.5f) * s->size,
                       grey(g, complement(t * 250.0f)), frameAt(s->animation, t), 0);
        }
    }
    if (finished == n) e.flags &= ~uint32_t(TG_EV_EXPLOSION_SMOKE_TRAIL);
}
