#pragma once
// What every MFD page shares: its rectangle in the 132-unit design frame (385 for the pod
// pages), the mouse position over it, its clickable areas and blink time, and the MFD
// resources all pages draw with (the bitmap font, a green pen, a small GDI font, the range
// digits picture), made at cockpit load and released at unload.
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/AttitudeSnapshot.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/ClickArea.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

class CRText;
class CockpitDisplayData;
class CockpitPanelConfig;

class CRMfdItem {
public:
    static constexpr int kDesignFrame = 132;
    static constexpr int kPodDesignFrame = 385;

    // What every page draws from in one frame, set by the cockpit renderer before the pages draw.
    struct Context {
        const CockpitDisplayData* data = nullptr;
        AttitudeSnapshot attitude;
        bool fullScreenPage = false;
        bool buttonDown = false, doubleClick = false;
        // Where this frame's sensor picture is drawn on the screen (viewport 1), when it is.
        bool sensorViewShown = false;
        CRRect sensorView;
    };
    static Context& context();
    // The frame's display data; an empty record when none is set.
    static const CockpitDisplayData& data();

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
    // The scope of the radar warning page and the panel: a circle, twelve ticks every 30 degrees
    // from 3 units inside it inward, and a centre cross of 5 units each way.
    static void drawReticle(plat::gfx2d::DC* dc, int cx, int cy, int radius, int tick);
    // Fills the rectangle with a colour (0x00BBGGRR) in the surface's format.
    static void fillRect(plat::surf::Surface* s, const CRRect& r, uint32_t color);

protected:
    // A design point of the page on its surface.
    int px(float a) const { return _x + int(a * _scaleX); }
    int py(float b) const { return _y + int(b * _scaleY); }
    // Bitmap-font text at a design point: left-aligned starts there, right-aligned ends there.
    void textLeft(plat::surf::Surface* s, float a, float b, const char* text) const;
    void textRight(plat::surf::Surface* s, float a, float b, const char* text) const;
    // Design-unit line and rectangle outline, through the page's scales.
    void line(plat::gfx2d::DC* dc, float a0, float b0, float a1, float b1) const;
    bool mouseInside() const { return _mouseX > 0 && _mouseX < _width && _mouseY > 0 && _mouseY < _height; }
    // The page frame's corner brackets and side ticks (both sides, or the left only).
    void drawFrameTicks(plat::gfx2d::DC* dc, bool bothSides) const;
    // "%03d" above 159, else "%02d", 33 units below the page origin.
    void drawRangeNumber(plat::surf::Surface* s, int value) const;
    // The attitude symbol: two half-bars rotated by the roll about the page centre and moved by
    // the pitch; a pitch held at its limit blinks with a 600 ms period.
    void drawHorizon(plat::gfx2d::DC* dc, int outer, int hook, int inner, int pitchLimit, float pitchScale);
    // The vertical range scale right of the scope over the radar range, with a caret at the
    // value (m); and the closure ("%3dK") beside that caret when positive.
    void drawRangeScale(plat::gfx2d::DC* dc, float value, int offset) const;
    void drawRangeTexts(plat::surf::Surface* s, float value, float closure) const;
    // A button on bezel rectangle n with the page's click callback.
    void addBezelButton(int n, ClickArea::Callback callback, intptr_t userData, int32_t value);

    int _x = 0, _y = 0, _width = 0, _height = 0;
    float _scaleX = 1, _scaleY = 1;
    int _mouseX = 0, _mouseY = 0;
    std::vector<ClickArea> _areas;
    int _blinkTime = 0;
    uint8_t _blinkPhase = 1;
    bool _enabled = true;
};
