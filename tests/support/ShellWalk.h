#pragma once
// The walks of the program's screens on a real window: mouse clicks posted to the main window,
// and the program's own loop driving the walk's steps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/MessageBoxQueue.h"
#include "app/CSimApp.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/png.h"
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

// The open box when it is the shell's box `number`.
inline CVexaMenuMsgBoxDlg* openBox(int number) {
    CVexaMsgBoxDlg* box = theMessageBoxQueue().current();
    return box && box->number() == number ? dynamic_cast<CVexaMenuMsgBoxDlg*>(box) : nullptr;
}

// The share of the box's own picture (with its buttons) that the main window's composed picture
// shows at its place: 1 when nothing lies over it.
inline double shownShare(const CVexaMenuMsgBoxDlg& box) {
    namespace ui = plat::ui;
    namespace g2 = plat::gfx2d;
    ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
    ui::updateNow(box.window(), true);
    const g2::BitmapPtr screen = g2::composeWindow(main);
    const g2::BitmapPtr own = g2::composeWindow(box.window());
    if (!screen || !own) return 0;
    const ui::Rect r = ui::getWindowRect(box.window());
    const ui::Point origin = ui::clientToScreen(main, {0, 0});
    int same = 0, all = 0;
    for (int y = 0; y < own->height(); y += 3)
        for (int x = 0; x < own->width(); x += 3) {
            const int sx = r.left - origin.x + x, sy = r.top - origin.y + y;
            if (sx < 0 || sy < 0 || sx >= screen->width() || sy >= screen->height()) continue;
            ++all;
            same += screen->colourAt(sx, sy) == own->colourAt(x, y);
        }
    return all ? double(same) / all : 0;
}

// The window's picture over a child window's client area, as the player sees it.
inline std::vector<uint32_t> pixelsOver(plat::ui::Handle main, plat::ui::Handle w) {
    std::vector<uint32_t> out;
    const plat::gfx2d::BitmapPtr b = w ? plat::gfx2d::composeWindow(main) : nullptr;
    if (!b) return out;
    const plat::ui::Point o = plat::ui::clientToScreen(main, {0, 0}), at = plat::ui::clientToScreen(w, {0, 0});
    const plat::ui::Rect c = plat::ui::getClientRect(w);
    for (int y = at.y - o.y; y < at.y - o.y + c.height(); ++y)
        for (int x = at.x - o.x; x < at.x - o.x + c.width(); ++x)
            if (x >= 0 && y >= 0 && x < b->width() && y < b->height()) out.push_back(b->colourAt(x, y) & 0xFFFFFF);
    return out;
}

// The window's picture for the developer to look at, into $VEXA_LOOK_DIR when it is set.
inline void look(plat::ui::Handle main, const std::string& name) {
    const char* dir = std::getenv("VEXA_LOOK_DIR");
    const plat::gfx2d::BitmapPtr b = dir ? plat::gfx2d::composeWindow(main) : nullptr;
    if (!b) return;
    std::vector<uint32_t> rgb(size_t(b->width()) * size_t(b->height()));
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            const uint32_t c = b->colourAt(x, y);
            rgb[size_t(y) * size_t(b->width()) + size_t(x)] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    plat::png::write(std::string(dir) + "/" + name, b->width(), b->height(), rgb);
}

// A dialog of the class while it is open (a modal loop runs the thread timers).
template <class Dialog>
Dialog* openDialog() {
    for (plat::ui::Handle top : plat::ui::topLevelWindows())
        for (plat::ui::Handle h : plat::ui::ownedPopups(top))
            if (auto* d = dynamic_cast<Dialog*>(AppWindow::fromHandle(h))) return d;
    for (plat::ui::Handle h : plat::ui::topLevelWindows())
        if (auto* d = dynamic_cast<Dialog*>(AppWindow::fromHandle(h))) return d;
    return nullptr;
}

// The new pilot dialog while it is open (its modal loop runs the thread timers).
inline NewPilotDlg* openNewPilotDialog() { return openDialog<NewPilotDlg>(); }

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
