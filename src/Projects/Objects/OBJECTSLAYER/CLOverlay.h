#pragma once
// Screen-space drawing over the finished picture: translucent rectangles (panels behind text,
// fades), the G-load vision effect (a darkening tunnel under positive load, a red veil under
// negative load, each building up and decaying over time) and grey, optionally inverted,
// pictures of the back buffer.
#include <cstdint>

#include "platform/video/d3d.h"

class CLOverlay {
public:
    CLOverlay();
    // rect: left, top, right, bottom, or null for the whole screen. False after a device failure.
    bool drawRectangle(const int* rect, int red, int green, int blue, int alpha, bool useFullViewport);
    // Once per frame; g = −9999 resets. True when something was drawn.
    bool updateGVision(float gLoad, bool draw);
    // rect: left, top, right, bottom of the back buffer. False after a surface failure.
    bool makeMonochrome(const int* rect, bool invert);
    float blackout() const { return _blackout; }
    float redout() const { return _redout; }
    // The vertices of the last rectangle and ring drawn.
    const plat::d3d::TLVertex* rectangle() const { return _rect; }
    const plat::d3d::TLVertex* ring() const { return _ring; }

private:
    bool useFullScreen(plat::d3d::Viewport*& saved);
    bool drawRing(float cx, float cy, float outer, float inner, int outerAlpha, int innerAlpha);

    float _dir[24][2] = {};
    float _blackout = 0, _redout = 0;
    plat::d3d::TLVertex _ring[48] = {};
    uint16_t _ringIndices[52] = {};
    plat::d3d::TLVertex _rect[4] = {};
};
