/*
 * Loads a bitmap into a renderer texture and draws it in a fixed screen rectangle, turning and
 * sliding the texture coordinates instead of the quad. A draw needs a successful load first; it
 * gets its coordinates from the corner calculation and hands them to the device as a four-vertex
 * fan.
 */
#include "CockpitRender/CR2DBackRotate.h"

#include <cmath>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "platform/fs.h"
#include "platform/video/d3d.h"

namespace d3d = plat::d3d;

bool CR2DBackRotate::load(const std::string& path) {
    if (_loaded) unload();
    if (!plat::fs::isRegularFile(path)) return false;
    int w = 0, h = 0;
    auto surface = CRUtils::loadBitmapSurface(path, w, h, 0xFFFF00u, true);
    if (!surface) return false;
    // Until this succeeds the surface belongs to this method, which must release it on failure.
    _texture = CRUtils::createRendererTexture(surface, 0, path);
    if (!_texture) {
        CRUtils::releaseSurface(surface);
        return false;
    }
    _width = uint16_t(w), _height = uint16_t(h);
    _loaded = _ownsTexture = true;
    return true;
}

void CR2DBackRotate::unload() {
    _loaded = false;
    // Released only when owned; the flags and pointer are then reset, so the destructor may call
    // this again after an explicit unload.
    if (_ownsTexture && _texture) CRUtils::registry().releaseRendererTexture(_texture);
    _texture = nullptr;
    _ownsTexture = false;
}

// Each corner is turned by the angle, divided by the scale, moved to the centre texel and
// normalised by the texture size. At angle 0, centre 128, scale 2 and width 256, a corner at X =
// -64 gets u = (128 - 32) / 256 = 0.375.
void CR2DBackRotate::textureCorners(float cu, float cv, float sx, float sy, float a, float tw, float th,
                                    const CRRectF& r, float out[8]) {
    const float c = std::cos(a), s = std::sin(a);
    const float xs[4] = {r.left, r.right, r.right, r.left}, ys[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int i = 0; i < 4; ++i) {
        const float X = xs[i], Y = ys[i];
        out[i * 2] = (cu + (c * X - s * Y) / sx) / tw;
        out[i * 2 + 1] = (cv + (c * Y + s * X) / sy) / th;
    }
}

bool CR2DBackRotate::draw(const CRRect& r, float hw, float hh, float cu, float cv, float sx, float sy, float angle,
                          uint32_t argb) {
    if (!_loaded || !CRUtils::device) return false;
    float uv[8];
    // The rectangle is shifted by the half sizes so that the picture turns about that point of the
    // window, not its top left corner.
    textureCorners(cu, cv, sx, sy, angle, _width, _height,
                   CRRectF{-hw, -hh, float(r.width()) - hw, float(r.height()) - hh}, uv);
    const float xs[4] = {float(r.left), float(r.right), float(r.right), float(r.left)};
    const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
    d3d::TLVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = d3d::TLVertex{xs[i], ys[i], 0.5f, 0.01f, argb, 0xFF000000u, uv[i * 2], uv[i * 2 + 1]};
    CRUtils::setCurrentTexture(_texture);
    return CRUtils::checkResult(
        CRUtils::device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0), "CR2DRotate", __LINE__);
}
