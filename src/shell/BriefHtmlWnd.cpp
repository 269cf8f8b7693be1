/*
 * Places the HTML briefing pane by corner and size, and keeps its view's owner window in step with
 * linkWindow(), at creation and on each change of link window.
 */
#include "shell/BriefHtmlWnd.h"

namespace ui = plat::ui;

bool BriefHtmlWnd::create(ui::Handle owner, const std::string& layoutFile, const std::string&, const std::string& file,
                          int x, int y, int width, int height) {
    if (window()) return false;
    _owner = owner;
    _file = file;
    if (!BriefingHtmlPane::create(owner, layoutFile, file, {x, y, x + width, y + height})) return false;
    // Needs the window made above: with no link window set, linkWindow() is this pane's own
    // handle.
    setOwnerWindow(linkWindow());
    return true;
}

void BriefHtmlWnd::setLinkWindow(ui::Handle w) {
    _linkWindow = w;
    setOwnerWindow(linkWindow());
}

intptr_t BriefHtmlWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    return BriefingHtmlPane::onMessage(message, wParam, lParam);
}
