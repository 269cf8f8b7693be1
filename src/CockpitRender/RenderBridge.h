#pragma once
// The in-flight display's bridge to the 3D device: start-up, render and GDI modes, the eight
// viewport records, the frame of each main-loop pass, presenting and screenshots. Owned by
// SimGlobals.
#include <string>
#include <vector>

#include "kernel/Pose.h"

class CEntity;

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

// One entry of a view's display list.
struct DisplayEntry {
    int kind = 0;
    const void* handle = nullptr;
    int userValue = 0;
    float x = 0, y = 0, z = 0;
    float angles[3] = {0, 0, 0};
    int ownerKey = -1;
    int parentKey = -1;
    short isRoot = 0;
    short visible = 1;
};

class RenderBridge {
public:
    static constexpr int kViewportCount = 8;
    static constexpr int kMaxListEntries = 300;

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
    bool renderViewport(ViewportRecord& record);
    // A flip (null window or forced); false without a device.
    bool present(void* window, bool forceFlip);
    // The picture on the screen as "VEXAScreen%03d.bmp" in the program's folder, at the first
    // free number; false below 100 MB of free disk space or when nothing could be written.
    bool saveScreenshot();
    const std::string& lastScreenshot() const { return _lastScreenshot; }
    // The cockpit renderer is released by the main window's destruction.
    void releaseCockpitRender() {}

    ViewportRecord& viewport(int index) { return _viewports[index]; }
    // The display list A (root entries) of the last rendered viewport.
    const std::vector<DisplayEntry>& listA() const { return _listA; }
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
    void addEntity(CEntity* entity, const Pose& eye, double time);

    void* _window = nullptr;
    bool _initialized = false;
    bool _renderMode = false;
    int _screenWidth = 0, _screenHeight = 0;
    int _frameTimeMs = 0;
    int _frames = 0;
    ViewportRecord _viewports[kViewportCount];
    std::vector<DisplayEntry> _listA;
    std::string _lastScreenshot;
    unsigned char _fadingIn = 0;
    int _fadeCounter = 0;
    int _fadeLevel = 255;
    unsigned char _ready = 0;
    unsigned char _pending = 0;
    int _pendingItems = 0;
};
