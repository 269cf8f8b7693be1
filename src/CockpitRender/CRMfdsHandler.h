#pragma once
// The registered MFD targets (a page, the surface it draws into, the texture that shows it),
// refreshed one per frame in turn with one idle phase. Pages of one size share a system-memory
// back surface, uploaded to each page's texture right after that page drew.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

class CRMfdPage;
class CRMfdPageSet;
struct TextureCacheEntry;

class CRMfdsHandler {
public:
    static constexpr int kMaxTargets = 16;
    static constexpr int kMaxBackSurfaces = 16;
    static constexpr int kDisplays = 3;

    struct Target {
        std::shared_ptr<plat::d3d::Texture> texture;
        std::shared_ptr<plat::surf::Surface> surface;
        TextureCacheEntry* rendererTexture = nullptr;
        uint16_t width = 0, height = 0;
        int backSurface = -1;
        CRMfdPage* page = nullptr;
        int pageId = -1;
        int redraws = 0;
        // Its displayer draws the page's surface layer over the texture at screen size, so the
        // texture leaves it out: bitmap text fitted to 128 pixels and then stretched would show
        // beside the live text wherever the display is not 128 pixels wide.
        bool liveSurfaceLayer = false;
        // The context over the texture's own surface, kept from one redraw to the next.
        std::unique_ptr<plat::gfx2d::SurfaceDC> dc;
    };
    struct BackSurface {
        std::shared_ptr<plat::d3d::Texture> texture;
        std::shared_ptr<plat::surf::Surface> surface;
        uint16_t width = 0, height = 0;
        std::unique_ptr<plat::gfx2d::SurfaceDC> dc;
    };

    CRMfdsHandler() = default;
    ~CRMfdsHandler() { reset(); }

    void begin();
    void reset();
    // The new target's index; -1 (logged once) past the 16th or when no back surface can be had.
    int addTarget(std::shared_ptr<plat::d3d::Texture> texture, const plat::surf::SurfaceDesc* desc,
                  std::shared_ptr<plat::surf::Surface> surface, TextureCacheEntry* rendererTexture, int pageId,
                  CRMfdPage* page);
    // One target in turn (none every target count + 1 frames), or all; false before begin.
    bool refresh(bool all);
    // The targets whose page id is a display (0 left, 1 right, 2 middle) take the page set's page
    // for that display's page number; a changed number, a changed radar mode on the radar page,
    // or force redraws the target's texture surface. True when any was redrawn.
    bool refreshDisplayTextures(const CRMfdPageSet& pages, const int pageNumbers[kDisplays], int radarMode, bool force);

    bool loaded() const { return _loaded; }
    int targetCount() const { return int(_targets.size()); }
    int backSurfaceCount() const { return int(_backs.size()); }
    const Target& target(int i) const { return _targets[size_t(i)]; }
    TextureCacheEntry* rendererTexture(int i) const { return _targets[size_t(i)].rendererTexture; }
    CRMfdPage* page(int i) const { return _targets[size_t(i)].page; }
    int pageId(int i) const { return _targets[size_t(i)].pageId; }
    void setPage(int i, CRMfdPage* page) { _targets[size_t(i)].page = page; }
    void setLiveSurfaceLayer(int i, bool live) { _targets[size_t(i)].liveSurfaceLayer = live; }
    // The target refresh drew last, -1 for none.
    int lastRefreshed() const { return _lastRefreshed; }

private:
    void drawTarget(Target& t);
    plat::surf::Surface* drawingSurface(const Target& t) const;
    // The kept context over the target's drawing surface, taken for this redraw; null when the
    // surface cannot be locked.
    plat::gfx2d::SurfaceDC* takeDC(Target& t, plat::surf::Surface& s);

    bool _loaded = false;
    std::vector<Target> _targets;
    std::vector<BackSurface> _backs;
    int _rotation = 0;
    int _lastRefreshed = -1;
    bool _fullLogged = false;
    std::array<int, kDisplays> _seenPages{-1, -1, -1};
    int _seenRadarMode = -1;
};
