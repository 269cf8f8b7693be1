#pragma once
// A textured quad turned about a pivot on the screen: the needles of the panel's gauges.
#include <cstdint>

#include "CockpitRender/CRUtils.h"

struct TextureCacheEntry;

class CR2DRotate {
public:
    // The quad's corners as offsets from its turning point, with their texture coordinates, in
    // the order top left, top right, bottom right, bottom left.
    void setup(TextureCacheEntry* texture, const float corners[8], const float uv[8]);
    bool isSetUp() const { return _setUp; }
    // The corners turned by the angle about the pivot and scaled; false when not set up.
    bool drawRotatedQuad(plat::d3d::Device* device, float pivotX, float pivotY, float angle, float scale,
                         uint32_t argb) const;
    // Where corner i lands for the pivot, angle and scale (the same rule the draw uses).
    void cornerAt(int i, float pivotX, float pivotY, float angle, float scale, float& x, float& y) const;

private:
    bool _setUp = false;
    TextureCacheEntry* _texture = nullptr;
    float _corners[8] = {}, _uv[8] = {};
};
