#pragma once
// A picture behind a fixed window: a screen-space quad whose texture coordinates turn and
// slide, so the picture (an attitude ball, a pitch ladder) moves while the quad stays put.
#include <cstdint>
#include <string>

#include "CockpitRender/CRUtils.h"

struct TextureCacheEntry;

class CR2DBackRotate {
public:
    ~CR2DBackRotate() { unload(); }
    bool load(const std::string& path);
    void unload();
    // Texture coordinates of the corners (left, top), (right, top), (right, bottom),
    // (left, bottom) of a rectangle given relative to the quad's centre, in screen px.
    static void textureCorners(float centreU, float centreV, float scaleX, float scaleY, float angle, float textureWidth,
                               float textureHeight, const CRRectF& corners, float out[8]);
    bool draw(const CRRect& screen, float halfWidth, float halfHeight, float centreU, float centreV, float scaleX,
              float scaleY, float angle, uint32_t argb);
    bool loaded() const { return _loaded; }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    bool _loaded = false;
    bool _ownsTexture = false;
    uint16_t _width = 0, _height = 0;
    TextureCacheEntry* _texture = nullptr;
};
