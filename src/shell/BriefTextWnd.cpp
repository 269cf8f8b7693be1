#include "shell/BriefTextWnd.h"

namespace ui = plat::ui;

bool BriefTextWnd::create(ui::Handle owner, int controlId, const std::string& layoutFile, const std::string& file, int x,
                          int y, int width, int height) {
    if (window()) return false;
    _owner = owner;
    _layoutFile = layoutFile;
    _file = file;
    ui::CreateParams p;
    p.title = "BriefText";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = {x, y, x + width, y + height};
    p.parent = owner;
    p.id = controlId;
    if (!createWindow(p)) return false;
    _view.create(window(), {0, 0, width, height}, 1);
    if (!file.empty()) _view.load(file);
    return true;
}

intptr_t BriefTextWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_CLOSE)) {
        destroyWindow();
        return 0;
    }
    return defaultProc(message, wParam, lParam);
}
