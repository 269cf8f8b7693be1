#pragma once
// The cockpit's drawing sheet for everything drawn in 2D over the 3D picture: the
// device-context pass draws into a screen-sized bitmap, the surface pass blits onto its
// surface, and the sheet is shown as keyed screen quads, one per band of 32 rows that holds
// drawing. Only rows that hold drawing, now or in the last frame, are cleared and converted,
// and a band's texture is handed to the device again only when its rows changed, so an idle
// sheet costs little and a HUD uploads only the bands it covers.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

class CRCanvas {
public:
    CRCanvas() = default;
    ~CRCanvas() = default;
    CRCanvas(const CRCanvas&) = delete;
    CRCanvas& operator=(const CRCanvas&) = delete;

    // A sheet of the screen's size; false without a display to make its surface on.
    bool create(int width, int height);
    void release();
    bool ready() const { return _surface != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }

    // The context of this frame, emptied and with its drawing state reset.
    plat::gfx2d::DC* begin();
    // The bitmap's drawing moved onto the texture surface (key black where nothing was drawn).
    plat::surf::Surface* toSurface();
    // Rows the surface pass blits into, so that the next frame empties them.
    void touchRows(int top, int bottom);
    // The sheet drawn over the screen on the device (between overlay begin and end).
    void draw(plat::d3d::Device* device);

    plat::gfx2d::Bitmap* bitmap() const { return _bitmap.get(); }
    plat::surf::Surface* surface() const { return _surface.get(); }
    // Rows that held drawing at the last conversion (tests and the benchmark).
    int usedRows() const { return _usedRows; }
    // Bands handed to the device at the last draw.
    int uploads() const { return _uploads; }

private:
    int _width = 0, _height = 0;
    std::shared_ptr<plat::gfx2d::Bitmap> _bitmap;
    std::unique_ptr<plat::gfx2d::DC> _dc;
    std::shared_ptr<plat::surf::Surface> _surface;
    struct Band {
        int top = 0, rows = 0;
        std::shared_ptr<plat::surf::Surface> surface;
        std::shared_ptr<plat::d3d::Texture> texture;
        bool shown = false;
        // Per kChunkColumns columns of the band, whether any of its pixels is drawn (not key
        // black): the quads of a band cover only those.
        std::vector<uint8_t> chunks;
    };
    static constexpr int kBandRows = 32;
    static constexpr int kChunkColumns = 32;
    std::vector<Band> _bands;
    int _uploads = 0;
    std::vector<uint8_t> _rowUsed;  // the surface row holds drawing
    // Per row, the pixels [lo, hi) outside which a row is known to be empty: the bitmap's
    // drawing at the last conversion, the sheet's (the whole row where the surface pass blits),
    // and the band surface's as last copied.
    struct Span {
        int lo = 0, hi = 0;
    };
    std::vector<Span> _drawnSpan, _sheetSpan, _shownSpan;
    int _usedRows = 0;
    bool _drawnThisFrame = false;
};
