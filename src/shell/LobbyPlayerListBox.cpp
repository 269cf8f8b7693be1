/*
 * Draws one line of the lobby's list: the bitmap for its state, the item's text over it and, for a
 * PlayerItem, the aircraft text in a second box.
 */
#include "shell/LobbyPlayerListBox.h"

#include "shell/PlayerItem.h"
#include "shell/SessionItem.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// The font is created on the first call and shared by later ones; it serves items without a font
// of their own.
const g2::FontPtr& fallbackFont() {
    static const g2::FontPtr f = g2::Font::create(-11, 400, false, "Arial");
    return f;
}
}  // namespace

int LobbyPlayerListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected,
                                 bool isHot) {
    const SkinBitmap& look = isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal;
    drawSlice(dc, look, x, y, look.width(), look.height());
    dc.setBkMode(g2::TRANSPARENT);
    dc.selectFont(item.font ? item.font : fallbackFont());
    dc.setTextColour(item.colorText);
    drawClippedLine(dc, item.text,
                    ui::Rect{x + item.marginL, y + item.marginT, x + look.width() - item.marginR, y + look.height()});
    // Other kinds of item get no second text. The aircraft box is stored relative to the line's
    // corner.
    if (const auto* player = dynamic_cast<const PlayerItem*>(&item)) {
        const ui::Rect& r = player->rectJetText;
        drawClippedLine(dc, player->aircraftText, ui::Rect{r.left + x, r.top + y, r.right + x, r.bottom + y});
    }
    return y + look.height();
}
