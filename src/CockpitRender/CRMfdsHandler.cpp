/*
 * Draws MFD pages into the textures that the cockpit's screens show. addTarget gives a target its
 * drawing surface: the one of its renderer texture, or an off-screen back surface shared by
 * targets of the same size. refresh redraws whole pages, one target at a time in turn or all at
 * once, while refreshDisplayTextures binds pages to targets by display number and redraws
 * backgrounds when a page changes. Because back surfaces are shared, drawTarget copies the picture
 * to the target's texture before another target draws. begin has to come before refresh.
 */
#include "CockpitRender/CRMfdsHandler.h"

#include "CockpitRender/CRMfdPage.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/log.h"
#include "platform/video/gfx2d.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;

namespace {
constexpr const char* kSource = "CRMfdsHandler";
}

void CRMfdsHandler::begin() {
    if (_loaded) reset();
    _targets.reserve(kMaxTargets);
    _loaded = true;
}

void CRMfdsHandler::reset() {
    _targets.clear();
    for (BackSurface& b : _backs) {
        CRUtils::registry().releaseTextureInterface(b.texture);
        CRUtils::releaseSurface(b.surface);
    }
    _backs.clear();
    _rotation = 0;
    _lastRefreshed = -1;
    _loaded = false;
    _fullLogged = false;
    _seenPages = {-1, -1, -1};
    _seenRadarMode = -1;
}

int CRMfdsHandler::addTarget(std::shared_ptr<d3d::Texture> texture, const surf::SurfaceDesc* desc,
                             std::shared_ptr<surf::Surface> surface, TextureCacheEntry* rendererTexture, int pageId,
                             CRMfdPage* page) {
    if (_targets.size() >= size_t(kMaxTargets)) {
        if (!_fullLogged) plat::log::warning("MFD handler: more than %d MFD targets; the further ones stay blank", kMaxTargets);
        _fullLogged = true;
        return -1;
    }
    surf::SurfaceDesc d;
    if (desc) d = *desc;
    else if (surface) d = surface->desc();
    // A model's texture drawn in place (the 3D cockpit's screens) has the size of its surface.
    else if (surf::Surface* s = CRUtils::rendererTextureSurface(rendererTexture)) d = s->desc();
    Target t;
    t.texture = std::move(texture);
    t.surface = std::move(surface);
    t.rendererTexture = rendererTexture;
    t.width = uint16_t(d.width), t.height = uint16_t(d.height);
    t.page = page;
    t.pageId = pageId;
    if (!rendererTexture) {
        // There is at most one back surface of a size, since a new one is made only when this
        // search finds none.
        for (size_t i = 0; i < _backs.size(); ++i)
            if (_backs[i].width == t.width && _backs[i].height == t.height) t.backSurface = int(i);
        if (t.backSurface < 0) {
            if (_backs.size() >= size_t(kMaxBackSurfaces) || !CRUtils::directDraw) return -1;
            surf::SurfaceDesc bd = d;
            bd.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
            bd.formatGiven = d.formatGiven || d.format.bits != 0;
            BackSurface b;
            if (!CRUtils::checkResult(CRUtils::directDraw->createSurface(bd, b.surface), kSource, __LINE__)) return -1;
            CRUtils::registry().registerSurface(b.surface);
            // A failed query here doesn't reject the target, while a failed createSurface above
            // does.
            if (CRUtils::checkResult(d3d::queryTexture(b.surface, b.texture), kSource, __LINE__))
                if (auto* e = CRUtils::registry().findEntryBySurface(b.surface.get())) e->texture = b.texture;
            b.width = t.width, b.height = t.height;
            _backs.push_back(std::move(b));
            t.backSurface = int(_backs.size()) - 1;
        }
    }
    _targets.push_back(std::move(t));
    return int(_targets.size()) - 1;
}

surf::Surface* CRMfdsHandler::drawingSurface(const Target& t) const {
    if (t.rendererTexture) return CRUtils::rendererTextureSurface(t.rendererTexture);
    if (t.backSurface >= 0) return _backs[size_t(t.backSurface)].surface.get();
    return nullptr;
}

plat::gfx2d::SurfaceDC* CRMfdsHandler::takeDC(Target& t, surf::Surface& s) {
    std::unique_ptr<plat::gfx2d::SurfaceDC>& kept =
        t.rendererTexture || t.backSurface < 0 ? t.dc : _backs[size_t(t.backSurface)].dc;
    // A kept DC is reused while it belongs to the same surface; otherwise a new one replaces it.
    // The DC of a back surface is stored with that surface, so the targets that share the surface
    // share the DC too. The caller has to release it after drawing.
    if (kept && kept->target() == &s) return kept->acquire() ? kept.get() : nullptr;
    kept = plat::gfx2d::getSurfaceDC(s);
    return kept.get();
}

void CRMfdsHandler::drawTarget(Target& t) {
    ++t.redraws;
    if (!t.page) return;
    t.page->layout(0, 0, t.width, t.height);
    t.page->fitMfdFont();
    surf::Surface* s = drawingSurface(t);
    if (!s) return;
    CRMfdItem::bindMfdFont(s);
    t.page->drawBackground(s, false, 0);
    if (!t.page->hasDCLayer()) {
    } else if (plat::gfx2d::SurfaceDC* dc = takeDC(t, *s)) {
        t.page->drawDC(dc);
        // The DC has to be given back before drawSurface and the copy, since a DirectDraw surface
        // can't be blitted or locked while its DC is held.
        dc->release();
    }
    if (!t.liveSurfaceLayer) t.page->drawSurface(s);
    if (t.rendererTexture) {
        if (theCLTgenAPI) theCLTgenAPI->reloadTexture(t.rendererTexture);
        else CLTextureCache::reloadTexture(t.rendererTexture);
    } else if (t.texture) {
        CRUtils::checkResult(t.texture->load(*s), kSource, __LINE__);
    }
}

bool CRMfdsHandler::refresh(bool all) {
    if (!_loaded) return false;
    // The cycle has one step more than there are targets, which also avoids a modulo by zero when
    // there are none: three targets give 1, 2, 3, 0, and at 3 no target is redrawn unless all is
    // set.
    _rotation = (_rotation + 1) % (int(_targets.size()) + 1);
    _lastRefreshed = -1;
    for (size_t i = 0; i < _targets.size(); ++i)
        if (int(i) == _rotation || all) {
            drawTarget(_targets[i]);
            _lastRefreshed = int(i);
        }
    return true;
}

bool CRMfdsHandler::refreshDisplayTextures(const CRMfdPageSet& pages, const int pageNumbers[kDisplays], int radarMode,
                                           bool force) {
    bool any = false;
    for (Target& t : _targets) {
        if (t.pageId < 0 || t.pageId >= kDisplays) continue;
        const int p = pageNumbers[t.pageId];
        // The radar mode counts only while the display shows the radar page; a target without a
        // page is tried again at each call.
        const bool again = force || !t.page || p != _seenPages[size_t(t.pageId)] ||
                           (p == CRMfdPageSet::kRadar && radarMode != _seenRadarMode);
        if (!again) continue;
        t.page = pages.pageFor(p);
        ++t.redraws;
        any = true;
        surf::Surface* s = drawingSurface(t);
        if (!t.page || !s) continue;
        t.page->layout(0, 0, 128, 128);
        t.page->drawBackground(s, true, t.pageId);
    }
    // The pages are noted after the loop because several targets can have the same pageId; noted
    // inside it, the first target would hide the change from the rest.
    for (int d = 0; d < kDisplays; ++d) _seenPages[size_t(d)] = pageNumbers[d];
    _seenRadarMode = radarMode;
    return any;
}
