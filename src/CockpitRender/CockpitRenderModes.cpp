// The cockpit's layouts by view mode, each drawn in its fixed order of passes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CockpitRender/CockpitRender.h"
#include "CockpitRender/CRMfdPage.h"

namespace gfx2d = plat::gfx2d;

// Opens the drawing sheet with the defaults the text overlays expect. The canvas is created on
// first use if load's attempt did not leave it ready. After false the caller must skip the sheet
// altogether, endSheet included.
bool CockpitRender::beginSheet(gfx2d::DC*& dc) {
    if (!_canvas.ready() && !_canvas.create(_width, _height)) return false;
    dc = _canvas.begin();
    if (!dc) return false;
    dc->selectFont(_textFont);
    dc->selectBrush(nullptr);
    dc->setBkMode(gfx2d::TRANSPARENT);
    dc->setTextColour(_hud->currentColor());
    return true;
}

// Puts the finished sheet over the screen, so it belongs inside the overlay and after the 3D pass.
void CockpitRender::endSheet() { _canvas.draw(CRUtils::device); }

void CockpitRender::drawPanelMode() {
    const int W = _width, H = _height;
    // Converts panel units into screen pixels; the lower bound of 1 prevents a division by zero
    // when the settings give no size.
    const float sx = float(W) / float(std::max(1, int(_settings->panel.width)));
    const float sy = float(H) / float(std::max(1, int(_settings->panel.height)));
    // The centre head-up display covers 200 x 150 panel units. A 640 x 480 panel on a 1280 x 960
    // screen has a scale of 2, which gives 400 x 300 pixels at {440, 330, 840, 630}.
    const int cw = int(sx * 200.0f), ch = int(sy * 150.0f);
    const CRRect centre{W / 2 - cw / 2, H / 2 - ch / 2, W / 2 - cw / 2 + cw, H / 2 - ch / 2 + ch};
    const CockpitPanelConfig::Hud& c = _settings->hud;
    // The horizontal scroll is subtracted and the vertical one added. At scale 1, a left edge of
    // 200 with scroll 30 lands at 170, and a top of 50 with scroll 20 at 70.
    const float l = sx * float(c.left) - float(_panelScrollX), t = sy * float(c.top) + float(_panelScrollY);
    const float r = sx * float(c.right) - float(_panelScrollX), b = sy * float(c.bottom) + float(_panelScrollY);
    _hudRect = CRRect{int(l), int(t), int(r), int(b)};
    // One edge outside the screen is enough. The regular head-up display is still drawn then, and
    // the centre one is added to it.
    _hudOffScreen = l < 0 || l > float(W) || r < 0 || r > float(W) || t < 0 || t > float(H) || b < 0 || b > float(H);
    _hudCenterX = (l + r) * 0.5f, _hudCenterY = (t + b) * 0.5f;
    _hudClickArea.left = _hudRect.left, _hudClickArea.top = _hudRect.top;
    _hudClickArea.right = _hudRect.right, _hudClickArea.bottom = _hudRect.bottom;

    _hud->setData(_data), _centreHud->setData(_data);
    _hud->setFrameTime(uint32_t(_frameTimeMs)), _centreHud->setFrameTime(uint32_t(_frameTimeMs));
    _hud->prepare(nullptr, 0, 0);
    _hud->layout(int(l), int(t), int(r - l), int(b - t));
    if (_hudOffScreen) {
        _centreHud->prepare(nullptr, 0, 0);
        _centreHud->layout(centre.left, centre.top, cw, ch);
    }
    // All four take the same scroll values, so the instruments stay in their places on the moving
    // panel.
    _panelMfds->layout(_panelScrollX, _panelScrollY, W, H);
    _horizon->layout(_panelScrollX, _panelScrollY, W, H);
    _panelRwr->layout(_panelScrollX, _panelScrollY, W, H);
    _lights->layout(_panelScrollX, _panelScrollY, W, H);
    plat::d3d::Device* device = CRUtils::device;
    // The result tells whether an overlay was begun here, and only then is it ended below.
    const bool overlay = CRUtils::beginOverlay();
    // The order of these calls is the layering: the horizon and the head-up display come before
    // the panel picture, the instruments on the panel after it.
    _horizon->draw3D(device);
    _hud->draw3D(device);
    if (_hudOffScreen) _centreHud->draw3D(device);
    if (_panel->loaded() && device) {
        // The full panel is queued only after a change of mode, scene or cockpit, or on request;
        // both flags are cleared at the end of this method.
        if (_panelRedraw || _forceRedraw) _panel->queueRedrawRect(CRRectF{0, 0, float(W), float(H)});
        _panel->draw(device, _data->hud().nightLighting != 0, CRUtils::timeOfDayMs);
    }
    _panelRwr->draw3D(device);
    _lights->draw3D(device);
    _panelMfds->draw3D(device);
    gfx2d::DC* dc = nullptr;
    if (beginSheet(dc)) {
        drawFrameRate(*dc, 90, 0);
        _panelMfds->drawDC(dc);
        _hud->drawDC(dc);
        if (_hudOffScreen) {
            _centreHud->drawDC(dc);
            drawDirectionArrow(*dc);
        }
        _lights->drawDC(dc);
        // The components drawn above share this context, so the font and colour are set again for
        // the messages.
        dc->selectFont(_textFont);
        dc->setTextColour(_hud->currentColor());
        drawMessageLines(*dc);
        // From here on drawing goes to the sheet's surface and the context is no longer used. Such
        // drawing bypasses the context, so the rows it may have changed are reported through
        // touchRows. The margin of 20 turns a head-up display at rows 100 to 300 into rows 80 to
        // 320.
        if (plat::surf::Surface* sheet = _canvas.toSurface()) {
            _hud->drawSurface(sheet);
            _panelMfds->drawSurface(sheet);
            for (int i = 0; i < _panelMfds->slotCount(); ++i) {
                const CRRect r = _panelMfds->slotRect(i);
                _canvas.touchRows(r.top, r.bottom);
            }
            _canvas.touchRows(_hud->rect().top - 20, _hud->rect().bottom + 20);
            if (_hudOffScreen) {
                _centreHud->drawSurface(sheet);
                _canvas.touchRows(_centreHud->rect().top - 20, _centreHud->rect().bottom + 20);
            }
        }
        endSheet();
    }
    if (overlay) CRUtils::endOverlay();
    _panelRedraw = _forceRedraw = false;
}

// Draws only the head-up displays and the text. The model itself joins the 3D view through
// add3DCockpit, and its screens are refreshed in updateState.
void CockpitRender::drawPanelMode3D() {
    const int W = _width, H = _height;
    const float sx = float(W) / float(std::max(1, int(_settings->panel.width)));
    const float sy = float(H) / float(std::max(1, int(_settings->panel.height)));
    const int cw = int(sx * 200.0f), ch = int(sy * 150.0f);
    const CRRect centre{W / 2 - cw / 2, H / 2 - ch / 2, W / 2 - cw / 2 + cw, H / 2 - ch / 2 + ch};
    // The head-up display on the cockpit model's glass.
    _hudRect = _cockpit3D->hudRect(*_data);
    _hudCenterX = float(_hudRect.left) + float(_hudRect.right - _hudRect.left) * 0.5f;
    _hudCenterY = float(_hudRect.top) + float(_hudRect.bottom - _hudRect.top) * 0.5f;
    const bool inverted = _hudRect.right <= _hudRect.left || _hudRect.bottom <= _hudRect.top;
    const bool onScreen = !inverted && _hudRect.left >= 0 && _hudRect.top >= 0 && _hudRect.right <= W && _hudRect.bottom <= H;
    const bool meets = _hudRect.right > 0 && _hudRect.left < W && _hudRect.bottom > 0 && _hudRect.top < H;
    // A rectangle partly on the screen still counts as visible glass if it is no wider than the
    // screen. On 640 x 480, {-50, 100, 250, 400} draws both the glass and the centre display,
    // while {700, 100, 900, 300} leaves only the centre one. An inverted rectangle never draws on
    // the glass.
    const bool glass = onScreen || (meets && !inverted && _hudRect.width() <= W);
    _hudOffScreen = !onScreen;
    _hud->setData(_data), _centreHud->setData(_data);
    _hud->setFrameTime(uint32_t(_frameTimeMs)), _centreHud->setFrameTime(uint32_t(_frameTimeMs));
    if (glass) {
        _hud->prepare(nullptr, 0, 0);
        _hud->layout(_hudRect.left, _hudRect.top, _hudRect.width(), _hudRect.height());
    }
    if (_hudOffScreen) {
        _centreHud->prepare(nullptr, 0, 0);
        _centreHud->layout(centre.left, centre.top, cw, ch);
    }
    plat::d3d::Device* device = CRUtils::device;
    const bool overlay = CRUtils::beginOverlay();
    if (glass) _hud->draw3D(device);
    if (_hudOffScreen) _centreHud->draw3D(device);
    gfx2d::DC* dc = nullptr;
    if (beginSheet(dc)) {
        if (glass) _hud->drawDC(dc);
        if (_hudOffScreen) {
            _centreHud->drawDC(dc);
            drawDirectionArrow(*dc);
        }
        dc->selectFont(_textFont);
        // Takes the colour from a display that was prepared in this frame.
        dc->setTextColour(glass ? _hud->currentColor() : _centreHud->currentColor());
        drawMessageLines(*dc);
        drawFrameRate(*dc, 90, 0);
        if (plat::surf::Surface* sheet = _canvas.toSurface()) {
            if (glass) {
                _hud->drawSurface(sheet);
                _canvas.touchRows(_hud->rect().top - 20, _hud->rect().bottom + 20);
            }
            if (_hudOffScreen) {
                _centreHud->drawSurface(sheet);
                _canvas.touchRows(_centreHud->rect().top - 20, _centreHud->rect().bottom + 20);
            }
        }
        endSheet();
    }
    if (overlay) CRUtils::endOverlay();
    // _forceRedraw stays set, because the panel picture was not drawn here.
    _panelRedraw = false;
}

void CockpitRender::drawHudMode(int mode) {
    const int W = _width, H = _height;
    int x0, y0, w, h;
    // On 640 x 480 mode 5 gives a display at (120, 90) of 400 x 310. Mode 7 starts at (1, 50) and
    // is 638 wide, with its height reduced by a share of the screen width, the same measure that
    // sizes the corner pages.
    if (mode == 5) {
        x0 = int(0.1875f * float(W)), y0 = int(0.1875f * float(H));
        w = W - 2 * x0, h = H - 170 * H / 480;
    } else {
        x0 = W / 640, y0 = 50 * H / 480;
        w = W - 2 * x0, h = H - int(0.325f * float(W));
    }
    _hudRect = CRRect{x0, y0, x0 + w, y0 + h};
    _hudCenterX = float(x0 + w / 2), _hudCenterY = float(y0 + h / 2);
    _hudOffScreen = false;
    _hud->setData(_data);
    _hud->setFrameTime(uint32_t(_frameTimeMs));
    _hud->prepare(nullptr, 0, 0);
    _hud->layout(x0, y0, w, h);
    const bool overlay = CRUtils::beginOverlay();
    // Mode 7 shows the corner pages regardless of the flag; mode 5 lets the display data hide
    // them.
    const bool corners = mode == 7 || !_data->hud().hideCornerPages;
    if (corners) drawCornerPages3D();
    _hud->draw3D(CRUtils::device);
    gfx2d::DC* dc = nullptr;
    if (beginSheet(dc)) {
        drawFrameRate(*dc, 590, 0);
        drawMessageLines(*dc);
        if (corners) drawCornerPagesDC(*dc);
        _hud->drawDC(dc);
        if (plat::surf::Surface* sheet = _canvas.toSurface()) {
            _hud->drawSurface(sheet);
            _canvas.touchRows(_hudRect.top - 20, _hudRect.bottom + 20);
        }
        endSheet();
    }
    if (overlay) CRUtils::endOverlay();
    _panelRedraw = _forceRedraw = false;
}

void CockpitRender::drawOutsideView() {
    const int W = _width, H = _height;
    const int x = 120 * W / 640, y = 120 * H / 480;
    _hud->setData(_data);
    // The head-up display is laid out but not drawn in this view.
    _hud->layout(x, y, W - 2 * x, H - 2 * y);
    const bool overlay = CRUtils::beginOverlay();
    gfx2d::DC* dc = nullptr;
    if (beginSheet(dc)) {
        drawFrameRate(*dc, 590, 0);
        drawMessageLines(*dc);
        dc->selectFont(_digitFont);
        const CockpitDisplayData::Hud& h = _data->hud();
        const int ty = int(0.9f * float(H));
        dc->setTextAlign(gfx2d::TA_LEFT | gfx2d::TA_TOP);
        // strnlen stops at the field's length, so a status text that fills it without a
        // terminating zero is not read past its end.
        dc->textOut(10, ty, std::string(h.status[0], strnlen(h.status[0], kStatusTextLength)));
        dc->setTextAlign(gfx2d::TA_RIGHT | gfx2d::TA_TOP);
        dc->textOut(W - 10, ty, std::string(h.status[1], strnlen(h.status[1], kStatusTextLength)));
        // Restores the left alignment for whatever uses the context next.
        dc->setTextAlign(gfx2d::TA_LEFT | gfx2d::TA_TOP);
        _canvas.toSurface();
        endSheet();
    }
    // Both redraw flags are left as they are, so a pending panel redraw outlasts the outside
    // views.
    if (overlay) CRUtils::endOverlay();
}

void CockpitRender::drawCornerPages3D() {
    // The pages of displays 0 and 1 over a dark translucent square each.
    for (int d = 0; d < 2; ++d) {
        CRRect r;
        // Only the answer matters: a display without a place on the panel gets no corner page. The
        // page is drawn at the corner rectangle, not at the one found here.
        if (!_panelMfds->findRectByPageId(d, r)) continue;
        const CRRect c = cornerRect(d);
        for (int i = 0; i < _panelMfds->slotCount(); ++i) {
            const CRPanelMfds::Slot& s = _panelMfds->slot(i);
            // A slot's pageId is compared with the display number, and a negative target means
            // there is no page to fetch.
            if (s.pageId != d || s.target < 0) continue;
            CRMfdPage* page = _mfdsHandler->page(s.target);
            if (!page) continue;
            // The same page objects also serve the display textures, so they are laid out for the
            // corner before they draw. The background goes down first, then the page's own 3D
            // part, then the slot's texture.
            page->layout(c.left, c.top, c.width(), c.height());
            CRUtils::drawColoredQuad(c, 0x80323732u);
            page->draw3D(CRUtils::device);
            CRUtils::drawTexturedQuad(s.texture, 0, 0, 1, 1, c, 0xFFFFFFFFu);
        }
    }
}

void CockpitRender::drawCornerPagesDC(gfx2d::DC& dc) {
    for (int i = 0; i < _panelMfds->slotCount(); ++i) {
        const CRPanelMfds::Slot& s = _panelMfds->slot(i);
        if (s.pageId > 1 || s.target < 0) continue;
        if (CRMfdPage* page = _mfdsHandler->page(s.target)) {
            const CRRect c = cornerRect(s.pageId);
            // The layout is repeated so that the text lands in the same corner as the 3D part.
            page->layout(c.left, c.top, c.width(), c.height());
            page->drawDC(&dc);
        }
    }
}

// Leaves _hudRect as the previous view set it; isPointInHud does not consult it in this mode.
void CockpitRender::drawFullScreen() {
    const bool overlay = CRUtils::beginOverlay();
    _fullScreen->draw3D(CRUtils::device, _data->hud().nightLighting != 0);
    gfx2d::DC* dc = nullptr;
    if (beginSheet(dc)) {
        _fullScreen->drawDC(dc);
        drawFrameRate(*dc, 590, 0);
        if (plat::surf::Surface* sheet = _canvas.toSurface()) {
            _fullScreen->drawSurface(sheet);
            _canvas.touchRows(_fullScreen->viewRect().top, _fullScreen->viewRect().bottom);
        }
        endSheet();
    }
    if (overlay) CRUtils::endOverlay();
    // Clearing the flags loses nothing for the panel, since leaving this view changes the mode and
    // updateState then asks for a redraw.
    _panelRedraw = _forceRedraw = false;
}
