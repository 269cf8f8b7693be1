/*
 * Draws one score line, first the item's look for its state and then name, kills, losses and ratio
 * over it, and returns the y just below the look.
 */
#include "shell/PlayerListBox.h"

#include "shell/PilotRecordPanel.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

int PlayerListBox::drawItem(g2::DC& dc, int x, int y, int, int, const SkinItem& item, bool isSelected, bool isHot) {
    // Selection wins over hover when an item is both.
    const SkinBitmap& look = isSelected ? item.bmpSelected : isHot ? item.bmpHighlighted : item.bmpNormal;
    if (item.bmpMask) {
        // The mask's black area clears the look's shape with AND and its white area keeps the
        // background; OR then fills in the look.
        drawSlice(dc, item.bmpMask, x, y, look.width(), look.height(), g2::SRCAND);
        drawSlice(dc, look, x, y, look.width(), look.height(), g2::SRCPAINT);
    } else {
        drawSlice(dc, look, x, y, look.width(), look.height());
    }
    // An item of another type gets only its look.
    const auto* p = dynamic_cast<const PlayerScoreItem*>(&item);
    if (!p) return y + look.height();
    dc.setBkMode(g2::TRANSPARENT);
    if (item.font) dc.selectFont(item.font);
    dc.setTextColour(0xFFFFFF);
    // The item's rectangles are relative to its top-left corner.
    const auto at = [&](const ui::Rect& r) { return ui::Rect{r.left + x, r.top + y, r.right + x, r.bottom + y}; };
    ui::Rect r = at(p->rectPlayerName);
    if (!p->player.empty()) dc.drawText(p->player, r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT);
    const uint32_t centred = g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_CENTER;
    r = at(p->rectKills);
    dc.drawText(formatText("%d", p->kills), r, centred);
    r = at(p->rectLosses);
    dc.drawText(formatText("%d", p->losses), r, centred);
    r = at(p->rectRatio);
    dc.drawText(p->ratioText(), r, centred);
    return y + look.height();
}
