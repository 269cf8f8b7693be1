/*
 * Puts a model viewer and its description side by side in a framed pop-up. create builds the
 * hidden window, its frame and both children, shows it, then loads the text and the model. Later
 * size changes go through onMessage to layout, which divides the area again and redraws the model.
 */
#include "shell/ObjectPane.h"

#include "platform/fs.h"
#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"

namespace ui = plat::ui;

ObjectPane::ObjectPane() : _painter(shellServices().dataRoot(), BitmapCache::shared()) {}

ObjectPane::~ObjectPane() {
    // The two children are closed before the window that holds them.
    _viewer.close();
    _text.destroyWindow();
    destroyWindow();
}

std::string ObjectPane::descriptionOf(const std::string& modelFile) {
    const size_t slash = modelFile.find_last_of("/\\");
    const size_t dot = modelFile.rfind('.');
    // A dot counts only after the last slash: "obj/tank.p3d" gives "obj/tank.rtf", but "v1.2/tank"
    // gives "v1.2/tank.rtf".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? modelFile.substr(0, dot) : modelFile) + ".rtf";
}

bool ObjectPane::create(ui::Handle parent, const std::string& modelFile, const ui::Rect& rect) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "ObjectPane";
    p.style = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    if (!createWindow(p)) return false;
    _painter.loadTitle(shellServices().dataRoot() + "/DAT/Menu.ini", "TitleObject");
    _frame = std::make_unique<CFrame>();
    // The frame is handed a pointer to _painter, which is declared before _frame and so is
    // destroyed after it.
    _frame->init(window(), &_painter);

    const ui::Rect c = ui::getClientRect(window());
    const int w = c.width() * 2 / 3;
    if (!_viewer.create(window(), ui::Rect{0, 0, w, c.height()}, kViewer)) return false;
    _text.create(window(), ui::Rect{w, 0, c.width(), c.height()}, kText);
    ui::show(window(), ui::SW_SHOW);
    const std::string description = descriptionOf(modelFile);
    // A missing description leaves the text side empty.
    if (plat::fs::exists(description)) _text.load(description);
    _viewer.loadModel(modelFile);
    if (_viewer.window()) ui::setFocus(_viewer.window());
    return true;
}

void ObjectPane::layout(int width, int height) {
    // The text takes what the rounded division leaves: a width of 1000 splits into 666 and 334,
    // with no gap.
    const int w = width * 2 / 3;
    // The window checks matter because a size message can arrive before the children exist.
    if (_viewer.window())
        ui::setPos(_viewer.window(), nullptr, 0, 0, w, height, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    if (_text.window())
        ui::setPos(_text.window(), nullptr, w, 0, width - w, height, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    if (_viewer.window()) {
        _viewer.render();
        ui::setFocus(_viewer.window());
    }
}

intptr_t ObjectPane::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_SIZE): {
        const ui::Rect c = ui::getClientRect(window());
        layout(c.width(), c.height());
        return 0;
    }
    case int(ui::WM_CLOSE): destroyWindow(); return 0;
    default: break;
    }
    return defaultProc(message, wParam, lParam);
}
