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
#include "app/CVexaMsgBoxDlg.h"
#include "shell/DossierWnd.h"
#include "shell/NewPilotDlg.h"
#include "shell/RecordServices.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenMissionList.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ScreenTSD.h"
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

// --- Steps shared by the walks: each answers true once it has done its part ---

// The main menu, from the start screen the program opens on, through the navigation bar's command.
inline bool mainMenuFromStart(ShellWnd& shell) {
    if (shell.getCurrentScreenId() != 30) return false;
    plat::ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
    return true;
}

// A click of the main menu's button `index` (2: single missions, 5: pilot records) once it shows.
inline bool clickMenuButton(plat::ui::Handle main, ShellWnd& shell, int index) {
    auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
    if (!m) return false;
    click(main, m->menuButton(index).window());
    return true;
}

// A new pilot made on the pilot records screen: the dossier's new-pilot dialog typed into as a
// player would (the dialog runs its own loop, where a thread timer finds it). `made` tells
// whether the pilot became the current one.
inline bool createPilot(ShellWnd& shell, const std::string& name, const std::string& callsign, bool* made = nullptr) {
    auto* r = dynamic_cast<ScreenPilotRecords*>(shell.currentScreen());
    if (!r) return false;
    plat::ui::setThreadTimer(100, [name, callsign](uintptr_t id) {
        NewPilotDlg* dlg = openNewPilotDialog();
        if (!dlg) return;
        plat::ui::killTimer(nullptr, id);
        plat::ui::setWindowText(dlg->nameEdit().window(), name);
        plat::ui::setWindowText(dlg->callsignEdit().window(), callsign);
        dlg->onOk();
    });
    static_cast<DossierWnd&>(r->panel(0)).newPilot();
    PilotInfo p;
    if (made) *made = recordServices().getCurrentPilot(p) && p.name == name;
    return true;
}

// A mission started as a player starts one: Load on the mission screen (once the list has
// `mission` selected, when one is named), then, on the planning map the loaded mission opens
// on, Fly once it can fly. `phase` keeps the walk's place between the two (0 to begin).
inline bool startMission(plat::ui::Handle main, ShellWnd& shell, int& phase, const std::string& mission = {}) {
    if (phase == 0) {
        auto* s = dynamic_cast<ScreenMissionBase*>(shell.currentScreen());
        if (!s || s->loadButton().isDisabled()) return false;
        if (!mission.empty()) {
            auto* list = dynamic_cast<ScreenMissionList*>(s);
            const int sel = list ? list->list().getCurSel() : -1;
            if (sel < 0 || size_t(sel) >= list->rows().size() || list->rows()[size_t(sel)].name != mission) return false;
        }
        click(main, s->loadButton().window());
        phase = 1;
        return false;
    }
    auto* t = dynamic_cast<ScreenTSD*>(shell.currentScreen());
    if (!t || shell.getCurrentScreenId() != 19 || !t->flyButton.window() || t->flyButton.isDisabled()) return false;
    click(main, t->flyButton.window());
    phase = 0;
    return true;
}

// The middle of row k of a skinned list (24 rows high, inside a 4-unit border), in the main
// window's coordinates.
inline plat::ui::Point listRow(plat::ui::Handle main, plat::ui::Handle list, int k) {
    const plat::ui::Point o = plat::ui::clientToScreen(main, {0, 0}), l = plat::ui::clientToScreen(list, {0, 0});
    return {l.x - o.x + 40, l.y - o.y + 4 + 24 * k + 12};
}

// A click on button `button` of the box drawn in the flight's frame, when it is box `number`
// (any box for -1).
inline bool clickRenderBox(plat::ui::Handle main, int number, int button) {
    auto* box = dynamic_cast<CVexaRenderMsgBoxDlg*>(theMessageBoxQueue().current());
    if (!box || !box->window() || (number >= 0 && box->number() != number) || box->buttonCount() <= button) return false;
    const plat::ui::Point o = plat::ui::clientToScreen(main, {0, 0}), b = plat::ui::clientToScreen(box->window(), {0, 0});
    const plat::ui::Rect r = box->buttonRect(button);
    click(main, b.x - o.x + (r.left + r.right) / 2, b.y - o.y + (r.top + r.bottom) / 2);
    return true;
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
