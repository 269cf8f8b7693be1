#pragma once
// The in-flight display's bridge to the 3D device: start-up, render and GDI modes, the eight
// viewport records, the frame of each main-loop pass, presenting and screenshots. Owned by
// SimGlobals.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/Pose.h"

class CEntity;
class EntityVisualSettings;
class GraphicObject;
struct ViewSet;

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
    std::string labels[4];
};

class RenderBridge {
public:
    static constexpr int kViewportCount = 8;

    RenderBridge();
    ~RenderBridge();
    RenderBridge(const RenderBridge&) = delete;
    RenderBridge& operator=(const RenderBridge&) = delete;

    // Starts the 3D device on the window in GDI mode and creates the eight scenes.
    bool init(void* window, int width, int height);
    bool isInitialized() const { return _initialized; }
    // Render mode (true) or GDI mode; always true.
    bool activate(bool render);
    bool renderMode() const { return _renderMode; }
    bool switchScreenMode(int width, int height, int bpp);
    bool isDevice3DFX() const;
    void setScreenSize(int width, int height);
    // One frame of the in-flight picture; true.
    bool renderFrame(bool forceCockpitRedraw);
    // Builds the view's lists from the objects in its camera's cone and renders its scene.
    bool renderViewport(ViewportRecord& record);
    // The visibility scan: list A of the view emptied, then every simulation object whose
    // (shifted) centre lies in the cone from the origin along the unit direction, or whose
    // radius exceeds 10 km, added through addEntityToView.
    static void scanVisibleObjects(const Vec3& origin, float minDistance2, float maxDistance2, float cosLimit,
                                   const Vec3& direction, ViewSet& view);
    // The entity's root entry at the view's time, unless it is the player seen from his cockpit,
    // too far for its visual settings, or without a graphic.
    static void addEntityToView(ViewSet& view, CEntity* entity);
    // The graphic of the level-of-detail mode: mode 1 the intact model, modes 2 to 4 the damaged,
    // destroyed and fourth models; null (nothing drawn) otherwise.
    static GraphicObject* chooseLodGraphic(const EntityVisualSettings& settings, float distance);
    // A flip (null window or forced); false without a device.
    bool present(void* window, bool forceFlip);
    // The picture on the screen as "VEXAScreen%03d.bmp" in the program's folder, at the first
    // free number; false below 100 MB of free disk space or when nothing could be written.
    bool saveScreenshot();
    const std::string& lastScreenshot() const { return _lastScreenshot; }
    // The cockpit renderer is released by the main window's destruction.
    void releaseCockpitRender() {}

    ViewportRecord& viewport(int index) { return _viewports[index]; }
    // The viewport's field of view: 50 degrees divided by the zoom factor (factors up to 0 are
    // ignored).
    void setViewportZoom(int index, float factor) {
        if (index >= 0 && index < kViewportCount && factor > 0.0f) _viewports[index].fov = 50.0f / factor;
    }
    // The head offsets of the active 3D cockpit; false (and zero offsets) while no 3D cockpit exists.
    bool get3DCockpitView(float offset[3]) const {
        offset[0] = offset[1] = offset[2] = 0.0f;
        return false;
    }
    // The in-flight text line: a text in a colour (0x00BBGGRR); the latest 16 are kept. 1.
    struct TextLine {
        std::string text;
        uint32_t colour = 0;
    };
    int showTextLine(const char* text, uint32_t colour, int, int);
    const std::vector<TextLine>& textLines() const { return _textLines; }
    int frameTimeMs() const { return _frameTimeMs; }
    int framesRendered() const { return _frames; }

    // The fade-in after the player's loss: fade flag set, fade counter cleared.
    void startFadeIn() {
        _fadingIn = 1;
        _fadeCounter = 0;
    }
    // A mission finished loading: ready, nothing pending, the queue of frame items empty.
    void resetFrameState() {
        _ready = 1;
        _pending = 0;
        _pendingItems = 0;
    }
    bool ready() const { return _ready != 0; }
    bool fadingIn() const { return _fadingIn != 0; }
    int fadeCounter() const { return _fadeCounter; }

private:
    void* _window = nullptr;
    bool _initialized = false;
    bool _renderMode = false;
    int _screenWidth = 0, _screenHeight = 0;
    int _frameTimeMs = 0;
    int _frames = 0;
    ViewportRecord _viewports[kViewportCount];
    std::string _lastScreenshot;
    std::vector<TextLine> _textLines;
    unsigned char _fadingIn = 0;
    int _fadeCounter = 0;
    int _fadeLevel = 255;
    unsigned char _ready = 0;
    unsigned char _pending = 0;
    int _pendingItems = 0;
};
