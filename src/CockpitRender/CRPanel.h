#pragma once
// The 2D cockpit's instrument panel laid over the 3D view: the picture cut into 32 x 32 blocks,
// the blocks that show anything packed 64 to a 256 x 256 texture page and drawn as screen
// quads. It scrolls with the view, tells how far down the 3D scene must be rendered (its top
// line at the screen's side edges) and repaints its lower part only when it moved or when an
// instrument asks for a rectangle.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/CRPanelPart.h"
#include "CockpitRender/CRUtils.h"

class CockpitPanelConfig;

class CRPanel {
public:
    static constexpr int kMaxPages = 256;
    static constexpr int kPoolSize = 1024;

    CRPanel();
    ~CRPanel();
    CRPanel(const CRPanel&) = delete;
    CRPanel& operator=(const CRPanel&) = delete;

    bool loadFromSettings(const CockpitPanelConfig& config);
    bool load(const std::string& file, float azimuthDeg, float elevationDeg, float scaleX, float scaleY, int alignment,
              int offsetX, int offsetY, bool clampBottom, int maskFixLeft, int maskFixRight);
    void unload();
    // View angles in radians; the integer position.
    CRPoint scrollTo(float shakeX, float shakeY, float azimuth, float elevation, bool force);
    CRPoint place(float dx, float dy, bool force);
    bool draw(plat::d3d::Device* device, bool nightVision, uint32_t timeOfDayMs);
    void queueRedrawRect(const CRRectF& rect);
    bool restoreRect(plat::surf::Surface* target, const CRRect& rect, CRPoint origin);

    bool loaded() const { return _loaded; }
    bool moved() const { return _moved; }
    bool redrawAgain() const { return _redrawAgain; }
    int panelTopOnScreen() const { return _topOnScreen; }
    int panelTopInPicture() const { return _topInPicture; }
    CRPoint position() const { return CRPoint{_intX, _intY}; }
    float scrollX() const { return _scrollX; }
    float scrollY() const { return _scrollY; }
    CRPoint restPosition() const { return CRPoint{_restX, _restY}; }
    int pictureWidth() const { return _width; }
    int pictureHeight() const { return _height; }
    int pageCount() const { return int(_pages.size()); }
    const CRPanelPart& page(int i) const { return *_pages[size_t(i)]; }
    const std::vector<int>& columns() const { return _columns; }
    size_t redrawCount() const { return _redraw.size(); }
    // Quads emitted by the last draw and its clip bottom (tests and the benchmark).
    int lastQuadCount() const { return _lastQuads; }
    float lastClipBottom() const { return _lastClipBottom; }

private:
    bool transparentAt(const uint8_t* row, int x) const;
    void buildColumns(const plat::surf::LockInfo& li, int fixLeft, int fixRight);
    bool buildPages(plat::surf::Surface& picture, const plat::surf::LockInfo& li);
    void drawPage(const CRPanelPart& part, const CRRectF& clip, uint32_t tint);

    bool _loaded = false, _moved = false, _redrawAgain = false;
    int _topOnScreen = 0, _topInPicture = 0;
    int _intX = 0, _intY = 0;
    float _scrollX = 0, _scrollY = 0;
    int _restX = 0, _restY = 0;
    float _azimuthSpan = 0, _elevationSpan = 0;
    float _shakeScaleX = 20, _shakeScaleY = 20;
    uint16_t _width = 0, _height = 0;
    float _scaleX = 1, _scaleY = 1;
    std::vector<std::unique_ptr<CRPanelPart>> _pages;
    std::vector<CRRectF> _redraw;
    std::vector<int> _columns;
    bool _clampBottom = true;
    // The picture's pixel rule, kept while it is scanned.
    int _bytes = 2;
    uint32_t _key = 0, _alphaMask = 0;
    bool _palettised = false;
    int _lastQuads = 0;
    float _lastClipBottom = 0;
};
