/*
 * Adds two text rectangles to a list item's look, read from the layout file or copied from another
 * item, and supplies the clipped text drawing for session lines.
 */
#include "shell/SessionItem.h"

#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool SessionItem::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                       const std::string& section) {
    SkinItem::load(cache, prefix, file, section);
    // Keys match in any case, so the file's own spelling is passed on; a missing key leaves its
    // rectangle unchanged.
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (skin::keyIs(key, "rectPlayersText")) readIniRect(rectPlayersText, file, section, key);
        else if (skin::keyIs(key, "rectStatusText")) readIniRect(rectStatusText, file, section, key);
    }
    return true;
}

void SessionItem::assign(const SessionItem& o) {
    SkinItem::assign(o);
    playersText = o.playersText;
    statusText = o.statusText;
    rectPlayersText = o.rectPlayersText;
    rectStatusText = o.rectStatusText;
}

void drawClippedLine(g2::DC& dc, const std::string& text, const ui::Rect& rect) {
    if (text.empty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
    ui::Rect saved;
    const bool clipped = dc.clipBox(saved);
    dc.intersectClipRect(rect);
    ui::Rect r = rect;
    // DT_NOPREFIX keeps an ampersand in the text as it is.
    dc.drawText(text, r, g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_LEFT | g2::DT_NOPREFIX);
    // Intersecting can only narrow a clip, so it is dropped first and the earlier box set again.
    dc.selectClipRect(nullptr);
    if (clipped) dc.intersectClipRect(saved);
}
