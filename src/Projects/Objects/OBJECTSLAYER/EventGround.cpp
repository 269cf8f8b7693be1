// The render-event components that draw geometry in the world or spawn further events:
// splashes and ground flames as crossed quads, shock rings, napalm and shock domes, cluster
// explosions and anti-aircraft fire.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLGun.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

// Draws ground effects from the age of a RenderEvent, rebuilding their shape on each call, and
// spawns child events for the compound ones. The prepare step must come first: it clears the
// component's flag when something needed is lacking, and sets up the particle buffer, turn or
// lifetime that the draw step reads. Events use z as height while the geometry uses y, so the two
// are swapped on the way. The quads in _cross and the vertices of _dome are shared scratch data,
// drawn at once before the next effect overwrites them.
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/EventGround";
constexpr float kPi = 3.14159265358979f;
// Three rings of 16, as laid out in prepareClusterExplosion; the loops there rely on this product.
constexpr int kBomblets = 48;
constexpr int kShells = 4;

// The device's own options win when set; otherwise the global ones apply.
const RenderOptions& opts() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

// Both ends are included: randomIn(0, 7) has eight outcomes. The high end must not be below the
// low one, or the divisor can reach zero.
int randomIn(int low, int high) { return low + plat::crt::rand() % (high - low + 1); }

// An animation that is missing or has no frames selects a null texture instead of reading
// frames[0].
void bindFrame0(SpriteAnimation* a) { CLTextureCache::setCurrentTexture(a && a->frameCount > 0 ? a->frames[0] : nullptr); }

void setIdentity() {
    // The quads are already in world coordinates with _offset added, so a world matrix left by an
    // earlier object would move them a second time.
    if (d3d::Device* d = CLDevice::device()) d->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, d3d::identity());
}

}  // namespace

// --- Splash ------------------------------------------------------------------------------------

void CLEventList::prepareSplash(RenderEvent& e) {
    if (e.flags & TG_EV_WATER) {
        // Clearing TG_EV_WATER also affects a shock ring of the same event, which picks its
        // animation by that flag.
        if (!slotAnimation(13)) e.flags &= ~uint32_t(TG_EV_SPLASH | TG_EV_WATER);
        // The spray starts whether or not the splash itself can be drawn.
        addChild(TG_EV_SPRAY_RING, e.x, e.y, e.z, e.scale, 0.0f);
    } else if (!slotAnimation(15)) {
        e.flags &= ~uint32_t(TG_EV_SPLASH | TG_EV_GROUND);
    }
}

void CLEventList::drawSplash(RenderEvent& e) {
    const AnimAssociation* s = slot((e.flags & TG_EV_WATER) ? 13 : 15);
    if (!s || !s->animation) return;
    // Share of the animation's running time that has passed. A time of zero counts as finished, so
    // the flag clears on the first draw.
    const float c = s->time > 0.0f ? e.age / s->time : 1.0f;
    if (c >= 1.0f) e.flags &= ~uint32_t(TG_EV_SPLASH);
    // The width grows steadily while the height rises and falls as half a sine wave. At scale 1
    // the half width is 0.6 and the height 0 at the start; halfway they are 2.1 and 18.
    const float u = (c + 0.2f) * e.scale * 3.0f, w = e.scale * std::sin(c * kPi) * 18.0f, g = e.z;
    const float x = e.x + (_offset ? _offset[0] : 0.0f), y = e.y + (_offset ? _offset[1] : 0.0f);
    // Two upright quads crossing at right angles, so that the splash has some width from any side.
    const float p[8][3] = {{x - u, g, y},     {x - u, g + w, y},     {x + u, g + w, y}, {x + u, g, y},
                           {x, g, y - u},     {x, g + w, y - u},     {x, g + w, y + u}, {x, g, y + u}};
    const uint32_t colour = opts().monochrome ? 0xFF00FA00u : 0xFFFAFAFAu;
    for (int i = 0; i < 8; ++i) {
        d3d::LVertex& v = _cross[i];
        v.x = p[i][0], v.y = p[i][1], v.z = p[i][2];
        // Vertices 0, 3, 4 and 7 are the bottom corners. Only v is set here; u keeps the value
        // _cross already holds.
        v.v = (i == 0 || i == 3 || i == 4 || i == 7) ? 0.98f : 0.02f;
        v.diffuse = colour;
    }
    bindFrame0(s->animation);
    setZStates(opts().zBuffer != 0, false);
    setIdentity();
    drawLit(_cross, 8, _crossIndices, 24, __LINE__);
}

// --- Shock ring --------------------------------------------------------------------------------

void CLEventList::prepareShockRing(RenderEvent& e) {
    // The choice of slot must match the one in drawShockRing.
    if (!slotAnimation((e.flags & TG_EV_WATER) ? 14 : 16)) e.flags &= ~uint32_t(TG_EV_SHOCK_RING);
}

void CLEventList::drawShockRing(RenderEvent& e) {
    const bool water = (e.flags & TG_EV_WATER) != 0;
    const AnimAssociation* s = slot(water ? 14 : 16);
    // A missing slot or a time of zero counts as finished, which ends the ring below without
    // drawing it.
    const float b = s && s->time > 0.0f ? e.age / s->time : 1.0f;
    if (!s || !s->animation || b >= 1.0f) {
        e.flags &= ~uint32_t(TG_EV_SHOCK_RING);
        return;
    }
    // Half the side of the square, growing evenly: on ground at scale 2 it is 25 halfway through.
    // The height is just above the event's own.
    const float t = b * e.scale * (water ? 24.0f : 25.0f), h = e.z + 0.1f;
    const float x = e.x + (_offset ? _offset[0] : 0.0f), y = e.y + (_offset ? _offset[1] : 0.0f);
    const float p[4][2] = {{x - t, y - t}, {x - t, y + t}, {x + t, y + t}, {x + t, y - t}};
    const float uv[4][2] = {{0, 0}, {0, 0.99f}, {0.99f, 0.99f}, {0.99f, 0}};
    // Alpha falls from 255 at the start through 160 halfway towards 65, so the ring is still
    // visible when it ends. The early return for b >= 1 keeps the value from sinking further.
    const uint32_t colour = uint32_t(65 + int(190.0f * (1.0f - b))) << 24 |
                            (opts().monochrome ? 0x00FA00u : 0xFAFAFAu);
    d3d::LVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = d3d::LVertex{p[i][0], h, p[i][1], 0, colour, 0xFF000000u, uv[i][0], uv[i][1]};
    setIdentity();
    setZStates(false, false);
    bindFrame0(s->animation);
    // Borrows the first six indices of the cross, which therefore have to form one quad from
    // vertices 0 to 3.
    drawLit(quad, 4, _crossIndices, 6, __LINE__);
}

// --- Ground flame ------------------------------------------------------------------------------

void CLEventList::prepareGroundFlame(RenderEvent& e) {
    // The window passed is the lifetime without its last 2 seconds, the same span over which
    // drawGroundFlame fades out.
    if (!slotAnimation(27) || findRecentEvent(e, TG_EV_GROUND_FLAME, e.lifetime - 2.0f))
        e.flags &= ~uint32_t(TG_EV_GROUND_FLAME);
}

void CLEventList::drawGroundFlame(RenderEvent& e) {
    const AnimAssociation* s = slot(27);
    // At least one frame is needed: the modulo and the clamp below have no valid result for zero
    // frames.
    if (!s || !s->animation || s->animation->frameCount <= 0) return;
    const RenderOptions& o = opts();
    const int frames = s->animation->frameCount;
    const float a = s->time > 0.0f ? e.age / s->time : 0.0f;
    // The animation loops. With 8 frames, a time of 2 and an age of 3, a is 1.5 and 12 modulo 8
    // gives frame 4.
    const int frame = int(std::fmod(std::max(a, 0.0f) * float(frames), float(frames)));
    CLTextureCache::setCurrentTexture(s->animation->frames[std::clamp(frame, 0, frames - 1)]);
    const float m = e.scale * 2.8f, h = e.scale * 6.5f, g = e.z + 0.2f;
    const float left = e.lifetime - e.age;
    // Opaque until 2 seconds remain, then fading evenly to zero; with 1 second left alpha is 127.
    // The factor 127.5 makes both branches meet at 255.
    const int alpha = left > 2.0f ? 255 : int(std::max(left, 0.0f) * 127.5f);
    const uint32_t colour = uint32_t(alpha) << 24 | (o.monochrome ? 0x00FA00u : 0xFFFFFFu);
    setZStates(o.zBuffer != 0, o.zBuffer != 0);
    setIdentity();
    const float x = e.x + (_offset ? _offset[0] : 0.0f), y = e.y + (_offset ? _offset[1] : 0.0f);
    // Loads eight corners into the shared _cross array and draws them at once, so it can be called
    // again for a second shape.
    auto put = [&](const float (&p)[8][3]) {
        for (int i = 0; i < 8; ++i) {
            d3d::LVertex& v = _cross[i];
            v.x = p[i][0], v.y = p[i][1], v.z = p[i][2];
            v.v = (i == 0 || i == 3 || i == 4 || i == 7) ? 0.98f : 0.02f;
            v.diffuse = colour;
        }
        drawLit(_cross, 8, _crossIndices, 24, __LINE__);
    };
    // At higher detail a flat glow is drawn first, 0.2 above the base of the flame. Its two halves
    // meet along the middle line through x.
    if (o.effectsDetailLevel > 1) {
        const float k = g + 0.2f;
        const float glow[8][3] = {{x, k, y - m},     {x - m, k, y - m}, {x - m, k, y + m}, {x, k, y + m},
                                  {x, k, y - m},     {x + m, k, y - m}, {x + m, k, y + m}, {x, k, y + m}};
        put(glow);
    }
    const float cross[8][3] = {{x - m, g, y},     {x - m, g + h, y},     {x + m, g + h, y}, {x + m, g, y},
                               {x, g, y - m},     {x, g + h, y - m},     {x, g + h, y + m}, {x, g, y + m}};
    put(cross);
}

// --- Domes -------------------------------------------------------------------------------------

void CLEventList::prepareNapalm(RenderEvent& e) {
    if (!slotAnimation(28) || !_dome) {
        e.flags &= ~uint32_t(TG_EV_NAPALM);
        return;
    }
    // A random starting turn in radians, so that neighbouring fires do not look alike.
    e.spinOffset = float(randomIn(0, 5));
}

void CLEventList::prepareShockDome(RenderEvent& e) {
    if (!slotAnimation(28) || !_dome) {
        e.flags &= ~uint32_t(TG_EV_SHOCK_DOME);
        return;
    }
    // The lifetime is replaced by one derived from the size: a scale of 3 lasts 1 second, and
    // larger domes last longer.
    e.lifetime = e.scale / 3.0f;
}

bool CLEventList::drawDome(const RenderEvent& e, float angle, float across, float up, SpriteAnimation* texture,
                           int frame, uint32_t colour) {
    // Draws the shared dome at the event, turned by angle and stretched separately in width and
    // height. False means it could not be drawn; a dome without indices counts as success.
    d3d::Device* dev = device();
    if (!dev || !_dome || _dome->groups.empty() || (_frames && !_frames->frameExists(_dome))) return false;
    FrameGroup& g = _dome->groups[0];
    DisplayObject o;
    o.x = e.x, o.y = e.y, o.z = e.z, o.heading = angle;
    d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(o, _offset != nullptr, _offset);
    // The scale applies in the dome's own axes, before its turn.
    for (int j = 0; j < 3; ++j) m[j] *= across, m[4 + j] *= up, m[8 + j] *= across;
    dev->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, m);
    // Unlike bindFrame0, this leaves the current texture selected when there is none to set. The
    // clamp lets callers pass a frame equal to the count, which happens at the very end of an
    // animation.
    if (texture && texture->frameCount > 0)
        CLTextureCache::setCurrentTexture(texture->frames[std::clamp(frame, 0, texture->frameCount - 1)]);
    // This recolours the shared frame itself, so the colour stays until the next call and must be
    // set before each draw.
    for (d3d::LVertex& v : g.coloured) v.diffuse = colour;
    if (!g.indexCount) return true;
    const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, _dome->vertexFormat, g.vertexData(),
                                                g.vertexCount, g.indices.data(), g.indexCount, 0);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    primitiveCount += g.indexCount;
    return true;
}

void CLEventList::drawNapalm(RenderEvent& e) {
    // Draws two domes turning in opposite directions, the outer one fainter and 5 percent larger.
    // At scale 1 and age 2 their radii are 20 and 21.
    SpriteAnimation* a = slotAnimation(28);
    if (!a || !_dome || !(e.lifetime > 0.0f)) return;
    const bool night = opts().monochrome != 0;
    const uint32_t rgb = night ? 0x00FF00u : 0xFFFFFFu;
    setZStates(opts().zBuffer != 0, false);
    const float u = e.age / e.lifetime, r = e.lifetime - e.age;
    const float s1 = e.scale * e.age * 10.0f;
    // Steady at 250 until half a second remains, then proportional to the time left: 0.4 seconds
    // gives 100. The outer dome follows the same scheme from 0.3 seconds with 150.
    int alpha = r > 0.5f ? 250 : int(std::max(r, 0.0f) * 250.0f);
    drawDome(e, e.spinOffset + e.age, s1, s1 * e.extent, a, int(float(a->frameCount) * u), uint32_t(alpha) << 24 | rgb);
    const float s2 = e.scale * e.age * 10.5f;
    alpha = r > 0.3f ? 150 : int(std::max(r, 0.0f) * 150.0f);
    // The factor 0.95 makes the outer dome lag slightly in the animation, so the two layers seldom
    // show the same picture.
    drawDome(e, e.spinOffset - e.age, s2, s2 * e.extent, a, int(float(a->frameCount) * u * 0.95f),
             uint32_t(alpha) << 24 | rgb);
}

void CLEventList::drawShockDome(RenderEvent& e) {
    if (!_dome || !(e.lifetime > 0.0f)) return;
    // Fades evenly over the whole lifetime, from 235 through 117 at the middle to 0.
    const int alpha = int(std::clamp((e.lifetime - e.age) / e.lifetime, 0.0f, 1.0f) * 235.0f);
    const uint32_t rgb = opts().monochrome ? 0x00FF00u : 0xE8E8E8u;
    setZStates(opts().zBuffer != 0, false);
    drawDome(e, e.spinOffset + e.age, e.scale * e.age * 200.0f, e.scale * e.age * 35.0f, slotAnimation(16), 0,
             uint32_t(alpha) << 24 | rgb);
}

// --- Cluster explosion -------------------------------------------------------------------------

void CLEventList::prepareClusterExplosion(RenderEvent& e) {
    // Without a buffer the component is dropped here, so the draw step is not left with particles
    // it cannot read.
    if (!allocate(e.buffer, kBomblets)) {
        logError(theErrorLog(), kSource, __LINE__, "prepareClusterExplosion malloc fail");
        e.flags &= ~uint32_t(TG_EV_CLUSTER_EXPLOSION);
        return;
    }
    // Bounded so that the jitter stays an integer for any extent.
    float radius = std::min(std::max(e.extent, 100.0f), 1.0e6f);
    float angle = 0.0f;
    for (int ring = 0, i = 0; ring < 3; ++ring) {
        // Jitter of about 15 percent: a radius of 100 gives j = 15 and offsets from -15 to 14. The
        // minimum of 1 keeps the modulo from dividing by zero.
        const int j = std::max(int(radius * 0.15f), 1);
        for (int k = 0; k < 16; ++k, ++i) {
            EventParticle& b = e.buffer[i];
            const float r1 = radius + float(plat::crt::rand() % (2 * j) - j);
            const float r2 = radius + float(plat::crt::rand() % (2 * j) - j);
            b.position[0] = e.x + r1 * std::cos(angle);
            b.position[1] = e.y + r2 * std::sin(angle);
            b.position[2] = e.z + 7.0f;
            b.delay = float(randomIn(0, 7)) * 0.1f;
            b.done = 0;
            // Sixteen steps of pi / 8 close the circle. The extra half step after a ring places
            // the next one's bomblets in the gaps, and the radius shrinks as 100, 65, 42.25.
            angle += kPi / 8.0f;
        }
        radius *= 0.65f;
        angle += kPi / 16.0f;
    }
}

void CLEventList::drawClusterExplosion(RenderEvent& e) {
    // Written as a negated comparison so that a lifetime and age of zero, whose quotient is not a
    // number, also stop here.
    if (e.buffer.size() < size_t(kBomblets) || !(e.age / e.lifetime < 1.0f)) return;
    int exploded = 0;
    // Counted before the loop below, so the component ends on the call after its last bomblet has
    // gone off.
    for (const EventParticle& b : e.buffer) exploded += b.done;
    if (exploded >= kBomblets) {
        e.flags &= ~uint32_t(TG_EV_CLUSTER_EXPLOSION);
        return;
    }
    const AnimAssociation* fire = slot(0);
    for (EventParticle& b : e.buffer) {
        if (b.done) {
            // While others are still waiting, a spent bomblet has a 1 in 15 chance per call of
            // sending up smoke, so the amount depends on the frame rate.
            if (plat::crt::rand() % 15 == 0)
                addChild(TG_EV_LARGE_SMOKE_PUFF, b.position[0], b.position[1], b.position[2] + 6.0f, 0.0f, 3.0f);
        } else if (e.age > b.delay) {
            if (fire && fire->animation)
                addChild(TG_EV_FIRE, b.position[0], b.position[1], b.position[2], 1.0f, fire->time);
            else
                logError(theErrorLog(), kSource, __LINE__, "drawClusterExplosion no fire animation");
            // Marked even when no fire could be spawned; otherwise the error would repeat on each
            // call and the component could not finish by count.
            b.done = 1;
        }
    }
}

// --- Anti-aircraft fire ------------------------------------------------------------------------

void CLEventList::prepareFlak(RenderEvent& e) {
    // Allocation is tested last, so a burst suppressed by the detail level or by a recent one asks
    // for no buffer.
    if (opts().effectsDetailLevel <= 0 || findRecentEvent(e, TG_EV_FLAK, 1.2f) || !allocate(e.buffer, kShells)) {
        e.flags &= ~uint32_t(TG_EV_FLAK);
        return;
    }
    // One direction is drawn for the whole burst, so its shells follow each other along a single
    // line.
    const float heading = float(randomIn(0, 359)) * kPi / 180.0f;
    const float pitch = float(randomIn(58, 87)) * kPi / 180.0f;
    for (int i = 0; i < kShells; ++i) {
        EventParticle& s = e.buffer[i];
        s.position[0] = e.x, s.position[1] = e.y, s.position[2] = e.z;
        s.heading = heading, s.pitch = pitch;
        // The first shell leaves at once and shell i after i times 0.24 to 0.357 seconds. Even at
        // the extremes the third leaves by 0.714 and the fourth no earlier than 0.72, so their
        // order holds.
        s.delay = float(randomIn(80, 119)) * 0.01f * float(i) * 0.3f;
        s.done = 0;
    }
}

void CLEventList::drawFlak(RenderEvent& e) {
    if (e.buffer.size() < size_t(kShells)) return;
    const float speed = e.scale * 600.0f, dt = frameSeconds;
    int done = 0;
    const EventParticle* last = nullptr;
    for (EventParticle& s : e.buffer) {
        last = &s;
        if (s.done) {
            ++done;
            continue;
        }
        if (e.age < s.delay) continue;
        // The bursting height is drawn anew on each call, within about 250 of e.extent. A shell
        // more than 250 below that cannot burst, and one 249 above it must, so the shells burst at
        // varied heights.
        const float burst = e.extent + float(randomIn(-250, 249));
        if (burst > s.position[2]) {
            const float cp = std::cos(s.pitch);
            // The pitch splits the speed into a horizontal part, shared out by the heading, and a
            // climb. Scaling by the frame time keeps the speed the same at any frame rate.
            s.position[0] += dt * speed * cp * std::cos(s.heading);
            s.position[1] += dt * speed * cp * std::sin(s.heading);
            s.position[2] += dt * speed * std::sin(s.pitch);
            if (_gun) {
                DisplayObject b;
                b.kind = 4;
                b.x = s.position[0], b.y = s.position[1], b.z = s.position[2];
                b.pitch = s.pitch;
                // Converts an angle counted from the x axis into the heading drawBullet receives:
                // 0 becomes 2.5 pi, which is a quarter turn.
                b.heading = 2.0f * kPi - s.heading + kPi / 2.0f;
                _gun->drawBullet(b, true);
            }
        } else {
            addChild(TG_EV_FLASH, e.x, e.y, e.z, 2.0f, 12.0f);
            s.done = 1;
            ++done;
        }
    }
    // Shells finishing in this pass are counted too, so the smoke appears on the same call as the
    // final burst. It drifts from the position of the last shell in the buffer, and clearing the
    // flag makes it happen once.
    if (done >= kShells && last) {
        addChild(TG_EV_DRIFTING_SMOKE, last->position[0], last->position[1], last->position[2], 0.0f, 15.0f);
        e.flags &= ~uint32_t(TG_EV_FLAK);
    }
}
