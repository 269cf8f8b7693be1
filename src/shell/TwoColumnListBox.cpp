/*
 * Measures and draws rows whose text wraps to the right of a fixed column. The measuring pass
 * stores each row's height in the item's bitmap rectangles, and drawing reads it back from there,
 * so it has to run again after texts, bitmaps or the column offset change.
 */
#include "shell/TwoColumnListBox.h"

#include <algorithm>

#include "shell/ShellWnd.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

void TwoColumnListBox::fitItemHeights() {
    auto dc = g2::createMemoryDC(1, 1);
    if (!dc) return;
    dc->selectFont(ShellWnd::getFont(9));
    for (int i = 0; i < getCount(); ++i) {
        SkinItem* item = getItem(i);
        if (!item || item->text.empty()) continue;
        ui::Rect r{_columnOffset + 10, 5, item->bmpNormal.width() - item->marginR, 5};
        if (r.right <= r.left) r.right = r.left + 1;
        dc->drawText(item->text, r, g2::DT_WORDBREAK | g2::DT_CALCRECT);
        const int want = r.height() + 10;
        for (SkinBitmap* b : {&item->bmpNormal, &item->bmpMask}) {
            if (!*b) continue;
            ui::Rect s = b->getRect();
            // The bottom edge stays and the top moves: a rectangle from 0 to 100 with 40 wanted
            // becomes 60 to 100. The top stops at 0, which limits the height to s.bottom.
            s.top = std::max(0, s.bottom - want);
            b->setRect(s);
        }
    }
}

int TwoColumnListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected, bool) {
    const int h = item.bmpNormal.height(), w = item.bmpNormal.width();
    if (item.bmpMask) {
        // The mask is ANDed first to clear the picture's place, then the picture is ORed into it.
        drawSlice(dc, item.bmpMask, x, y, w, h, g2::SRCAND);
        drawSlice(dc, item.bmpNormal, x, y, w, h, g2::SRCPAINT);
    }
    dc.selectFont(ShellWnd::getFont(9));
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextColour(isSelected ? item.colorHighlightedText : item.colorText);
    const int top = y + item.marginT + 5, bottom = y + h - 5;
    if (const auto* two = dynamic_cast<const TwoColumnItem*>(&item); two && !two->firstColumn.empty()) {
        ui::Rect r{x + item.marginL, top, _columnOffset, bottom};
        dc.drawText(two->firstColumn, r, g2::DT_SINGLELINE);
    }
    ui::Rect r{_columnOffset + item.marginL + x + 10, top, x + w - item.marginR, bottom};
    dc.drawText(item.text, r, g2::DT_WORDBREAK);
    return y + h;
}
