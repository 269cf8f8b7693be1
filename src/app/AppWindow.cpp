#include "app/AppWindow.h"

AppWindow::AppWindow() = default;
AppWindow::~AppWindow() = default;

intptr_t AppWindow::onMessage(int, intptr_t, intptr_t) { return 0; }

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
