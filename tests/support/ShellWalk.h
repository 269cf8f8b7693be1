#pragma once
// The walks of the program's screens on a real window: mouse clicks posted to the main window,
// and the program's own loop driving the walk's steps.
#include <cstdint>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "shell/NewPilotDlg.h"
#include "shell/ShellWnd.h"

namespace shellwalk {

// A mouse message's position word.
inline intptr_t at(int x, int y) { return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

inline void click(plat::ui::Handle main, int x, int y) {
    plat::ui::post(main, plat::ui::WM_MOUSEMOVE, 0, at(x, y));
    plat::ui::post(main, plat::ui::WM_LBUTTONDOWN, 1, at(x, y));
    plat::ui::post(main, plat::ui::WM_LBUTTONUP, 0, at(x, y));
}

// The middle of a child window, in the main window's coordinates.
inline plat::ui::Point middle(plat::ui::Handle main, plat::ui::Handle w) {
    const plat::ui::Rect r = plat::ui::getWindowRect(w);
    const plat::ui::Point origin = plat::ui::clientToScreen(main, {0, 0});
    return {(r.left + r.right) / 2 - origin.x, (r.top + r.bottom) / 2 - origin.y};
}

inline void click(plat::ui::Handle main, plat::ui::Handle w) {
    const plat::ui::Point p = middle(main, w);
    click(main, p.x, p.y);
}

// The new pilot dialog while it is open (its modal loop runs the thread timers).
inline NewPilotDlg* openNewPilotDialog() {
    for (plat::ui::Handle top : plat::ui::topLevelWindows())
        for (plat::ui::Handle h : plat::ui::ownedPopups(top))
            if (auto* d = dynamic_cast<NewPilotDlg*>(AppWindow::fromHandle(h))) return d;
    for (plat::ui::Handle h : plat::ui::topLevelWindows())
        if (auto* d = dynamic_cast<NewPilotDlg*>(AppWindow::fromHandle(h))) return d;
    return nullptr;
}

// The program's loop with a step of the walk every tenth idle pass, once the main window is up:
// step(main, shell, more) answers whether the loop goes on (`more`: the idle pass wants more).
// Past limitMs the program is told to quit and the loop ends (*limited says so); the loop's exit
// code.
template <class Step>
int run(CSimApp& app, uint32_t limitMs, Step step, bool* limited = nullptr) {
    if (limited) *limited = false;
    int wait = 0;
    const uint32_t start = plat::time::tickMs();
    return plat::ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || !theMainWindow->handle()) return false;
        plat::ui::Handle main = static_cast<plat::ui::Handle>(theMainWindow->handle());
        ShellWnd& shell = theMainWindow->shellWnd();
        if (plat::time::tickMs() - start > limitMs) {
            if (limited) *limited = true;
            plat::ui::post(main, 1374, 0, 0);
            return false;
        }
        if (++wait < 10) return true;
        wait = 0;
        return bool(step(main, shell, more));
    });
}

}  // namespace shellwalk
