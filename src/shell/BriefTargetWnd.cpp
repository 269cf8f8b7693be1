#include "shell/BriefTargetWnd.h"

#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool BriefTargetWnd::create(ui::Handle owner, const std::string&, const std::string&, const std::string& name, int x,
                            int y) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "BriefTarget";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE;
    p.rect = {x - 420, y, x, y + 350};
    p.parent = owner;
    if (!createWindow(p)) return false;
    showTarget(name);
    return true;
}

void BriefTargetWnd::showTarget(const std::string& name) {
    _name = name;
    paint();
}

void BriefTargetWnd::paint() {
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    dc->fillRect(ui::getClientRect(window()), g2::Brush{g2::rgb(24, 30, 44)});
    static const g2::FontPtr font = g2::Font::create(-12, 700, false, "Arial");
    dc->selectFont(font);
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(g2::rgb(230, 230, 230));
    dc->textOut(10, 10, _name);
    ui::gdiChanged();
}

intptr_t BriefTargetWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_PAINT)) return paint(), 0;
    if (message == int(ui::WM_CLOSE)) return destroyWindow(), 0;
    return defaultProc(message, wParam, lParam);
}
