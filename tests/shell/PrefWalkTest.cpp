// The preferences in the program on a real window, over the pilot's own preferences store: the
// dialog opens on the graphics page, the gameplay levels score 25, 60, 100 and 140 %, Ctrl+A
// typed by xdotool on the Pause row shows "Cntrl + A", OK asks box 43 and Yes keeps the binding,
// which the next start reads back from the pilot's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/GameOptionsRecord.h"
#include "app/MessageBoxQueue.h"
#include "gamedb/PreferencesManager.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "shell/GameplayWnd.h"
#include "shell/GraphWnd.h"
#include "shell/KeyboardWnd.h"
#include "shell/ShellWnd.h"
#include "shell/dlgPref.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;
namespace fs = std::filesystem;

namespace {

// xdotool in the background; done() turns true once it has typed everything.
class Typist {
public:
    explicit Typist(std::string root) : _marker(root + "/typed") {}
    void type(const std::string& commands) {
        fs::remove(_marker);
        const std::string cmd = "(xdotool search --sync --name \"" + std::string(CMainWindow::kTitle) +
                                "\" windowfocus --sync " + commands + "; touch '" + _marker + "') >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    bool done() const { return fs::exists(_marker); }

private:
    std::string _marker;
};

constexpr int kPauseAction = 2, kCtrlA = 0x0011001E;

dlgPref* openDialog() {
    for (ui::Handle w : ui::topLevelWindows())
        if (auto* d = dynamic_cast<dlgPref*>(AppWindow::fromHandle(w))) return d;
    if (theMainWindow)
        for (ui::Handle w : ui::ownedPopups(static_cast<ui::Handle>(theMainWindow->handle())))
            if (auto* d = dynamic_cast<dlgPref*>(AppWindow::fromHandle(w))) return d;
    return nullptr;
}

int pauseBinding() {
    const PreferencesManager& m = PreferencesManager::instance();
    for (int i = 0; i < m.keyMappingCount(); ++i)
        if (m.keyMappings()[i].actionId == kPauseAction) return m.keyMappings()[i].keyboardEvent;
    return -1;
}

// Runs the program until the check answers true once the shell shows a screen (or 60 s pass),
// then leaves it.
void runProgram(const std::function<bool()>& check) {
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const uint32_t start = plat::time::tickMs();
    bool done = false;
    ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || !theMainWindow->handle()) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (done) return more;
        if (plat::time::tickMs() - start > 60000 ||
            (theMainWindow->shellWnd().getCurrentScreenId() != ShellWnd::kNoScreen && check())) {
            done = true;
            ui::post(main, 1374, 0, 0);
            return false;
        }
        return more;
    });
    app.ExitInstance();
}

TEST(PrefWalk, LevelsScoreAndABindingSurvivesARestart) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string root = prepareRun({});
    Typist typist(root);
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return int(kAnswerYes);
    });
    struct Seen {
        bool graphics = false, closed = false;
        std::vector<int> scores;
        std::string keyText;
    } seen;
    int step = 0, waited = 0;
    // The dialog runs its own loop: a thread timer drives it from inside.
    const uintptr_t timer = ui::setThreadTimer(50, [&](uintptr_t) {
        dlgPref* d = openDialog();
        if (!d) return;
        switch (step) {
        case 0:
            seen.graphics = dynamic_cast<GraphWnd*>(d->currentPage()) && d->currentPage()->pageWindow();
            d->tabs().setCurTab(dlgPref::Gameplay, true);
            ++step;
            break;
        case 1: {
            auto* g = dynamic_cast<GameplayWnd*>(d->currentPage());
            if (!g) return;
            for (int i = 0; i < 4; ++i) {
                g->radio(i).setCheck(1, true);
                seen.scores.push_back(g->shownScore());
            }
            d->tabs().setCurTab(dlgPref::Keyboard, true);
            ++step;
            break;
        }
        case 2: {
            auto* k = dynamic_cast<KeyboardWnd*>(d->currentPage());
            if (!k) return;
            for (int i = 0; i < k->rowCount(); ++i)
                if (k->mapping(i).actionId == kPauseAction) k->list().setCurSel(i);
            ui::setFocus(k->list().window());
            // Held while the page reads the keyboard, as a player holds them.
            typist.type("keydown ctrl keydown a sleep 0.5 keyup a keyup ctrl");
            ++step;
            break;
        }
        case 3: {
            auto* k = dynamic_cast<KeyboardWnd*>(d->currentPage());
            const int sel = k ? k->list().getCurSel() : -1;
            if (sel < 0) return;
            seen.keyText = k->row(sel).keyText;
            if (seen.keyText != "Cntrl + A" && (!typist.done() || ++waited < 40)) return;
            ++step;
            d->onButton(dlgPref::kOk, 7);
            seen.closed = true;
            break;
        }
        default: break;
        }
    });
    bool posted = false;
    runProgram([&] {
        if (!posted) {
            ui::post(static_cast<ui::Handle>(theMainWindow->shellWnd().window()), ShellWnd::kNavigateMessage, 2, 3);
            posted = true;
        }
        return seen.closed;
    });
    ui::killTimer(nullptr, timer);
    EXPECT_TRUE(seen.graphics);
    EXPECT_EQ(seen.scores, (std::vector<int>{25, 60, 100, 140}));
    EXPECT_EQ(seen.keyText, "Cntrl + A");
    EXPECT_NE(std::find(asked.begin(), asked.end(), 43), asked.end());

    // The next start reads the binding from the pilot's tables.
    PreferencesManager::destroyInstance();
    int binding = -1;
    runProgram([&] { return binding = pauseBinding(), true; });
    EXPECT_EQ(binding, kCtrlA);

    // Flying with it: Ctrl+A held in the flight window pauses the game.
    {
        std::vector<std::string> args = {"vexa", "/f", "Single1.pms"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        plat::sys::setCommandLine(int(argv.size()), argv.data());
    }
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });
    PreferencesManager::destroyInstance();
    bool typed = false, paused = false, quitting = false;
    int flightBinding = -1;
    {
        CSimApp app;
        ASSERT_TRUE(app.InitInstance());
        const uint32_t start = plat::time::tickMs();
        uint32_t typedAt = 0;
        ui::run([&](int count) {
            const bool more = app.OnIdle(count);
            if (!theMainWindow || !theMainWindow->handle()) return false;
            const uint32_t now = plat::time::tickMs();
            const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
            if (!typed && t >= 2.0) {
                typed = true;
                typedAt = now;
                flightBinding = theGameOptions().actions[kPauseAction].keyboard;
                typist.type("keydown ctrl keydown a sleep 0.5 keyup a keyup ctrl");
            }

            paused = paused || isGamePaused();
            if (quitting) return more;
            if (paused || now - start > 180000 || (typed && now - typedAt > 90000)) {
                quitting = true;
                ui::post(static_cast<ui::Handle>(theMainWindow->handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
                return false;
            }
            return more;
        });
        app.ExitInstance();
    }
    plat::log::setCapture({});
    EXPECT_TRUE(typed) << "the mission did not fly 2 s";
    EXPECT_EQ(flightBinding, kCtrlA);
    EXPECT_TRUE(paused);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "the game is paused"), lines.end());

    MessageBoxQueue::setModalScript({});
    plat::sys::setProgramPathOverride("");
    std::filesystem::remove_all(root);
}

}  // namespace
