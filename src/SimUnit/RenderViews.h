#pragma once
// The views of the in-flight picture as the floors below the render bridge reach them: the
// viewport records and their zoom, the extra views, the cockpit's window on the main view, the
// ticker and the fade-in. The render bridge implements it; SimGlobals holds the one its library
// registers.
#include <cstdint>
#include <string>

// One view of the frame: the main 3D view (record 0), the sensor view (1), extra views (2..7).
struct ViewportRecord {
    unsigned char active = 0;
    unsigned char rendered = 0;
    int id = -1;
    int scene = -1;
    int layout = -1;
    float fov = 50.0f;
    int rect[4] = {0, 0, 0, 0};
    float eye[6] = {0, 0, 0, 0, 0, 0};  // x, y, z, then the three angles in degrees
    std::string labels[4];  // 31 characters each at most
    int kind = 0;           // the reference corner an extra view was opened at
};

class RenderViews {
public:
    virtual ~RenderViews() = default;

    // Records 0..7.
    virtual ViewportRecord& viewport(int index) = 0;
    // The viewport's field of view: 50 degrees divided by the zoom factor; false (nothing
    // changed) outside 0..7 or for a factor not above 0.
    virtual bool setViewportZoom(int index, float factor) = 0;
    // The cockpit's viewports option, handed to the scene of every view but the sensor view.
    virtual bool setViewportsOption(uint8_t option) = 0;
    // Screen columns per degree of the main view.
    virtual float getScaledViewWidth() const = 0;
    // The head-up display's centre point: the centre of the main view; zeros and false while
    // the main view has no rectangle.
    virtual bool getCockpitExtent(int16_t& x, int16_t& y) const = 0;
    // The cockpit window: a box around the main view's centre; zeros and false while it has no
    // rectangle.
    virtual bool getCockpitWindow(int& left, int& top, int& right, int& bottom) const = 0;
    // Opens an extra view of the camera slot at the reference corner of the kind (1 top right,
    // 2 bottom centre, anything else top left); its handle, -1 when all are open.
    virtual int addViewport(int viewId, const int* kind) = 0;
    virtual bool removeViewport(int handle) = 0;
    virtual bool setViewportLabel(int handle, int index, const char* text) = 0;
    // The head offsets of the active 3D cockpit; false (and zero offsets) while none exists.
    virtual bool get3DCockpitView(float offset[3]) const = 0;
    // A message to the ticker: a text in a colour (0x00BBGGRR), blinking or not, stopping the
    // ticker for that many milliseconds at the middle (0: no stop).
    virtual bool showTickerMessage(const char* text, uint32_t colour, bool blink, uint32_t pauseMs) = 0;
    // The next frames fade in from black (a mission has loaded, or the player came back).
    virtual void startFadeIn() = 0;
    // A mission finished loading: ready, nothing pending, the queue of frame items empty.
    virtual void resetFrameState() = 0;
    // The window the views are drawn in; null until the 3D device starts on one.
    virtual void* viewWindow() const { return nullptr; }
};

// The render bridge's library registers how to make the views SimGlobals holds.
void registerRenderViewsMaker(RenderViews* (*make)());
