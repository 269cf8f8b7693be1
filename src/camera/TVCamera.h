#pragma once
// The TV camera's view controller: the zoom of the camera that the zoom keys step in a cockpit view.
class TVCamera {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;

    void zoomIn() { if (_zoom < kMaxZoom) ++_zoom; }
    void zoomOut() { if (_zoom > kMinZoom) --_zoom; }
    int zoomLevel() const { return _zoom; }

private:
    int _zoom = kMinZoom;
};
