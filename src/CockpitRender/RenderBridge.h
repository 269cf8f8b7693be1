#pragma once
// The in-flight display's bridge to the 3D device: start-up, display modes, viewports,
// overlays and screenshots. Owned by SimGlobals.
class RenderBridge {
public:
    RenderBridge();
    ~RenderBridge();
    RenderBridge(const RenderBridge&) = delete;
    RenderBridge& operator=(const RenderBridge&) = delete;
};
