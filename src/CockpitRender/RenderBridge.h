#pragma once
// The in-flight display's bridge to the 3D device: start-up, render and GDI modes, the eight
// viewport records, the frame of each main-loop pass, presenting and screenshots. Owned by
// SimGlobals.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/MessageTicker.h"
#include "SimUnit/RenderViews.h"
#include "platform/video/gfx2d.h"
#include "kernel/Pose.h"

namespace plat::gfx2d {
class DC;
}

class CEntity;
class CockpitRender;
class CockpitDisplayData;
class IntervalTimer;
class MessageLines;
class EntityVisualSettings;
class GraphicObject;
struct ViewSet;

// What the frame asks of the cockpit renderer, which draws the cockpit over the main view and
// hands out the rectangles of the main and sensor views. The bridge runs without one: the main
// view then takes the whole screen, no sensor view is drawn and every query answers neutral.
class CockpitRenderHook {
public:
    virtual ~CockpitRenderHook() = default;
    // The rectangle of record 0 or 1 this frame; false: the record is not drawn.
    virtual bool getViewportRect(int record, int rect[4]) = 0;
    virtual void updateState(const CockpitDisplayData& data) = 0;
    virtual void setMessageLines(MessageLines& lines) = 0;
    virtual void setFullRedraw() = 0;
    virtual void draw(int timeMs, int cursorX, int cursorY) = 0;
    // The active head-up display's colour (0x00BBGGRR); false without one.
    virtual bool hudColour(uint32_t& colour) const = 0;
    virtual bool updateCursor(bool overlayOpen) = 0;
    // The help id of the element under the mouse; "" when none.
    virtual std::string helpId() const { return std::string(); }
    virtual void mouseDown(int, int, int) {}
    virtual void mouseUp(int, int, int) {}
    virtual void mouseDoubleClick(int, int, int) {}
    // The 3D cockpit appended to the main view's lists, round an eye at that height; false
    // when none is drawn this frame.
    virtual bool add3DCockpit(float eyeHeight, ViewSet& view) {
        (void)eyeHeight, (void)view;
        return false;
    }
    // The loaded 3D cockpit's pivot offset (first, third, second component); zeros and false
    // without one.
    virtual bool get3DCockpitView(float offset[3]) const {
        offset[0] = offset[1] = offset[2] = 0.0f;
        return false;
    }
    virtual bool load(int cockpitIndex, int highResolution, int timeMs, int width, int height) {
        (void)cockpitIndex, (void)highResolution, (void)timeMs, (void)width, (void)height;
        return false;
    }
};


class RenderBridge : public RenderViews {
public:
    static constexpr int kViewportCount = 8;
    static constexpr float kTickerSpeed = 13.0f;

    RenderBridge();
    ~RenderBridge() override;
    RenderBridge(const RenderBridge&) = delete;
    RenderBridge& operator=(const RenderBridge&) = delete;

    // Starts the 3D device on the window in GDI mode, creates the eight scenes and the ticker.
    bool init(void* window, int width, int height);
    bool isInitialized() const { return _initialized; }
    void* viewWindow() const override { return _hwnd; }
    // Render mode (true) or GDI mode; always true.
    bool activate(bool render);
    bool renderMode() const { return _renderMode; }
    bool switchScreenMode(int width, int height, int bpp);
    bool isDevice3DFX() const;
    void setScreenSize(int width, int height);
    int screenWidth() const { return _screenWidth; }
    int screenHeight() const { return _screenHeight; }
    // A lost back buffer restored, the cockpit reloaded and the ticker font fitted again.
    bool reactivateDevice();
    // One frame of the in-flight picture; true.
    bool renderFrame(bool forceCockpitRedraw);
    // Tells the cockpit renderer whether a window overlay is open and lets it draw the cursor.
    bool updateCursor(bool overlayOpen);
    // Builds the view's lists from the objects in its camera's cone and renders its scene.
    bool renderViewport(ViewportRecord& record);
    // Places a view's scene camera at its slot's eye (and the record's eye words); the eye.
    Pose placeViewCamera(ViewportRecord& record);
    // The visibility scan: list A of the view emptied, then every simulation object whose
    // (shifted) centre lies in the cone from the origin along the unit direction, or whose
    // radius exceeds 10 km, added through addEntityToView.
    static void scanVisibleObjects(const Vec3& origin, float minDistance2, float maxDistance2, float cosLimit,
                                   const Vec3& direction, ViewSet& view);
    // The entity's entries at the view's time (root; near: articulated parts and lights; middle:
    // parts at rest and lights; stores for both), unless it is the player seen from his
    // cockpit, too far for its visual settings, or without a graphic.
    static void addEntityToView(ViewSet& view, CEntity* entity);
    // The entity's near parts (articulated sub-parts and lights) and carried stores at the
    // time, under list A's entry (its key; the entity's own key outside the list).
    static void addEntityParts(ViewSet& view, CEntity* entity, double time, int modelEntry);
    // The camera's lists: every entry of the entity to hide gets visible 0; the entity to show
    // is added unless list A already holds it.
    static void applyCameraEntity(ViewSet& view, CEntity* hide, CEntity* show);
    // The graphic of the level-of-detail mode: mode 1 the intact model, modes 2 to 4 the damaged,
    // destroyed and fourth models; null (nothing drawn) otherwise.
    static GraphicObject* chooseLodGraphic(const EntityVisualSettings& settings, float distance);
    // Mode 1 over a list of main models: the only one, else the first whose own far distance
    // reaches the distance; null for an empty list or when none reaches it.
    static GraphicObject* chooseMainModel(GraphicObject* const* models, int count, float distance);
    // A flip (null window or forced); else the back buffer's window area copied onto the window.
    bool present(void* window, bool forceFlip);
    // The terrain's top-view map centred on (x, y), the rectangle's width covering that many
    // metres, drawn on the back buffer and copied to the same place of the context. True.
    bool renderMapView(plat::gfx2d::DC& dc, float x, float y, const int rect[4], float metres);
    // The map of the last renderMapView: world to map and back.
    bool renderMapQuery(float x, float y, short& mapX, short& mapY) const;
    void mapToWorld(int mapX, int mapY, float& x, float& y) const;
    void getTerrainExtent(float& width, float& height) const;
    bool getTerrainFile2(char out[260]) const;
    // The back buffer's (0, 0)-(right, bottom) copied to the rectangle's corner of the context.
    void copyBackBufferToDC(plat::gfx2d::DC& dc, const int rect[4]);
    // The picture on the screen as "VEXAScreen%03d.bmp" in the program's folder, at the first
    // free number; false below 100 MB of free disk space or when nothing could be written.
    bool saveScreenshot();
    const std::string& lastScreenshot() const { return _lastScreenshot; }
    // The cockpit renderer is released by the main window's destruction.
    void releaseCockpitRender();
    // The bridge's own cockpit renderer, made by init (null before).
    CockpitRender* ownCockpitRender() const { return _ownCockpit.get(); }
    // [Render] "CockpitDir" of the renderer settings, for the cockpit renderer.
    const std::string& cockpitDir() const { return _cockpitDir; }
    // The cockpit renderer the frame draws (the bridge does not own it); null: none.
    void setCockpitRender(CockpitRenderHook* cockpit) { _cockpitRender = cockpit; }
    CockpitRenderHook* cockpitRender() const { return _cockpitRender; }

    ViewportRecord& viewport(int index) override { return _viewports[index]; }
    // The viewport's field of view: 50 degrees divided by the zoom factor; false (nothing
    // changed) outside 0..7 or for a factor not above 0.
    bool setViewportZoom(int index, float factor) override;
    bool setViewportsOption(uint8_t option) override;
    int getSensorScene() const { return _viewports[1].scene; }
    // Screen columns per degree of the main view.
    float getScaledViewWidth() const override;
    // The head-up display's centre point: the centre of the main view; zeros and false while
    // the main view has no rectangle.
    bool getCockpitExtent(int16_t& x, int16_t& y) const override;
    // The cockpit window: a box around the main view's centre, half 30/385 of its width and
    // 30/382 of its height (each half truncated); zeros and false while it has no rectangle.
    bool getCockpitWindow(int& left, int& top, int& right, int& bottom) const override;
    // Opens an extra view of the camera slot at the reference corner of the kind (1 top right,
    // 2 bottom centre, anything else top left); its handle, -1 when all are open.
    int addViewport(int viewId, const int* kind) override;
    bool removeViewport(int handle) override;
    bool setViewportLabel(int handle, int index, const char* text) override;
    bool getSensorViewCenter(int& x, int& y) const;
    bool getSensorViewBox(int& left, int& top, int& right, int& bottom) const;
    // The head offsets of the active 3D cockpit; false (and zero offsets) while no 3D cockpit exists.
    bool get3DCockpitView(float offset[3]) const override {
        if (_cockpitRender) return _cockpitRender->get3DCockpitView(offset);
        offset[0] = offset[1] = offset[2] = 0.0f;
        return false;
    }
    std::string getHelpId() const { return _cockpitRender ? _cockpitRender->helpId() : std::string(); }
    void mouseDown(int flags, int x, int y) {
        if (_cockpitRender) _cockpitRender->mouseDown(flags, x, y);
    }
    void mouseUp(int flags, int x, int y) {
        if (_cockpitRender) _cockpitRender->mouseUp(flags, x, y);
    }
    void mouseDoubleClick(int flags, int x, int y) {
        if (_cockpitRender) _cockpitRender->mouseDoubleClick(flags, x, y);
    }

    // A message to the ticker: a text in a colour (0x00BBGGRR), blinking or not, stopping the
    // ticker for that many milliseconds at the middle (0: no stop).
    bool showTickerMessage(const char* text, uint32_t colour, bool blink, uint32_t pauseMs) override;
    // The latest 16 texts handed to the ticker.
    struct TextLine {
        std::string text;
        uint32_t colour = 0;
    };
    const std::vector<TextLine>& textLines() const { return _textLines; }
    void clearTextLines() { _textLines.clear(); }
    MessageTicker& ticker() { return *_ticker; }
    int frameTimeMs() const { return _frameTimeMs; }
    int framesRendered() const { return _frames; }

    // The next frames fade in from black (a mission has loaded, or the player came back).
    void startFadeIn() override;
    // A mission finished loading: ready, nothing pending, the queue of frame items empty.
    void resetFrameState() override {
        _ready = 1;
        _pending = 0;
        _pendingItems = 0;
    }
    bool ready() const { return _ready != 0; }
    bool fadingIn() const { return _fadingIn; }
    int fadeLevel() const { return _fadeLevel; }
    // The font of the extra viewports' labels at a screen height.
    static std::shared_ptr<plat::gfx2d::Font> viewportLabelFont(int screenHeight);

private:
    void updateCockpitState();
    void drawCockpit(bool forceRedraw);
    void drawViewportFrames();
    void drawVisionEffect();
    void placeExtraViewport(ViewportRecord& r) const;

    void* _hwnd = nullptr;
    CockpitRenderHook* _cockpitRender = nullptr;
    std::unique_ptr<CockpitRender> _ownCockpit;
    int _screenWidth = 0, _screenHeight = 0;
    int _frameTimeMs = 0;
    ViewportRecord _viewports[kViewportCount];
    std::unique_ptr<MessageTicker> _ticker;
    // The ticker's band of the back buffer, kept from frame to frame.
    std::unique_ptr<plat::gfx2d::SurfaceDC> _tickerDC;
    // Binds the primary to a window for a windowed present.
    std::shared_ptr<plat::surf::Clipper> _presentClipper;
    bool _fadingIn = false;
    int _fadeLevel = 255;
    std::unique_ptr<IntervalTimer> _lineTimer;
    bool _initialized = false;
    bool _renderMode = false;
    int _frames = 0;
    std::string _lastScreenshot;
    std::string _cockpitDir;
    std::vector<TextLine> _textLines;
    unsigned char _ready = 0;
    unsigned char _pending = 0;
    int _pendingItems = 0;
};
