#pragma once
// What every MFD page shares: its rectangle in the 132-unit design frame (385 for the pod
// pages), the mouse position over it, its clickable areas and blink time, and the MFD
// resources all pages draw with (the bitmap font, a green pen, a small GDI font, the range
// digits picture), made at cockpit load and released at unload.
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/CRUtils.h"
#include "CockpitRender/ClickArea.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

class CRText;
class CockpitPanelConfig;

class CRMfdItem {
public:
    static constexpr int kDesignFrame = 132;
    static constexpr int kPodDesignFrame = 385;

    CRMfdItem() = default;
    virtual ~CRMfdItem() = default;

    // Copies of the page's clickable areas.
    const std::vector<ClickArea>& areas() const { return _areas; }
    bool isLarge() const { return _width > 2 * kDesignFrame || _height > 2 * kDesignFrame; }
    void setMousePosition(int x, int y) { _mouseX = x, _mouseY = y; }
    CRRect getRect() const { return CRRect{_x, _y, _x + _width, _y + _height}; }
    float scaleX() const { return _scaleX; }
    float scaleY() const { return _scaleY; }
    // The shared font's size for this page's area.
    void fitMfdFont() const;
    static int fontSizeFor(int width, int height);

    static bool loadSharedResources(const CockpitPanelConfig& config);
    static void releaseSharedResources();
    static CRText* font();
    static const plat::gfx2d::Pen& greenPen();
    static plat::gfx2d::FontPtr gdiFont();
    static plat::surf::Surface* rangeDigits();
    static void bindMfdFont(plat::surf::Surface* surface);
    static int mfdBitmapText(plat::surf::Surface* surface, int x, int y, const char* text, int length);
    static void mfdGdiText(plat::gfx2d::DC* dc, int x, int y, const char* text, int length);

protected:
    // A design point of the page on its surface.
    int px(float a) const { return _x + int(a * _scaleX); }
    int py(float b) const { return _y + int(b * _scaleY); }

    int _x = 0, _y = 0, _width = 0, _height = 0;
    float _scaleX = 1, _scaleY = 1;
    int _mouseX = 0, _mouseY = 0;
    std::vector<ClickArea> _areas;
    int _blinkTime = 0;
    uint8_t _blinkPhase = 1;
    bool _enabled = true;
};
