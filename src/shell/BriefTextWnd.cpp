/*
 * Places the rich-text briefing pane by corner and size, and points its link view at linkWindow(),
 * again whenever the link window changes.
 */
#include "shell/BriefTextWnd.h"

namespace ui = plat::ui;

bool BriefTextWnd::create(ui::Handle owner, int, const std::string& layoutFile, const std::string& file, int x, int y,
                          int width, int height) {
    if (window()) return false;
    _owner = owner;
    _file = file;
    if (!BriefingTextPane::create(owner, layoutFile, file, {x, y, x + width, y + height})) return false;
    // Follows the pane's creation because linkWindow() may fall back to the handle just made.
    view().setOwnerWindow(linkWindow());
    return true;
}

void BriefTextWnd::setLinkWindow(ui::Handle w) {
    _linkWindow = w;
    view().setOwnerWindow(linkWindow());
}

intptr_t BriefTextWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    return BriefingTextPane::onMessage(message, wParam, lParam);
}
