/*
 * Keeps a textured quad as offsets from its turning point and, for each draw, turns, scales and
 * places its corners at a screen pivot.
 */
#include "CockpitRender/CR2DRotate.h"

#include <cmath>

namespace d3d = plat::d3d;

void CR2DRotate::setup(TextureCacheEntry* texture, const float corners[8], const float uv[8]) {
    _texture = texture;
    for (int i = 0; i < 8; ++i) _corners[i] = corners[i], _uv[i] = uv[i];
    _setUp = true;
}

// With y running down the screen, a positive angle turns anticlockwise: at a quarter turn and
// scale 1 the offset (10, 0) lands 10 px above the pivot.
void CR2DRotate::cornerAt(int i, float px, float py, float angle, float scale, float& x, float& y) const {
    const float dx = _corners[2 * i], dy = _corners[2 * i + 1];
    const float s = std::sin(angle), c = std::cos(angle);
    x = px + (dy * s + dx * c) * scale;
    y = py + (dy * c - dx * s) * scale;
}

bool CR2DRotate::drawRotatedQuad(d3d::Device* device, float px, float py, float angle, float scale, uint32_t argb) const {
    if (!_setUp) return false;
    // Without a device nothing is drawn, yet the result is true; false is left for a missing setup
    // or a failed draw.
    if (!device) return true;
    d3d::TLVertex v[4];
    for (int i = 0; i < 4; ++i) {
        float x = 0, y = 0;
        cornerAt(i, px, py, angle, scale, x, y);
        v[i] = d3d::TLVertex{x, y, 0.5f, 0.01f, argb, 0xFF000000u, _uv[2 * i], _uv[2 * i + 1]};
    }
    CRUtils::setCurrentTexture(_texture);
    return CRUtils::checkResult(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0),
                                "CR2DRotate", __LINE__);
}
