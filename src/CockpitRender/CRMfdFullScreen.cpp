/*
 * Enlarges one MFD page into a screen rectangle taken from a frame panel's configuration, and
 * keeps that page's click areas registered with the mouse in screen coordinates. load() works out
 * the rectangle and the areas; draw3D() then looks the page up again on each call and lays it out
 * at the rectangle's size. drawSurface() and drawDC() rely on that layout, so draw3D() has to come
 * first. The page's still picture is kept on a 128x128 surface of its own.
 */
#include "CockpitRender/CRMfdFullScreen.h"

#include <algorithm>

#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRMfdPage.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "platform/log.h"

namespace {
void postMenu(int, intptr_t pageId, int32_t) { CRUtils::postCockpitEvent(GameEvent::CockpitCommand96, CRMfdPageSet::kMenu, pageId); }
}  // namespace

CRMfdFullScreen::CRMfdFullScreen(CRMfdsHandler* handler, CRMouse* mouse)
    : _panel(std::make_unique<CRPanel>()), _config(std::make_unique<CockpitPanelConfig>()), _handler(handler),
      _mouse(mouse) {}

CRMfdFullScreen::~CRMfdFullScreen() { unload(); }

bool CRMfdFullScreen::setFolder(const std::string& folder) {
    // An empty _folder makes load() skip the frame panel and leave the view rectangle empty.
    if (folder == "NULL") {
        _folder.clear();
        return false;
    }
    _folder = folder;
    if (_folder.empty() || _folder.back() != '\\') _folder += '\\';
    return true;
}

bool CRMfdFullScreen::load(int pageId) {
    // Has to run before the state below is replaced: the mouse still holds pointers to the areas
    // of the previous page.
    unload();
    if (pageId != kNoPage) _pageId = pageId;
    _view = CRRect{};
    if (!_folder.empty()) {
        *_config = CockpitPanelConfig();
        _config->load(_folder, kNoPage, 0);
        _panel->loadFromSettings(*_config);
        // Scales from the panel's own size to the screen. A panel 1024 wide on a 2048 screen gives
        // sx = 2, so a left edge of 100 becomes 199 after the extra pixel. The max() prevents a
        // division by zero when the configuration gives no size.
        const float sx = float(CRUtils::screenWidth) / float(std::max(1, int(_config->panel.width)));
        const float sy = float(CRUtils::screenHeight) / float(std::max(1, int(_config->panel.height)));
        const CRRect& r = _config->mfds[0].rect;
        _view = CRRect{int(float(r.left) * sx) - 1, int(float(r.top) * sy), int(float(r.right) * sx),
                       int(float(r.bottom) * sy)};
    }
    _active = true;
    _page = nullptr;
    _target = -1;
    // The page may not be found here; load() still succeeds, and draw3D() picks the page up once
    // the handler has it.
    rebuildAreas();
    return true;
}

void CRMfdFullScreen::unload() {
    // The texture goes back to the renderer with the surface it was made of.
    if (_backTexture) CRUtils::registry().releaseRendererTexture(_backTexture);
    else if (_backing) CRUtils::releaseSurface(_backing);
    _backing.reset();
    _backTexture = nullptr;
    _backFor = nullptr;
    // The backing surface above is let go in either state; the panel and the mouse areas exist
    // only while active.
    if (!_active) return;
    _panel->unload();
    if (_mouse)
        for (int i = 0; i < _areaCount; ++i) _mouse->removeArea(&_areas[size_t(i)]);
    _areaCount = 0;
    _active = false;
}

CRMfdPage* CRMfdFullScreen::findPage() {
    _target = -1;
    if (!_handler) return nullptr;
    // The first target with the wanted id wins; _target stays -1 when there is none.
    for (int i = 0; i < _handler->targetCount(); ++i)
        if (_handler->pageId(i) == _pageId) {
            _target = i;
            return _handler->page(i);
        }
    return nullptr;
}

void CRMfdFullScreen::rebuildAreas() {
    if (_mouse)
        for (int i = 0; i < _areaCount; ++i) _mouse->removeArea(&_areas[size_t(i)]);
    _areaCount = 0;
    _page = findPage();
    if (!_page) return;
    for (const ClickArea& a : _page->areas()) {
        // Leaves one slot for the menu area added below, so at most 127 areas come from the page.
        if (_areaCount >= kMaxAreas - 1) break;
        _areas[size_t(_areaCount++)] = a;
    }
    ClickArea& menu = _areas[size_t(_areaCount++)];
    menu = ClickArea{};
    menu.left = 19, menu.top = 137, menu.right = 29, menu.bottom = 147;
    menu.cursorKind = 2;
    menu.callback = &postMenu;
    menu.userData = _pageId;
    // The factor is 1/132, the design size of a page: in a view 1320 wide, a left edge of 19 lands
    // 190 pixels from the view's left.
    const float fx = float(_view.width()) * 0.007575758f, fy = float(_view.height()) * 0.007575758f;
    for (int i = 0; i < _areaCount; ++i) {
        ClickArea& a = _areas[size_t(i)];
        // Packs the page id into the high half and the area's own value into the low half: page 3
        // with value 5 gives 0x00030005. The mask keeps the sign bits of a negative value out of
        // the id.
        a.value = int32_t(uint32_t(_pageId) << 16 | (uint32_t(a.value) & 0xFFFFu));
        a.left = _view.left + int(float(a.left) * fx), a.right = _view.left + int(float(a.right) * fx);
        a.top = _view.top + int(float(a.top) * fy), a.bottom = _view.top + int(float(a.bottom) * fy);
        if (_mouse) _mouse->addArea(&a);
    }
}

bool CRMfdFullScreen::draw3D(plat::d3d::Device* device, bool night) {
    if (!_active) return false;
    CRMfdPage* now = findPage();
    // The handler can put another page object under the same id, so the pointer is compared on
    // each draw and the areas are rebuilt on a change.
    if (now != _page) rebuildAreas();
    if (_page) {
        if (!_backing) {
            // The texture is made of the surface: drawing into one draws into the other.
            _backing = CRUtils::createOffscreenSurface(128, 128, 0x3F0000u, true);
            _backTexture = _backing ? CRUtils::createRendererTexture(_backing, 0, "FullMfd") : nullptr;
            _backFor = nullptr;
        }
        // Drawn again only when the page changes: the picture does not move.
        if (_backing && _backFor != _page) {
            // Temporary layout for the small surface; the layout() call after this block must
            // follow it, or the live layers would be drawn at 128x128.
            _page->layout(0, 0, 128, 128);
            _page->drawBackground(_backing.get(), false, 0);
            if (_backTexture && theCLTgenAPI) theCLTgenAPI->reloadTexture(_backTexture);
            else if (_backTexture) CLTextureCache::reloadTexture(_backTexture);
            _backFor = _page;
            ++_backgroundDraws;
        }
        _page->layout(_view.left, _view.top, _view.width(), _view.height());
        _page->draw3D(device);
        CRUtils::drawTexturedQuad(_backTexture, 0, 0, 1, 1, _view, 0xFFFFFFFFu);
    }
    if (_panel->loaded()) _panel->draw(device, night, CRUtils::timeOfDayMs);
    return true;
}

bool CRMfdFullScreen::drawSurface(plat::surf::Surface* surface) {
    if (!_active) return false;
    if (_page) {
        CRMfdItem::bindMfdFont(surface);
        // The font size follows the page's current layout, and the font is shared, so it is fitted
        // again before the texts are drawn.
        _page->fitMfdFont();
        _page->drawSurface(surface);
    }
    return true;
}

bool CRMfdFullScreen::drawDC(plat::gfx2d::DC* dc) {
    if (!_active || !dc) return false;
    if (!_page) return true;
    const plat::ui::Rect clip{_view.left, _view.top, _view.right, _view.bottom};
    dc->selectClipRect(&clip);
    const plat::gfx2d::Pen green{0x00FF00, 2, false};
    dc->selectPen(&green);
    dc->setTextColour(0x00FF00);
    dc->setBkMode(plat::gfx2d::TRANSPARENT);
    dc->setTextAlign(plat::gfx2d::TA_LEFT | plat::gfx2d::TA_TOP);
    _page->drawDC(dc);
    // Lifts the clip so that it does not limit what is drawn on this context afterwards.
    dc->selectClipRect(nullptr);
    return true;
}
