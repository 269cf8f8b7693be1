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
    bool fadingIn() const { return _fadingIn != 0; }
    int fadeCounter() const { return _fadeCounter; }

private:
    unsigned char _fadingIn = 0;
    int _fadeCounter = 0;
};
