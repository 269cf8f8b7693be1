#pragma once
// A window of the application: it receives numbered window messages and owns child windows.
// It may wrap a window of the platform's tree: the window's procedure is onMessage, and what a
// class leaves unhandled goes to defaultProc.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/ui.h"

class AppWindow {
public:
    AppWindow();
    virtual ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Delivers one message to this window only.
    virtual intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam);
    // Takes ownership; returns the child.
    AppWindow* addChild(std::unique_ptr<AppWindow> child);
    const std::vector<std::unique_ptr<AppWindow>>& children() const { return _children; }
    AppWindow* parent() const { return _parent; }

    // The message to this window and then to every descendant, depth first.
    void sendToTree(int message, intptr_t wParam, intptr_t lParam);

    // Creates the platform window with onMessage as its procedure (the proc of the params is
    // not used); false when this object has a window already or creation fails.
    bool createWindow(plat::ui::CreateParams params);
    // Destroys the window; false when there is none.
    bool destroyWindow();
    plat::ui::Handle window() const { return _window; }
    // The object of a window made by createWindow; null for others.
    static AppWindow* fromHandle(plat::ui::Handle w);

protected:
    // The platform's default handling: WM_NCHITTEST as a client area, the rest as
    // plat::ui::defWindowProc does.
    intptr_t defaultProc(int message, intptr_t wParam, intptr_t lParam);

private:
    intptr_t route(plat::ui::Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    AppWindow* _parent = nullptr;
    std::vector<std::unique_ptr<AppWindow>> _children;
    plat::ui::Handle _window = nullptr;
};
