/*
 * Wraps surface and font operations so that a null surface or a failed call comes back as a result
 * code or an empty pointer. The copy cuts its rectangles to both surfaces before it blits, and the
 * scaled font is made in two steps, by measuring a trial font and then asking for a share of the
 * measured height.
 */
#include "app/SurfaceHelpers.h"

#include <algorithm>

namespace g2 = plat::gfx2d;
namespace surf = plat::surf;

int surfaceGetDC(surf::Surface* surface, std::unique_ptr<g2::SurfaceDC>& dc) {
    if (!surface) return 0;
    dc = g2::getSurfaceDC(*surface);
    return dc ? 1 : 0;
}

int surfaceReleaseDC(surf::Surface* surface, std::unique_ptr<g2::SurfaceDC>& dc) {
    // The context is given up even when its release fails, so dc is empty afterwards and a second
    // call returns 0.
    if (!surface || !dc) return 0;
    const bool ok = dc->release();
    dc.reset();
    return ok ? 1 : 0;
}

std::shared_ptr<surf::Surface> createOffscreenSurface(surf::DirectDraw* dd, int width, int height) {
    if (!dd) return nullptr;
    surf::SurfaceDesc d;
    d.width = width, d.height = height;
    d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
    std::shared_ptr<surf::Surface> s;
    if (dd->createSurface(d, s) != 0) return nullptr;
    return s;
}

int32_t clearSurface(surf::Surface* surface, uint32_t fill) {
    if (!surface) return surf::DDERR_INVALIDPARAMS;
    const plat::ui::Rect r{0, 0, surface->width(), surface->height()};
    return surface->blt(&r, nullptr, nullptr, surf::DDBLT_COLORFILL | surf::DDBLT_WAIT, fill);
}

int blitSurfaceRect(surf::Surface* dst, int x, int y, int width, int height, surf::Surface* src, int sx, int sy) {
    if (!dst || !src) return 0;
    plat::ui::Rect s{sx, sy, sx + width, sy + height};
    plat::ui::Rect d{x, y, x + width, y + height};
    // Only right and bottom edges are cut; x, y, sx and sy are taken as given. With a source 100
    // wide, sx 80, width 50 and x 10, s.right becomes 100 and d.right 30. A destination 25 wide
    // then cuts d.right to 25.
    s.right = std::min(s.right, src->width());
    s.bottom = std::min(s.bottom, src->height());
    d.right = s.right + x - sx;
    d.bottom = s.bottom + y - sy;
    d.right = std::min(d.right, dst->width());
    d.bottom = std::min(d.bottom, dst->height());
    if (d.right <= d.left || d.bottom <= d.top) return 0;
    // The source takes the size of the cut destination, so the blit never stretches: in the
    // example both are 15 wide and s.right is 95.
    s.right = s.left + d.width();
    s.bottom = s.top + d.height();
    return dst->blt(&d, src, &s, surf::DDBLT_WAIT) == 0 ? 1 : 0;
}

// For 50 percent of a measured 120 this gives 60.5, cut to 60 and returned as -60.
int scaledFontHeight(int percent, int measuredHeight) { return -int(measuredHeight * 0.01 * percent + 0.5); }

g2::FontPtr createScaledFont(int percent, int weight, bool italic, const std::string& face) {
    auto probe = g2::Font::create(-100, weight, italic, face);
    // The 1 by 1 context serves only to measure text; nothing is drawn on it.
    auto dc = g2::createMemoryDC(1, 1);
    dc->selectFont(probe);
    const int measured = dc->textExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cy;
    return g2::Font::create(scaledFontHeight(percent, measured), weight, italic, face);
}
