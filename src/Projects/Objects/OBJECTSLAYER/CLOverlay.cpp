/*
 * Draws screen-space effects in pixel coordinates with vertices that are already transformed, so
 * no camera takes part. updateGVision adds the load up over the frame time into two stored levels,
 * then turns them into a full-screen rectangle, with rings on top during a partial blackout. It
 * switches to the full-screen viewport once through useFullScreen, so its calls to drawRectangle
 * pass false for that step. makeMonochrome shares none of this state: it locks the render target
 * and rewrites the pixels on the CPU.
 */
#include "Projects/Objects/OBJECTSLAYER/CLOverlay.h"

#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/video/surf.h"

namespace d3d = plat::d3d;
namespace surf = plat::surf;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Overlay";
constexpr double kPi = 3.14159265358979323846;

// Gives one 5-bit grey from the channel sum, which is at most 93. White gives 30 (30.969 - 0.5,
// rounded), or 1 when inverted; black inverted gives 31. With six green bits the lowest one is
// dropped, so all three channels weigh the same.
int grey555(int v, bool invert, bool six) {
    const int r = (v >> (six ? 11 : 10)) & 31, g = (v >> (six ? 6 : 5)) & 31, b = v & 31;
    const int s = r + g + b;
    // Rounded to the nearest even on a tie, as the processor's own conversion rounds: black
    // (s = 0, -0.5) stays 0, where rounding ties away from zero gave -1 and an almost white pixel.
    return invert ? 31 - int(s * 0.333) : std::max(0, int(std::nearbyint(s * 0.333 - 0.5)));
}

}  // namespace

// Prepares what stays the same for each ring: 24 directions 15 degrees apart, clockwise from
// straight up, and the index list. drawRing then fills in only positions and alphas.
CLOverlay::CLOverlay() {
    for (int i = 0; i < 24; ++i) {
        _dir[i][0] = float(std::sin(i * kPi / 12.0));
        _dir[i][1] = float(std::cos(i * kPi / 12.0));
    }
    // Specular alpha 255 means no fog, so the overlay keeps its own colour.
    for (d3d::TLVertex& v : _ring) v = d3d::TLVertex{0, 0, 0.5f, 0.0002f, 0, 0xFF000000u, 0, 0};
    int n = 0;
    _ringIndices[n++] = 0, _ringIndices[n++] = 1;
    // Even vertices lie on the outer edge and odd ones on the inner. The strip runs 0, 1, 1, 0, 3,
    // 2 and so on to 47, 46, and the closing 1, 0 joins the last segment to the first: 2 + 48 + 2
    // = 52 indices. The repeated indices at the start make triangles without area.
    for (int i = 0; i < 24; ++i) _ringIndices[n++] = uint16_t(2 * i + 1), _ringIndices[n++] = uint16_t(2 * i);
    _ringIndices[n++] = 1, _ringIndices[n++] = 0;
}

// Hands back the viewport in use before the switch, which the caller must set again after drawing.
// It is null when there was none or no device.
bool CLOverlay::useFullScreen(d3d::Viewport*& saved) {
    d3d::Device* dev = CLDevice::device();
    saved = dev ? dev->currentViewport() : nullptr;
    const int32_t r = dev ? dev->setCurrentViewport(CLDevice::viewport2()) : surf::DDERR_NOTINITIALIZED;
    if (r == surf::D3D_OK) return true;
    logDirect3DError(r, kSource, __LINE__);
    return false;
}

bool CLOverlay::drawRectangle(const int* rect, int red, int green, int blue, int alpha, bool useFullViewport) {
    d3d::Device* dev = CLDevice::device();
    if (!dev) return false;
    d3d::Viewport* saved = nullptr;
    if (useFullViewport && !useFullScreen(saved)) return false;
    const int full[4] = {0, 0, CLDevice::surfaceWidth, CLDevice::surfaceHeight};
    const int* r = rect ? rect : full;
    // Each channel keeps only its low 8 bits, so an alpha of 256 would turn fully transparent;
    // updateGVision therefore limits its alphas to 255 first.
    const uint32_t colour = uint32_t(alpha & 0xFF) << 24 | uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 |
                            uint32_t(blue & 0xFF);
    const float p[4][2] = {{float(r[0]), float(r[1])}, {float(r[2]), float(r[1])}, {float(r[2]), float(r[3])},
                           {float(r[0]), float(r[3])}};
    for (int i = 0; i < 4; ++i) _rect[i] = d3d::TLVertex{p[i][0], p[i][1], 0.5f, 0.005f, colour, 0xFF000000u, 0, 0};
    // Depth is neither tested nor written, so the rectangle covers the picture whatever was drawn
    // before. Without a texture the vertex colour alone shows.
    CLDevice::setZStates(false, false);
    CLTextureCache::setCurrentTexture(nullptr);
    const int32_t result = dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _rect, 4, 0);
    if (result != surf::D3D_OK) logDirect3DError(result, kSource, __LINE__);
    // Runs after a failed draw too, so the caller's viewport comes back either way.
    if (useFullViewport && saved) dev->setCurrentViewport(saved);
    return result == surf::D3D_OK;
}

bool CLOverlay::drawRing(float cx, float cy, float outer, float inner, int outerAlpha, int innerAlpha) {
    d3d::Device* dev = CLDevice::device();
    if (!dev) return false;
    // The colour bits stay 0, so a ring is black and only its opacity fades from the outer edge to
    // the inner one.
    const uint32_t a = uint32_t(std::clamp(outerAlpha, 0, 255)) << 24, b = uint32_t(std::clamp(innerAlpha, 0, 255)) << 24;
    for (int i = 0; i < 24; ++i) {
        d3d::TLVertex &o = _ring[2 * i], &n = _ring[2 * i + 1];
        o.sx = cx + outer * _dir[i][0], o.sy = cy - outer * _dir[i][1], o.diffuse = a;
        n.sx = cx + inner * _dir[i][0], n.sy = cy - inner * _dir[i][1], n.diffuse = b;
    }
    CLTextureCache::setCurrentTexture(nullptr);
    CLDevice::setZStates(false, false);
    const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_TLVERTEX, _ring, 48,
                                                _ringIndices, 52, 0);
    if (r == surf::D3D_OK) return true;
    logDirect3DError(r, kSource, __LINE__);
    return false;
}

bool CLOverlay::updateGVision(float g, bool draw) {
    // The reset value, and a load that is not a finite number, clear both levels; a NaN would
    // otherwise stay in the sums for good.
    if (g == -9999.0f || !std::isfinite(g)) {
        _blackout = _redout = 0;
        return false;
    }
    const float t = CLDevice::frameSeconds;
    // The level gains 0.4 per g each second and loses 2.5, so it rises only above 6.25 g. At 9 g
    // it gains 1.1 a second and takes about 13.6 s to reach 15, where darkening begins.
    _blackout = std::min(_blackout + t * g * 0.4f, 24.0f);
    // Runs from 0 down to -3 and recovers by 0.25 a second, so it deepens only below -1.25 g.
    _redout = std::clamp(_redout + t * g * 0.2f, -3.0f, 0.0f);
    _blackout = std::max(_blackout - t * 2.5f, 0.0f);
    if (_redout < 0.0f) _redout = std::min(_redout + t * 0.25f, 0.0f);
    // Maps a level of 15 to 0 and 23 to 1.
    const float F = (_blackout - 15.0f) * 0.125f;
    const float R = _redout < 0.0f ? (_redout + 1.0f) * 0.5f : 0.0f;
    // The levels have already moved on by now, so frames without drawing still count towards the
    // effect.
    if (!draw) return false;
    d3d::Device* dev = CLDevice::device();
    if (!dev) return false;
    d3d::Viewport* saved = dev->currentViewport();
    bool drew = false, ok = true;
    if (F < 0.01f) {
        if (R > 0.01f) return false;
        // The veil starts once the level falls below about -1: at -2, R is -0.5 and alpha 127; at
        // -3 it is 255.
        const int alpha = std::min(int(R * -255.0f), 255);
        if (alpha < 1) return false;
        if (!useFullScreen(saved)) return false;
        ok = drawRectangle(nullptr, 127, 0, 0, alpha, false);
        drew = true;
    } else {
        if (!useFullScreen(saved)) return false;
        drew = true;
        if (F > 0.95f) {
            ok = drawRectangle(nullptr, 0, 0, 0, 255, false);
        } else {
            const int I = std::min(int(F * 275.0f), 275), J = I / 7;
            ok = drawRectangle(nullptr, 0, 0, 0, std::min(I, 255), false);
            const float w = float(CLDevice::surfaceWidth);
            float inner = (1.0f - (F - 0.5f) * 2.0f) * w, outer = w;
            const float cx = float(CLDevice::surfaceWidth / 2), cy = float(CLDevice::surfaceHeight / 2);
            // The first ring reaches in from one screen width to (2 - 2F) widths, half a width at
            // F = 0.75. The later ones are 20 scaled pixels thick, and the loop ends early when
            // the next inner radius would be negative.
            for (int k = 0; k < 7 && ok && inner >= 0.0f; ++k) {
                ok = drawRing(cx, cy, outer, inner, std::min(I - k * J, 255), std::min(I - (k + 1) * J, 255));
                outer = inner;
                inner -= 20.0f * CLDevice::screenScale;
            }
        }
    }
    if (saved) dev->setCurrentViewport(saved);
    return drew && ok;
}

bool CLOverlay::makeMonochrome(const int* rect, bool invert) {
    std::shared_ptr<surf::Surface> s = CLDevice::renderTarget();
    if (!s || !rect) return false;
    surf::LockInfo li;
    int32_t r = s->lock(li, surf::DDLOCK_WAIT);
    if (r != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    const surf::PixelFormat& f = s->desc().format;
    // Clipping to the surface keeps the loops inside the locked memory; a rectangle wholly outside
    // leaves them nothing to do.
    const int left = std::max(rect[0], 0), top = std::max(rect[1], 0);
    const int right = std::min(rect[2], s->width()), bottom = std::min(rect[3], s->height());
    for (int y = top; y < bottom; ++y) {
        // Rows are found through the pitch, as a row in memory may be longer than its visible
        // pixels.
        uint8_t* row = li.pixels + size_t(y) * size_t(li.pitch);
        for (int x = left; x < right; ++x) {
            if (f.bits == 16) {
                auto* p = reinterpret_cast<uint16_t*>(row) + x;
                // This mask marks the 5-6-5 layout. Its green field starts at bit 5, so
                // multiplying by 64 puts the 5-bit grey in the upper five of the six green bits.
                const bool six = f.gMask == 0x7E0;
                const int o = grey555(*p, invert, six);
                *p = uint16_t(six ? o * 2048 + o * 64 + o : o * 1024 + o * 32 + o);
            } else if (f.bits == 32) {
                // Deeper buffers take the same mean of their channels, at 8 bits.
                auto* p = reinterpret_cast<uint32_t*>(row) + x;
                const uint32_t v = *p;
                const int s3 = int((v >> 16) & 0xFF) + int((v >> 8) & 0xFF) + int(v & 0xFF);
                const int o = invert ? 255 - int(s3 * 0.333) : int(std::lround(s3 * 0.333 - 0.5));
                *p = (v & 0xFF000000u) | uint32_t(o) << 16 | uint32_t(o) << 8 | uint32_t(o);
            }
        }
    }
    r = s->unlock();
    if (r != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    return true;
}
