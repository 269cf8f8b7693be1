#include "app/AppWindow.h"

#include <unordered_map>

namespace ui = plat::ui;

namespace {
// Main thread only, as every window procedure.
std::unordered_map<ui::Handle, AppWindow*>& objects() {
    static std::unordered_map<ui::Handle, AppWindow*> m;
    return m;
}
}  // namespace

AppWindow::AppWindow() = default;

AppWindow::~AppWindow() {
    // The window may not outlive the object its procedure calls.
    destroyWindow();
}

intptr_t AppWindow::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    return _window ? defaultProc(message, wParam, lParam) : 0;
}

AppWindow* AppWindow::addChild(std::unique_ptr<AppWindow> child) {
    if (!child) return nullptr;
    child->_parent = this;
    _children.push_back(std::move(child));
    return _children.back().get();
}

void AppWindow::sendToTree(int message, intptr_t wParam, intptr_t lParam) {
    onMessage(message, wParam, lParam);
    // A handler may add children; walk by index so the list may grow.
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->sendToTree(message, wParam, lParam);
}

bool AppWindow::createWindow(ui::CreateParams params) {
    if (_window) return false;
    params.proc = [this](ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return route(w, msg, wParam, lParam);
    };
    ui::Handle w = ui::createWindow(params);
    if (!w) {
        _window = nullptr;
        return false;
    }
    _window = w;
    objects()[w] = this;
    return true;
}

intptr_t AppWindow::route(ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // WM_CREATE comes before createWindow returns: the object knows its window from then on.
    if (!_window) {
        _window = w;
        objects()[w] = this;
    }
    const intptr_t result = onMessage(int(msg), intptr_t(wParam), lParam);
    if (msg == ui::WM_DESTROY && _window == w) {
        objects().erase(w);
        _window = nullptr;
    }
    return result;
}

bool AppWindow::destroyWindow() {
    if (!_window) return false;
    ui::destroyWindow(_window);
    if (_window) {  // a window the platform did not know any more
        objects().erase(_window);
        _window = nullptr;
    }
    return true;
}

AppWindow* AppWindow::fromHandle(ui::Handle w) {
    auto it = objects().find(w);
    return it == objects().end() ? nullptr : it->second;
}

intptr_t AppWindow::defaultProc(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_NCHITTEST)) return ui::HTCLIENT;
    // Window text, non-client clicks and system commands as the platform handles them.
    return _window ? ui::defWindowProc(_window, uint32_t(message), uintptr_t(wParam), lParam) : 0;
}
