/*
 * Shows a dark window with the model's file name centred in it. Creating the window and loading a
 * name both paint at once, and paint messages repeat the drawing from the stored name, so the two
 * calls may come in either order.
 */
#include "shell/ObjectView3D.h"

#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool ObjectView3D::create(ui::Handle parent, const ui::Rect& rect, bool popup) {
    // A second create replaces the window; the model name survives, since close only drops the
    // handle.
    close();
    ui::CreateParams p;
    p.title = "ObjectView3D";
    p.style = (popup ? ui::WS_POPUP : ui::WS_CHILD | ui::WS_CLIPSIBLINGS) | ui::WS_VISIBLE;
    p.rect = rect;
    p.parent = parent;
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_PAINT) paint();
        else if (msg == ui::WM_LBUTTONDOWN && onClick) onClick();
        else if (msg == ui::WM_CLOSE) close();
        return 0;
    };
    _window = ui::createWindow(p);
    paint();
    return _window != nullptr;
}

void ObjectView3D::close() {
    // A handle whose window is already gone is only forgotten, not destroyed again.
    if (_window && ui::isWindow(_window)) ui::destroyWindow(_window);
    _window = nullptr;
}

bool ObjectView3D::load(const std::string& modelFile) {
    _model = modelFile;
    paint();
    return !modelFile.empty();
}

void ObjectView3D::paint() {
    if (!_window) return;
    auto dc = g2::getWindowDC(_window);
    if (!dc) return;
    const ui::Rect r = ui::getClientRect(_window);
    dc->fillRect(r, g2::Brush{g2::rgb(16, 20, 28)});
    static const g2::FontPtr font = g2::Font::create(-11, 400, false, "Arial");
    dc->selectFont(font);
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(g2::rgb(200, 200, 200));
    // The last slash of either kind ends the folder, so "a/b\c.x" is shown as "c.x".
    const size_t slash = _model.find_last_of("/\\");
    ui::Rect t = r;
    dc->drawText(slash == std::string::npos ? _model : _model.substr(slash + 1), t,
                 g2::DT_SINGLELINE | g2::DT_VCENTER | g2::DT_CENTER);
    ui::gdiChanged();
}
