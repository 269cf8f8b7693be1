// The shell's screens reached through the menu's start buttons in the program on a real window:
// the playback screen with only Load offered before a recording, the reference, the preferences
// cancelled, training, the pilot records, and the exit, which writes the
// front end's volumes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/ui.h"
#include "shell/ScreenPlayback.h"
#include "shell/ScreenTraining.h"
#include "shell/ShellWnd.h"
#include "shell/dlgPref.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

dlgPref* openDialog() {
    for (ui::Handle w : ui::topLevelWindows())
        if (auto* d = dynamic_cast<dlgPref*>(AppWindow::fromHandle(w))) return d;
    if (theMainWindow)
        for (ui::Handle w : ui::ownedPopups(static_cast<ui::Handle>(theMainWindow->handle())))
            if (auto* d = dynamic_cast<dlgPref*>(AppWindow::fromHandle(w))) return d;
    return nullptr;
}

// The settings without the front end's volumes, which the program writes back.
void dropVolumes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string kept, line;
    while (std::getline(in, line))
        if (line.rfind("MasterVolume=", 0) && line.rfind("BackgroundVolume=", 0) && line.rfind("MenuSfxVolume=", 0))
            kept += line + "\n";
    in.close();
    std::ofstream(file, std::ios::binary) << kept;
    plat::ini::clearCache();
}

bool enabled(SkinButton* b) { return b && b->window() && ui::isEnabled(b->window()); }

TEST(ShellScreensWalk, StartButtonsReachEveryScreenAndTheExit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    dropVolumes(root + "/sim.ibx");
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return int(kAnswerYes); });
    // The preferences run their own loop: a thread timer cancels them from inside.
    bool prefsSeen = false;
    const uintptr_t timer = ui::setThreadTimer(50, [&](uintptr_t) {
        if (dlgPref* d = openDialog()) {
            prefsSeen = true;
            d->onButton(dlgPref::kCancel, 7);
        }
    });
    struct Seen {
        bool onlyLoad = false, reference = false, training = false, records = false;
    } seen;
    // Each start button, with the screen it leads to and what is checked there.
    struct Visit {
        int button, screen;
    };
    const std::vector<Visit> visits = {{13, 25}, {14, 18}, {3, -1}, {8, 1}, {12, 17}, {5, -1}};
    size_t next = 0;
    int phase = 0, waited = 0;
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const int code = shellwalk::run(app, 120000, [&](ui::Handle, ShellWnd& shell, bool more) {
        NavigationWnd& nav = shell.navigation();
        if (shell.getCurrentScreenId() == ShellWnd::kNoScreen || next >= visits.size()) return more;
        const Visit& v = visits[next];
        switch (phase) {
        case 0:  // the menu's start button, as its click runs it
            nav.navigateStart(v.button);
            phase = 1, waited = 0;
            return true;
        default:
            if (v.screen < 0) {
                if (v.button == 3 && !prefsSeen && ++waited < 200) return true;
                ++next, phase = 0;
                return true;
            }
            if (shell.getCurrentScreenId() != v.screen) {
                if (++waited > 100) ++next, phase = 0;  // missed: the checks below fail
                return true;
            }
            if (v.screen == 25) {
                auto* p = dynamic_cast<ScreenPlayback*>(shell.currentScreen());
                seen.onlyLoad = p && enabled(p->button(ScreenPlayback::kLoad)) &&
                                !enabled(p->button(ScreenPlayback::kSave)) && !enabled(p->button(ScreenPlayback::kPlay));
            } else if (v.screen == 18) {
                seen.reference = true;
            } else if (v.screen == 1) {
                auto* t = dynamic_cast<ScreenTraining*>(shell.currentScreen());
                seen.training = t != nullptr;
            } else if (v.screen == 17) {
                seen.records = true;
            }
            ++next, phase = 0;
            return true;
        }
    });
    ui::killTimer(nullptr, timer);
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(next, visits.size());
    EXPECT_TRUE(seen.onlyLoad);
    EXPECT_TRUE(seen.reference);
    EXPECT_TRUE(prefsSeen);
    EXPECT_TRUE(seen.training);
    EXPECT_TRUE(seen.records);
    // The preferences, even cancelled, wrote the front end's three volumes.
    plat::ini::clearCache();
    const plat::ini::View settings(root + "/sim.ibx");
    for (const char* key : {"MasterVolume", "BackgroundVolume", "MenuSfxVolume"})
        EXPECT_NE(int(settings.getInt("MENU", key, -1)), -1) << key;
    plat::sys::setProgramPathOverride("");
}

}  // namespace
