#pragma once
// The in-flight display's bridge to the 3D device: start-up, display modes, viewports,
// overlays and screenshots. Owned by SimGlobals.
class RenderBridge {
public:
    RenderBridge();
    ~RenderBridge();
    RenderBridge(const RenderBridge&) = delete;
    RenderBridge& operator=(const RenderBridge&) = delete;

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
    unsigned char _fadingIn = 0;
    int _fadeCounter = 0;
    unsigned char _ready = 0;
    unsigned char _pending = 0;
    int _pendingItems = 0;
};
