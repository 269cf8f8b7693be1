/*
 * Refuses to open a briefing window that already exists, and on closing calls closeAll before
 * destroying the window itself.
 */
#include "shell/BriefingPopupWnd.h"

namespace ui = plat::ui;

bool BriefingPopupWnd::create(ui::Handle shell, int flags, const std::string& iniFile,
                              const std::string& briefingFile, const ui::Rect& rect) {
    if (window()) return false;
    return BriefRtfWnd::create(shell, flags, iniFile, briefingFile, rect);
}

void BriefingPopupWnd::close() {
    closeAll();
    destroyWindow();
}
