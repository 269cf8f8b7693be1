/*
 * Draws the weapon rows and finds the row or icon under a point. Both hit tests use one walk that
 * lays the rows out from the top index downwards, so they agree on where a row is. The owning
 * screen supplies the icon and text rectangles, relative to a row; without an owner a row shows
 * just its background and no icon can be hit.
 */
#include "shell/WeaponListBox.h"

#include <algorithm>

#include "platform/video/cursor.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ShellWnd.h"
#include "shell/WeaponListItem.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// Passes each row's index and client rectangle to the visitor until it returns true. A row that
// starts inside the area is passed at full height even if it sticks out below: with an area from
// 10 to 100 and rows 40 high, those at 10, 50 and 90 are visited and the one at 130 ends the walk.
template <class Visit>
void WeaponListBox::walkRows(Visit visit) const {
    if (!style()) return;
    const ui::Rect& area = style()->rectItems;
    int y = area.top;
    for (int i = getTopIndex(); i < getCount(); ++i) {
        if (y > area.bottom) break;
        const Size s = measureItem(i);
        if (visit(i, ui::Rect{area.left, y, area.left + s.width, y + s.height})) return;
        y += s.height;
    }
}

int WeaponListBox::hitTestIcon(ui::Point p, ui::Rect* icon) const {
    if (getCurSel() < 0 || !_owner) return -1;
    const ui::Rect& ir = _owner->iconRect();
    int hit = -1;
    walkRows([&](int i, const ui::Rect& row) {
        // Moves the icon rectangle to the row: a row at (5, 50) and an icon 2, 3, 34, 35 give 7,
        // 53, 39, 85.
        const ui::Rect r{row.left + ir.left, row.top + ir.top, row.left + ir.right, row.top + ir.bottom};
        // The last test leaves out the part of an icon that hangs below the item area.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom && p.y < style()->rectItems.bottom) {
            hit = i;
            if (icon) *icon = r;
            return true;
        }
        return false;
    });
    return hit;
}

bool WeaponListBox::iconAtCursor(ui::Point& topLeft, ui::Point& offset) const {
    if (!window()) return false;
    ui::Point c;
    ui::getCursorPos(c);
    const ui::Point o = ui::clientToScreen(window(), ui::Point{0, 0});
    const ui::Point p{c.x - o.x, c.y - o.y};
    ui::Rect r;
    if (hitTestIcon(p, &r) < 0) return false;
    topLeft = {r.left, r.top};
    // With the icon at (7, 53) and the cursor at (20, 60) the offset is (13, 7).
    offset = {p.x - r.left, p.y - r.top};
    return true;
}

void WeaponListBox::press(int x, int y) {
    int row = -1;
    walkRows([&](int i, const ui::Rect& r) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            row = i;
            return true;
        }
        return false;
    });
    if (row < 0) return;
    // Compared before setCurSel, as afterwards the row would match the selection; a press on the
    // selected row is silent.
    if (row != getCurSel() && style()) play(style()->wavDown);
    // Set just around setCurSel, so that code run by the selection change can tell a click from a
    // selection made in another way.
    _click = {x, y};
    setCurSel(row);
    _click = {-1, -1};
}

int WeaponListBox::drawItem(g2::DC& dc, int x, int y, int width, int height, const SkinItem& base, bool selected,
                            bool highlighted) {
    // The cast is unchecked, so this list may hold nothing but WeaponListItem objects.
    const WeaponListItem& item = static_cast<const WeaponListItem&>(base);
    const SkinBitmap& back = selected ? item.bmpSelected : highlighted ? item.bmpHighlighted : item.bmpNormal;
    const int bw = back.width(), bh = back.height();
    // Without a background picture the row takes no height, and the next one starts at the same y.
    if (bw <= 0 || bh <= 0) return y;
    const int areaBottom = style() ? style()->rectItems.bottom : y + bh;
    // The memory context is kept from row to row and replaced when the background size changes.
    if (!_itemDC || !_itemDC->bitmap() || _itemDC->bitmap()->width() != bw || _itemDC->bitmap()->height() != bh)
        _itemDC = g2::createMemoryDC(bw, bh);
    g2::DC& mem = *_itemDC;
    drawSlice(mem, back, 0, 0, bw, std::min(bh, areaBottom - y));
    if (_owner) {
        const ui::Rect& ir = _owner->iconRect();
        const int ih = std::min(ir.height(), areaBottom - y - 1);
        if (item.icon && ih > 0) drawSlice(mem, item.icon, ir.left, ir.top, ir.width(), ih);
        mem.setBkMode(g2::TRANSPARENT);
        mem.selectFont(item.font ? item.font : ShellWnd::getFont(7));
        mem.setTextColour(selected ? item.colorHighlightedText : item.colorText);
        ui::Rect t = _owner->textRect();
        mem.drawText(item.weightText, t, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT);
        // Taken afresh, because the first drawText may have changed t; weight and quantity share
        // this rectangle, one at each end.
        t = _owner->textRect();
        mem.drawText(item.quantityText, t, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_RIGHT);
    }
    dc.blit(x, y, width, height, *mem.bitmap(), 0, 0, g2::SRCCOPY);
    return y + bh;
}

intptr_t WeaponListBox::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        // Handled here completely; the base class does not see the left press.
        case int(ui::WM_LBUTTONDOWN): press(x, y); return 0;
        case int(ui::WM_MOUSEMOVE):
            if (_owner) ui::setCursor(hitTestIcon({x, y}) >= 0 ? _owner->moveCursor() : nullptr);
            return SkinListBox::onMessage(message, wParam, lParam);
        default: return SkinListBox::onMessage(message, wParam, lParam);
    }
}
