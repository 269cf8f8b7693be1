/*
 * Draws the engine glow of an aircraft as a textured disc and, above throttle 100, two nested
 * flame cones behind it. The constructor prepares the index list and the circle tables that
 * renderAfterBurn uses for both shapes. The two animations must be set before drawing: the disc
 * needs the engine one, the cones the afterburner one.
 */
#include "Projects/Objects/OBJECTSLAYER/CLAfterBurner.h"

#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/AfterBurner";
constexpr double kPi = 3.14159265358979323846;

const RenderOptions& opts() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a & 0xFF) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

}  // namespace

CLAfterBurner::CLAfterBurner(CLSprite* sprites) : _sprites(sprites) {
    // Each of the 12 segments gets four triangles, two facing each way, so the flame shows from
    // inside and outside: 12 * 12 = 144 indices over 26 vertices.
    for (int i = 0, n = 0; i <= 22; i += 2) {
        const int q[12] = {i, i + 1, i + 2, i + 2, i + 1, i + 3, i + 2, i + 1, i, i + 3, i + 1, i + 2};
        for (int k : q) _coneIndices[n++] = uint16_t(k);
    }
    // Steps of 30 degrees; the 13th point repeats the first so that the ring closes.
    for (int i = 0; i < 13; ++i) {
        _sin[i] = float(std::sin(-i * kPi / 6.0));
        _cos[i] = float(std::cos(-i * kPi / 6.0));
    }
}

CLAfterBurner::~CLAfterBurner() {
    // The sprite manager is borrowed and must outlive this object. An animation it no longer knows
    // is left alone, as it may have been removed elsewhere.
    if (!_sprites) return;
    for (SpriteAnimation* a : {_afterBurn, _engine})
        if (a && _sprites->isAnimation(a)) _sprites->removeAnimation(a);
}

void CLAfterBurner::setAfterBurnAnimation(SpriteAnimation* a) {
    // An animation unknown to the sprite manager is logged and the earlier one stays in use.
    if (_sprites && _sprites->isAnimation(a)) _afterBurn = a;
    else logError(theErrorLog(), kSource, __LINE__, "afterBurner OLI corrupt");
}

void CLAfterBurner::setEngineAnimation(SpriteAnimation* a) {
    if (_sprites && _sprites->isAnimation(a)) _engine = a;
    else logError(theErrorLog(), kSource, __LINE__, "engine OLI corrupt");
}

bool CLAfterBurner::renderAfterBurn(const DisplayObject& child, float lengthScale) {
    // Despite their names these two fields are in use: unused8 holds the throttle and unusedFloat
    // the nozzle radius.
    const int throttle = child.unused8;
    const float R = child.unusedFloat;
    if (!(R > 0.0f) || throttle == 0) return true;
    d3d::Device* dev = device();
    if (!dev) return false;
    const RenderOptions& o = opts();
    const bool paused = frameSeconds == 0.0f;
    // While the frame time is 0 the fixed value replaces the random one, so the flame holds still.
    auto random = [paused](int range, int fixed) { return paused ? fixed : plat::crt::rand() % range; };
    const int r = std::min(throttle, 120);
    // f covers throttle 0 to 100, g the range from 100 to 120. The disc shrinks with dry thrust
    // and widens again with afterburner: 0.89 R at 50, 0.78 R at 100 and R at 120.
    const float f = std::min(float(r) * 0.01f, 1.0f);
    const float g = std::max(float(r - 100) * 0.05f, 0.0f);
    const float rho = R * ((1.0f - f) * 0.22f + 0.78f + g * 0.22f);
    const bool vision = o.monochrome != 0;
    setZStates(o.zBuffer != 0, false);

    // The glow disc.
    if (!_engine) return false;
    int alpha, red, green, blue;
    if (r > 100) {
        red = 180 + random(20, 10), green = 175 + random(25, 12), blue = 230 + random(25, 12);
        alpha = 255;
    } else {
        green = 70 + random(30, 15) + int(80.0f * f);
        red = 230 + random(25, 12) - int(20.0f * f);
        blue = int(10.0f * f);
        alpha = o.night ? 255 : 200;
        // Below 60 the glow fades with the throttle: by day, 30 gives alpha 100.
        if (r <= 59) alpha = alpha * r / 60;
    }
    uint32_t glow = argb(alpha, red, green, blue);
    if (vision) glow = argb(alpha, 0, (red + green + blue) / 3, 0);
    const uint32_t specular = vision ? 0xFF505050u : 0xFF000000u;
    _disc[0] = d3d::LVertex{-0.35f, 0, 0, 0, vision ? 0xFF00AA00u : 0xFFAAA0B4u, specular, 0.5f, 0.5f};
    const int s = random(13, 0);
    for (int k = 0; k < 13; ++k) {
        // The shape stays fixed while the texture is turned by a random number of points, which
        // makes the glow flicker.
        const int j = (s + k) % 13;
        _disc[k + 1] = d3d::LVertex{0, rho * _sin[k], rho * _cos[k], 0, glow, specular, (_sin[j] + 1.0f) / 2.0f,
                                    (_cos[j] + 1.0f) / 2.0f};
    }
    CLTextureCache::setCurrentTexture(_engine->frameCount > 0 ? _engine->frames[0] : nullptr);
    if (dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_LVERTEX, _disc, 14, 0) != plat::surf::D3D_OK) {
        logError(theErrorLog(), kSource, __LINE__, "afterburner DrawPrimitive failed");
        return false;
    }
    primitiveCount += 12;
    if (r <= 100) return true;

    // The afterburner cones.
    if (!_afterBurn) {
        logError(theErrorLog(), kSource, __LINE__, "renderAfterBurn AfterBurn not valid");
        return false;
    }
    CLTextureCache::setCurrentTexture(_afterBurn->frameCount > 0 ? _afterBurn->frames[0] : nullptr);
    // w lies in -0.1..0.1 and varies length and taper together; the far end has 0.05 to 0.25 of
    // the near radius.
    const float w = paused ? 0.0f : float(plat::crt::rand() % 21 - 10) * 0.01f;
    const float t = w + 0.15f;
    const float length = (w + 3.8f) * lengthScale * g;
    float q = 0.7f * rho;
    const int alphas[2][2] = {{o.night ? 210 : 150, o.night ? 140 : 80}, {o.night ? 195 : 130, o.night ? 125 : 60}};
    const uint32_t rgb = vision ? 0x00FF00u : 0xFAFAFAu;
    for (int pass = 0; pass < 2; ++pass) {
        const int p = pass + 2;
        float u = paused ? 0.0f : float(plat::crt::rand() % 101) * 0.01f;
        const uint32_t nearColour = uint32_t(alphas[pass][0]) << 24 | rgb, farColour = uint32_t(alphas[pass][1]) << 24 | rgb;
        // Starting at a random u shifts the texture around the cone; twelve steps of 1/12 make one
        // full turn. Even vertices are the near edge and odd ones the far edge, as _coneIndices
        // expects.
        for (int k = 0; k < 13; ++k, u += 1.0f / 12.0f) {
            _cone[2 * k] = d3d::LVertex{0, q * _cos[k], q * _sin[k], 0, nearColour, specular, u, 0.9999f};
            _cone[2 * k + 1] =
                d3d::LVertex{1.5f * float(p) + length, q * _cos[k] * t, q * _sin[k] * t, 0, farColour, specular, u, 0};
        }
        if (dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _cone, 26, _coneIndices, 144, 0) !=
            plat::surf::D3D_OK) {
            logError(theErrorLog(), kSource, __LINE__, "afterburner DrawIndexedPrimitive failed");
            return false;
        }
        primitiveCount += 144;
        // The second cone is wider, rho instead of 0.7 rho, 1.5 units longer and fainter, so it
        // surrounds the first.
        q += 0.3f * rho;
    }
    return true;
}
