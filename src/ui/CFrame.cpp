#include "ui/CFrame.h"

#include "platform/video/gfx2d.h"
#include "ui/SkinFrameUser.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool CFrame::init(ui::Handle window, SkinFrameUser* painter) {
    if (!window) return false;
    _window = window;
    _painter = painter;
    paint();
    return true;
}

ui::Rect CFrame::inner() const {
    if (!_window) return ui::Rect{};
    const ui::Rect c = ui::getClientRect(_window);
    return ui::Rect{1, kTitleHeight, c.right - 1, c.bottom - 1};
}

void CFrame::paint() {
    if (!_window) return;
    auto dc = g2::getWindowDC(_window);
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(_window);
    dc->fillRect(ui::Rect{0, 0, c.right, kTitleHeight}, g2::Brush{g2::rgb(40, 56, 72)});
    const g2::Pen pen{g2::rgb(144, 176, 207), 1, true};
    dc->selectPen(&pen);
    dc->selectBrush(nullptr);
    dc->rectangle(c);
    if (_painter && !_painter->title().empty()) {
        dc->selectFont(g2::Font::create(-12, 700, false, "Arial"));
        dc->setBkMode(g2::TRANSPARENT);
        dc->setTextColour(g2::rgb(255, 255, 255));
        dc->setTextAlign(g2::TA_LEFT | g2::TA_TOP);
        dc->textOut(6, 2, _painter->title());
    }
}
