/*
 * Draws the rows of an events list. drawItem builds a row in an off-screen bitmap, picture first
 * and then time and description, copies it to the list and returns the y where the next row
 * starts. The normal picture sets the row size here and in measureItem, so both must keep using it
 * even when another picture is shown.
 */
#include "shell/EventsListBox.h"

#include <algorithm>

#include "shell/EventItem.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

SkinListBox::Size EventsListBox::measureItem(int index) const {
    const SkinItem* it = getItem(index);
    return it ? Size{it->bmpNormal.width(), it->bmpNormal.height()} : Size{};
}

int EventsListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected, bool isHot) {
    const SkinBitmap& look = isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal;
    const SkinBitmap& normal = item.bmpNormal;
    const int w = normal.width(), h = normal.height();
    if (w <= 0 || h <= 0) return y;
    const int bottom = style() ? style()->rectItems.bottom : y + h;
    // Cuts the row at the list's lower edge: y 180, height 30 and bottom 200 leave 20 lines to
    // copy, yet 210 is returned.
    const int shown = std::min(h, bottom - y);
    if (shown <= 0) return y + h;
    // Drawn off-screen first so the row's text never flickers over its picture.
    static thread_local std::shared_ptr<g2::Bitmap> scratch;
    static thread_local std::unique_ptr<g2::DC> scratchDC;
    // The bitmap only grows and is used again by later rows, so each row must fill its area first
    // or parts of an earlier one could show.
    if (!scratch || scratch->width() < w || scratch->height() < h) {
        scratch = std::make_shared<g2::Bitmap>(std::max(w, scratch ? scratch->width() : 0),
                                               std::max(h, scratch ? scratch->height() : 0), 24);
        scratchDC = g2::DC::forBitmap(scratch);
    }
    g2::DC& off = *scratchDC;
    off.fillRect({0, 0, w, h}, g2::Brush{0});
    const SkinBitmap& pic = look ? look : normal;
    drawSlice(off, pic, 0, 0, w, h);
    const auto* ev = dynamic_cast<const EventItem*>(&item);
    if (ev && (!ev->text.empty() || !ev->description.empty())) {
        static const g2::FontPtr font = g2::Font::create(-10, 400, false, "Arial");
        off.selectFont(font);
        off.setBkMode(g2::TRANSPARENT);
        off.setTextColour(isSelected || isHot ? item.colorHighlightedText : item.colorText);
        ui::Rect t = ev->timeRect;
        off.drawText(ev->text, t, g2::DT_SINGLELINE | g2::DT_VCENTER);
        ui::Rect d = ev->descRect;
        off.drawText(ev->description, d, g2::DT_WORDBREAK);
    }
    dc.blit(x, y, w, shown, *scratch, 0, 0, g2::SRCCOPY);
    return y + h;
}
