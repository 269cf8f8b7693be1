/*
 * Draws one session line: the bitmap for its state, then name, player count and status, all in one
 * colour.
 */
#include "shell/SessionListBox.h"

#include "shell/SessionItem.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
const g2::FontPtr& fallbackFont() {
    static const g2::FontPtr f = g2::Font::create(-11, 400, false, "Arial");
    return f;
}
}  // namespace

// The bitmap sets the line's size and the passed width and height are ignored; selected wins over
// hot. The result is the y just below the line.
int SessionListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected, bool isHot) {
    const SkinBitmap& look = isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal;
    drawSlice(dc, look, x, y, look.width(), look.height());
    dc.setBkMode(g2::TRANSPARENT);
    dc.selectFont(item.font ? item.font : fallbackFont());
    const auto* session = dynamic_cast<const SessionItem*>(&item);
    // The session's state decides the colour, not the item's look.
    dc.setTextColour(session && session->open ? g2::rgb(0, 255, 0) : g2::rgb(255, 0, 0));
    drawClippedLine(dc, item.text,
                    ui::Rect{x + item.marginL, y + item.marginT, x + look.width() - item.marginR, y + look.height()});
    if (session) {
        // The rectangles are relative to the line's corner: {200, 2, 240, 18} on a line at 10, 100
        // becomes {210, 102, 250, 118}.
        const auto moved = [x, y](const ui::Rect& r) { return ui::Rect{r.left + x, r.top + y, r.right + x, r.bottom + y}; };
        drawClippedLine(dc, session->playersText, moved(session->rectPlayersText));
        drawClippedLine(dc, session->statusText, moved(session->rectStatusText));
    }
    return y + look.height();
}
