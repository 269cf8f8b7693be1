/*
 * Draws three kinds of weapon light: a muzzle flash as two crossed quads in the firing frame's
 * axes, bullets and tracers as screen-space streaks, and flares as sprites. The setters must
 * supply the animations first, and keep() admits only those the sprite store recognises. Bullets
 * and flares also need the camera, which turns world points into screen points and depths. The
 * flash and streak vertices live in members that each drawing overwrites, so their accessors show
 * only the latest one.
 */
#include "Projects/Objects/OBJECTSLAYER/CLGun.h"

#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Gun";

// The options attached to the device class win; the global set serves only while none are
// attached.
const RenderOptions& opts() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

// An animation that is null or has no frames binds a null texture, so the previous texture does
// not stay in use.
void bindFrame0(const SpriteAnimation* a) {
    CLTextureCache::setCurrentTexture(a && a->frameCount > 0 ? a->frames[0] : nullptr);
}

}  // namespace

// Asking the store before each removal skips an animation it no longer knows.
CLGun::~CLGun() {
    if (!_sprites) return;
    for (SpriteAnimation* a : {_fire, _bullet, _haze})
        if (a && _sprites->isAnimation(a)) _sprites->removeAnimation(a);
}

// A refused animation is logged and leaves the slot as it was, so an earlier valid animation stays
// in use.
bool CLGun::keep(SpriteAnimation* animation, SpriteAnimation*& slot, const char* message, int line) {
    if (!_sprites || !_sprites->isAnimation(animation)) {
        logError(theErrorLog(), kSource, line, "%s", message);
        return false;
    }
    slot = animation;
    return true;
}

// Fills the parts of the flash that stay the same: texture corners, specular and indices.
// drawMuzzleFlash writes only positions and diffuse, and its test of _fire keeps it from drawing
// before this has run.
void CLGun::setFireAnimation(SpriteAnimation* a) {
    if (!keep(a, _fire, "gunFire OLI corrupt", __LINE__)) return;
    const float uv[8][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 8; ++i) {
        _flash[i].reserved = 0;
        _flash[i].specular = 0xFF000000u;
        _flash[i].u = uv[i][0], _flash[i].v = uv[i][1];
    }
    // Each quad is listed twice with opposite winding, for example 0 1 2 and then 2 1 0, so that
    // back-face culling cannot hide it from either side.
    const uint16_t indices[24] = {0, 1, 2, 2, 3, 0, 2, 1, 0, 0, 3, 2, 4, 5, 6, 6, 7, 4, 6, 5, 4, 4, 7, 6};
    for (int i = 0; i < 24; ++i) _flashIndices[i] = indices[i];
}
void CLGun::setBulletAnimation(SpriteAnimation* a) { keep(a, _bullet, "gunBullet OLI corrupt", __LINE__); }
void CLGun::setHazeAnimation(SpriteAnimation* a) { keep(a, _haze, "gunHaze OLI corrupt", __LINE__); }

bool CLGun::drawMuzzleFlash(float a, float b, float c, float d) {
    d3d::Device* dev = device();
    if (!_fire || !dev) return false;
    // The length varies between 0.85 and 1.15 of the size at every draw, which makes the flash
    // flicker. With a size of 2 it is 1.7 to 2.3 long, and each quad reaches 0.6 to both sides of
    // the muzzle point.
    const float m = d * (0.85f + float(plat::crt::rand() % 31) * 0.01f), l = 0.3f * d;
    const float p[8][3] = {{a - l, b, c},     {a - l, b, c + m}, {a + l, b, c + m}, {a + l, b, c},
                           {a, b + l, c},     {a, b + l, c + m}, {a, b - l, c + m}, {a, b - l, c}};
    const uint32_t colour = opts().monochrome ? 0xFF00FA00u : 0xFFDCDCDCu;
    for (int i = 0; i < 8; ++i) {
        _flash[i].x = p[i][0], _flash[i].y = p[i][1], _flash[i].z = p[i][2];
        _flash[i].diffuse = colour;
    }
    bindFrame0(_fire);
    setZStates(opts().zBuffer != 0, false);
    const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _flash, 8,
                                                _flashIndices, 24, 0);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    // The counter grows by indices, not triangles: 24 for the eight triangles here, and likewise 6
    // for a streak's two.
    primitiveCount += 24;
    return true;
}

// False means a missing sprite, device, camera or sprite store, or a failed draw call. A bullet
// out of view draws nothing and still returns true.
bool CLGun::drawBullet(const DisplayObject& o, bool tracer) {
    if (!_bullet || !_haze) {
        logError(theErrorLog(), kSource, __LINE__, "drawBullet - sprite is NULL");
        return false;
    }
    d3d::Device* dev = device();
    if (!dev || !_camera || !_sprites) return false;
    const RenderOptions& opt = opts();
    dev->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, d3d::identity());
    bindFrame0(_haze);
    setZStates(opt.zBuffer != 0, false);
    // A tracer is one streak of 104 units; an ordinary bullet is three of 26 units in a row.
    const float L = tracer ? 104.0f : 26.0f;
    const int streaks = tracer ? 1 : 3;
    const float cp = std::cos(o.pitch);
    // Heading 0 points along y and a positive pitch raises the far end. The cosine of the pitch
    // shortens the horizontal part, so the step stays L long at any pitch.
    const float step[3] = {L * std::sin(o.heading) * cp, L * std::cos(o.heading) * cp, L * std::sin(o.pitch)};
    uint32_t diffuse, specular;
    if (opt.monochrome) {
        diffuse = 0xFF00FF00u;
        specular = tracer ? 0xFF8CC88Cu : 0xFF646464u;
    } else {
        specular = 0xFF000000u;
        diffuse = opt.night ? 0xFFFF8CFFu : 0xFFDCDCDCu;
    }
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    const float n = nearPlane, f = farPlane;
    float start[3] = {o.x + ox, o.y + oy, o.z};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int s = 0; s < streaks; ++s) {
        const float end[3] = {start[0] + step[0], start[1] + step[1], start[2] + step[2]};
        ProjectedPoint a = _camera->projectPoint(start[0], start[1], start[2]);
        ProjectedPoint b = _camera->projectPoint(end[0], end[1], end[2]);
        // A streak reaching across the near plane is cut there: the rounds leaving the muzzle
        // cross the plane of the far slice, and dropping those streaks took the stream nearest
        // the eye away. Depth runs linearly along the streak.
        const float cut = n * 1.001f;
        // Exactly one end lies beyond the cut, so the depths differ and the division is defined.
        // With the cut at 1.001 and depths 0.501 and 2.001, t is a third and the start is
        // replaced. The cut sits slightly beyond the near plane so that the new end passes the
        // depth test below.
        if ((a.depth > cut) != (b.depth > cut) && f > n) {
            const float t = (cut - a.depth) / (b.depth - a.depth);
            const float p[3] = {start[0] + t * step[0], start[1] + t * step[1], start[2] + t * step[2]};
            (a.depth > cut ? b : a) = _camera->projectPoint(p[0], p[1], p[2]);
        }
        // A streak wholly behind the near plane has no screen width.
        if ((a.visible || b.visible) && a.depth > n && b.depth > n && f > n) {
            // The angle is taken from straight up on the screen, where y grows downwards, which
            // makes (c, si) perpendicular to the streak. For a streak going straight up, theta is
            // 0 and the width is purely horizontal.
            const float theta = std::atan2(b.x - a.x, a.y - b.y);
            const float c = std::cos(theta), si = std::sin(theta);
            // Half widths in pixels, shrinking with depth. A tracer's near end is 14 times as wide
            // as a bullet's and never under 2, so it stays visible far away. At a projection scale
            // of 600 and a depth of 1000 it would be 1.4 and becomes 2.
            float h0 = projectionScale / (a.depth * 6.0f);
            if (tracer) h0 = std::max(projectionScale * 14.0f / (a.depth * 6.0f), 2.0f);
            const float h1 = projectionScale / (b.depth * 6.0f);
            const float pos[4][2] = {{a.x + h0 * c, a.y + h0 * si},
                                     {a.x - h0 * c, a.y - h0 * si},
                                     {b.x - h1 * c, b.y - h1 * si},
                                     {b.x + h1 * c, b.y + h1 * si}};
            const float depth[4] = {a.depth, a.depth, b.depth, b.depth};
            for (int i = 0; i < 4; ++i) {
                d3d::TLVertex& v = _streak[i];
                v.sx = pos[i][0], v.sy = pos[i][1];
                // Maps the near plane to 0 and the far plane to 1. With planes at 1 and 101, a
                // depth of 2 gives 0.505.
                v.sz = f / (f - n) * (1.0f - n / depth[i]);
                v.rhw = 1.0f / depth[i];
                v.diffuse = diffuse, v.specular = specular;
                v.u = uv[i][0], v.v = uv[i][1];
            }
            // Bound again for each streak, because the tip sprite of the one before may have
            // changed the current texture.
            bindFrame0(_haze);
            const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _streak, 4, 0);
            if (r != plat::surf::D3D_OK) {
                logDirect3DError(r, kSource, __LINE__);
                return false;
            }
            primitiveCount += 6;
            _sprites->drawSprite(_bullet, b.x, b.y, b.depth, 0.35f, diffuse, 0, 0);
        }
        // The next streak starts 1.85 lengths on, leaving a gap of 0.85. Ordinary bullets
        // therefore start at 0, 48.1 and 96.2 units.
        for (int i = 0; i < 3; ++i) start[i] += 1.85f * step[i];
    }
    return true;
}

// Uses the animation in association slot 11 and picks a new size from 11 to 13.99 at each draw, so
// the flare flickers. A missing animation is logged; a missing camera or a point out of view draws
// nothing.
void CLGun::drawFlare(const DisplayObject& o) {
    const AnimAssociation* a = _sprites ? _sprites->association(11) : nullptr;
    if (!a || !a->animation) {
        logError(theErrorLog(), kSource, __LINE__, "drawFlare - sprite is NULL");
        return;
    }
    if (!_camera) return;
    const float ox = _offset ? _offset[0] : 0.0f, oy = _offset ? _offset[1] : 0.0f;
    const ProjectedPoint p = _camera->projectPoint(o.x + ox, o.y + oy, o.z);
    if (!p.visible) return;
    _sprites->drawSprite(a->animation, p.x, p.y, p.depth, 11.0f + float(plat::crt::rand() % 300) * 0.01f, 0xFFFFFFFFu,
                         0, 0);
}
