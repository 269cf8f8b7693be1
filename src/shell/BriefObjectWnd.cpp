#include "shell/BriefObjectWnd.h"

namespace ui = plat::ui;

bool BriefObjectWnd::create(ui::Handle owner, const std::string&, const std::string& modelFile, int x, int y) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "BriefObject";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = {x - kWidth, y, x, y + kHeight};
    p.parent = owner;
    if (!createWindow(p)) return false;
    _view.create(window(), {0, 0, kWidth, kHeight}, false);
    _view.load(modelFile);
    return true;
}

intptr_t BriefObjectWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_CLOSE)) return destroyWindow(), 0;
    return defaultProc(message, wParam, lParam);
}
