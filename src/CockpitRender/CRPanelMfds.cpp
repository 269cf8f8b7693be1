/*
 * Shows the pages of the cockpit's displays on the 2D panel and hands their click areas to the
 * mouse. load gives each active display an offscreen surface and a target in the handler, and a
 * slot remembers that target. The handler holds the page of each target; layout notices when it
 * has changed, swaps the click areas and places them on the screen. The draw methods fetch the
 * page again and lay it out in the slot's rectangle before drawing it.
 */
#include "CockpitRender/CRPanelMfds.h"

#include <algorithm>

#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRMfdPage.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "SimUnit/GameEvent.h"
#include "platform/log.h"

namespace {
constexpr int kMenuEvent = GameEvent::CockpitCommand96;

// The menu button under a display switches that display to the menu page.
void postMenu(int, intptr_t pageId, int32_t) {
    plat::log::info("cockpit click: event %d", kMenuEvent);
    CRUtils::postCockpitEvent(kMenuEvent, CRMfdPageSet::kMenu, pageId);
}
}  // namespace

bool CRPanelMfds::load(const CockpitPanelConfig& c) {
    unload();
    if (!_handler) return false;
    const float sx = float(CRUtils::screenWidth) / float(std::max(1, int(c.panel.width)));
    const float sy = float(CRUtils::screenHeight) / float(std::max(1, int(c.panel.height)));
    // Left, right, middle: the page ids the cockpit's display numbers name.
    for (int i = 0; i < kSlots; ++i) {
        const CockpitPanelConfig::Mfd& m = c.mfds[size_t(i)];
        if (m.active != 1) continue;
        auto surface = CRUtils::createOffscreenSurface(128, 128, 0x3F0000u, true);
        // A display that fails here or at addTarget is left out and the others still load, so load
        // can return true with no slots at all.
        if (!surface) continue;
        // Without a renderer the display still takes its pages; it just shows nothing.
        TextureCacheEntry* texture = CRUtils::createRendererTexture(surface, 0, "Mfd");
        const int target = _handler->addTarget(nullptr, nullptr, surface, texture, i, nullptr);
        if (target < 0) continue;
        _handler->setLiveSurfaceLayer(target, true);
        Slot& s = _slots[size_t(_slotCount++)];
        s = Slot{};
        // pageId is the display's number in the settings, not the slot's index: with the left
        // display inactive, slot 0 holds pageId 1.
        s.target = target, s.pageId = i, s.texture = texture;
        s.rect = CRRect{int(float(m.rect.left) * sx), int(float(m.rect.top) * sy), int(float(m.rect.right) * sx),
                        int(float(m.rect.bottom) * sy)};
    }
    _loaded = true;
    return true;
}

void CRPanelMfds::unload() {
    // Goes first, because it needs the areaCount of each slot, which the loop below resets.
    unregisterAreas();
    for (Slot& s : _slots) s = Slot{};
    _slotCount = 0;
    _loaded = false;
}

// Checks the target against the handler's present count, so a slot whose target is out of range
// has no page.
CRMfdPage* CRPanelMfds::pageOf(const Slot& s) const {
    return _handler && s.target >= 0 && s.target < _handler->targetCount() ? _handler->page(s.target) : nullptr;
}

// Areas are given on a 132 by 132 grid that spans the display. In a slot of 264 by 264 pixels the
// factor is 2, so the menu button's top of 137 lands at 274, 10 pixels below the display.
CRRect CRPanelMfds::placeArea(const ClickArea& a, const CRRect& r) {
    const float fx = float(r.width()) / 132.0f, fy = float(r.height()) / 132.0f;
    return CRRect{r.left + int(float(a.left) * fx), r.top + int(float(a.top) * fy), r.left + int(float(a.right) * fx),
                  r.top + int(float(a.bottom) * fy)};
}

void CRPanelMfds::swapAreas(Slot& s, const CRMfdPage* page) {
    // The old areas must leave the mouse while areaCount still counts them and before live is
    // overwritten.
    if (_registered && _mouse)
        for (int i = 0; i < s.areaCount; ++i) _mouse->removeArea(&s.live[size_t(i)]);
    s.areaCount = 0;
    if (page) {
        for (const ClickArea& a : page->areas()) {
            // Holds one place back for the menu button added below.
            if (s.areaCount >= kMaxAreas - 1) break;
            s.templates[size_t(s.areaCount++)] = a;
        }
        ClickArea menu;
        const CRRect b{19, 137, 29, 147};
        menu.left = b.left, menu.top = b.top, menu.right = b.right, menu.bottom = b.bottom;
        menu.cursorKind = 2;
        menu.callback = &postMenu;
        menu.userData = s.pageId;
        s.templates[size_t(s.areaCount++)] = menu;
    }
    for (int i = 0; i < s.areaCount; ++i) {
        ClickArea& l = s.live[size_t(i)];
        l = s.templates[size_t(i)];
        // The upper 16 bits take the page id and the lower 16 the area's own value: page id 2 and
        // value 5 give 0x20005. The mask keeps the sign bits of a negative value out of the page
        // id.
        l.value = int32_t(uint32_t(s.pageId) << 16 | (uint32_t(l.value) & 0xFFFFu));
        if (_registered && _mouse) _mouse->addArea(&l);
    }
    s.shownPage = page;
}

bool CRPanelMfds::layout(int x, int y, int, int) {
    if (!_loaded) return false;
    _offsetX = x, _offsetY = y;
    for (int i = 0; i < _slotCount; ++i) {
        Slot& s = _slots[size_t(i)];
        CRMfdPage* page = pageOf(s);
        // Swapped-in areas still have grid coordinates; the loop below gives them their screen
        // position within the same call.
        if (page != s.shownPage) swapAreas(s, page);
        if (!page) continue;
        const CRRect r = slotRect(i);
        for (int k = 0; k < s.areaCount; ++k) {
            const CRRect a = placeArea(s.templates[size_t(k)], r);
            ClickArea& l = s.live[size_t(k)];
            l.left = a.left, l.top = a.top, l.right = a.right, l.bottom = a.bottom;
        }
        if (_mouse) page->setMousePosition(_mouse->x() - r.left, _mouse->y() - r.top);
    }
    return true;
}

bool CRPanelMfds::drawSurface(plat::surf::Surface* surface) {
    if (!_loaded) return false;
    CRMfdItem::bindMfdFont(surface);
    for (int i = 0; i < _slotCount; ++i)
        if (CRMfdPage* page = pageOf(_slots[size_t(i)])) {
            const CRRect r = slotRect(i);
            page->layout(r.left, r.top, r.width(), r.height());
            page->fitMfdFont();
            page->drawSurface(surface);
        }
    return true;
}

bool CRPanelMfds::draw3D(plat::d3d::Device* device) {
    if (!_loaded) return false;
    for (int i = 0; i < _slotCount; ++i) {
        const Slot& s = _slots[size_t(i)];
        CRMfdPage* page = pageOf(s);
        if (!page) continue;
        const CRRect r = slotRect(i);
        page->layout(r.left, r.top, r.width(), r.height());
        page->draw3D(device);
        // Comes after the page's own 3D drawing, so the display's texture lies over it.
        CRUtils::drawTexturedQuad(s.texture, 0, 0, 1, 1, r, 0xFFFFFFFFu);
    }
    return true;
}

bool CRPanelMfds::drawDC(plat::gfx2d::DC* dc) {
    if (!_loaded || !dc) return false;
    const plat::ui::Rect screen{0, 0, CRUtils::screenWidth, CRUtils::screenHeight};
    for (int i = 0; i < _slotCount; ++i)
        if (CRMfdPage* page = pageOf(_slots[size_t(i)])) {
            // Set anew for each page, so that a clip left by one page cannot cut the next.
            dc->selectClipRect(&screen);
            const CRRect r = slotRect(i);
            page->layout(r.left, r.top, r.width(), r.height());
            page->drawDC(dc);
        }
    dc->selectClipRect(nullptr);
    return true;
}

CRRect CRPanelMfds::slotRect(int index) const {
    if (index < 0 || index >= _slotCount) return CRRect{};
    const CRRect& r = _slots[size_t(index)].rect;
    return CRRect{r.left - _offsetX, r.top + _offsetY, r.right - _offsetX, r.bottom + _offsetY};
}

// rect is left untouched when no slot has this page id, so the result must be checked before using
// it.
bool CRPanelMfds::findRectByPageId(int pageId, CRRect& rect) const {
    for (int i = 0; i < _slotCount; ++i)
        if (_slots[size_t(i)].pageId == pageId) {
            rect = slotRect(i);
            return true;
        }
    return false;
}

int CRPanelMfds::slotTarget(int index) const {
    return _loaded && index >= 0 && index < _slotCount ? _slots[size_t(index)].target : -1;
}

void CRPanelMfds::registerAreas() {
    if (_registered || !_mouse) return;
    // From here on swapAreas adds and removes areas on the mouse itself whenever a page changes.
    _registered = true;
    for (int i = 0; i < _slotCount; ++i)
        for (int k = 0; k < _slots[size_t(i)].areaCount; ++k) _mouse->addArea(&_slots[size_t(i)].live[size_t(k)]);
}

void CRPanelMfds::unregisterAreas() {
    if (!_registered || !_mouse) return;
    for (int i = 0; i < _slotCount; ++i)
        for (int k = 0; k < _slots[size_t(i)].areaCount; ++k) _mouse->removeArea(&_slots[size_t(i)].live[size_t(k)]);
    _registered = false;
}
