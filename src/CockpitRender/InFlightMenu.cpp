/*
 * Keeps four button rectangles that drawing and hit-testing share, so the button highlighted is
 * the one a click finds. Opening creates the font, measures the labels with it and lays the
 * buttons out for the largest; closing drops the font. While the game is paused the menu is still
 * drawn, but nothing is highlighted or hit.
 */
#include "CockpitRender/InFlightMenu.h"

#include <algorithm>
#include <cctype>

#include "app/AppValues.h"
#include "app/SurfaceHelpers.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, which a signed char gives for bytes
    // above 127.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool inside(const ui::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// Buttons are h + 16 tall at a pitch of h + 23, leaving 7 between them: with y = 0 and h = 16 the
// first spans 10 to 42 and the second 49 to 81.
void InFlightMenu::layout(int x, int y, int w, int h) {
    _x = x, _y = y;
    for (int i = 0; i < kButtonCount; ++i)
        _buttons[i] = ui::Rect{x + 10, y + i * (h + 23) + 10, x + w + 26, y + i * (h + 23) + h + 26};
    _right = _buttons[0].right + 10;
    _bottom = _buttons[kButtonCount - 1].bottom + 10;
}

bool InFlightMenu::openMenu(g2::DC& dc, int x, int y) {
    if (_open) return false;
    // Lines 20, 22, 24 and 26 of the table, counted from 1.
    for (int i = 0; i < kButtonCount; ++i) _labels[i] = messageText(19 + 2 * i);
    _font = createScaledFont(10, 400, false, "Arial");
    dc.selectFont(_font);
    int w = 0, h = 0;
    for (const std::string& l : _labels) {
        // Measured in upper case because drawAt draws it so; the original spelling could come out
        // narrower than the drawn text.
        const g2::Size s = dc.textExtent(upper(l));
        w = std::max(w, s.cx), h = std::max(h, s.cy);
    }
    layout(x, y, w, h);
    _open = true;
    return true;
}

bool InFlightMenu::closeMenu() {
    if (!_open) return false;
    _font.reset();
    _open = false;
    return true;
}

void InFlightMenu::draw(ui::Handle window, g2::DC& dc) {
    if (!_open) return;
    ui::Point cursor{-1, -1};
    if (window && ui::getCursorPos(cursor)) {
        const ui::Point origin = ui::clientToScreen(window, {0, 0});
        cursor.x -= origin.x, cursor.y -= origin.y;
    }
    drawAt(dc, cursor);
}

void InFlightMenu::drawAt(g2::DC& dc, ui::Point cursor) {
    if (!_open) return;
    dc.selectFont(_font);
    dc.selectPen(&_outlinePen);
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextColour(0);
    dc.setTextAlign(g2::TA_CENTER | g2::TA_TOP);
    const bool paused = isGamePaused();
    for (int i = 0; i < kButtonCount; ++i) {
        const ui::Rect& b = _buttons[i];
        dc.selectBrush(!paused && inside(b, cursor.x, cursor.y) ? &_hoverBrush : &_normalBrush);
        dc.rectangle(b);
        dc.textOut((b.left + b.right) / 2, b.top + 8, upper(_labels[i]));
    }
    // Without a brush the frame is only an outline; a filled rectangle here would cover the
    // buttons just drawn.
    dc.selectBrush(nullptr);
    dc.selectPen(&_framePen);
    dc.rectangle(frame());
    dc.selectPen(&_outlinePen);
    dc.rectangle(frame());
}

// Goes by the rectangles alone, not by _open.
int InFlightMenu::hitTest(int x, int y) const {
    if (isGamePaused()) return -1;
    for (int i = 0; i < kButtonCount; ++i)
        if (inside(_buttons[i], x, y)) return i;
    return -1;
}
