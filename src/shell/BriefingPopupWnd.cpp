#include "shell/BriefingPopupWnd.h"

namespace ui = plat::ui;

BriefingPopupWnd::~BriefingPopupWnd() { close(); }

bool BriefingPopupWnd::create(ui::Handle shell, int flags, const std::string& iniFile,
                              const std::string& briefingFile, const ui::Rect& rect) {
    (void)flags, (void)iniFile;
    if (window()) return false;
    ui::CreateParams p;
    p.title = "Briefing";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.parent = shell;
    p.rect = {rect.left, rect.top, rect.left + kWidth, rect.top + kHeight};
    if (!createWindow(p)) return false;
    _view.create(window(), ui::Rect{0, 0, kWidth, kHeight}, 1);
    _view.load(briefingFile);
    return true;
}

void BriefingPopupWnd::close() {
    _view.destroyWindow();
    destroyWindow();
}

intptr_t BriefingPopupWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    return defaultProc(message, wParam, lParam);
}
