// The preferences in the program on a real window, over the pilot's own preferences store: the
// dialog opens on the graphics page, the gameplay levels score 25, 60, 100 and 140 % (each
// score rectangle against its golden), the sound tab's music slider moves the front end's
// music, Ctrl+A typed by xdotool on the Pause row shows "Cntrl + A", OK asks box 43 and Yes
// keeps the binding, which the next start reads back from the pilot's tables and shows on the
// keyboard page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "gamedb/PreferencesManager.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "SoundUnit/SoundWnd.h"
#include "platform/ini.h"
#include "platform/video/gfx2d.h"
#include "shell/GameplayWnd.h"
#include "shell/GraphWnd.h"
#include "shell/KeyboardWnd.h"
#include "shell/ShellWnd.h"
#include "shell/dlgPref.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;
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

// The score rectangle of the gameplay page as the window shows it.
g2::BitmapPtr scorePicture(GameplayWnd& g) {
    ui::updateNow(g.pageWindow(), true);
    const g2::BitmapPtr page = g2::composeWindow(g.pageWindow());
    const ui::Rect r = g.scoreRect();
    if (!page || r.width() <= 0 || r.height() <= 0) return nullptr;
    auto out = std::make_shared<g2::Bitmap>(r.width(), r.height(), 24);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) out->setColourAt(x, y, page->colourAt(r.left + x, r.top + y));
    return out;
}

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
    registerSoundPage();
    Typist typist(root);
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return int(kAnswerYes);
    });
    struct Seen {
        bool graphics = false, soundSliders = false, closed = false;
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
                expectGoldenPicture(scorePicture(*g), VEXA_TEST_DATA "/shell/golden",
                                    "pref_walk_score_" + std::to_string(seen.scores.back()));
            }
            d->tabs().setCurTab(dlgPref::Sound, true);
            ++step;
            break;
        }
        case 2: {
            // The sound tab's own page, its sliders windows of the page: the music one dragged.
            auto* sound = dynamic_cast<SoundWnd*>(d->currentPage());
            if (!sound) return;
            seen.soundSliders = sound->slider(SoundWnd::Music).window() &&
                                ui::getParent(sound->slider(SoundWnd::Music).window()) == sound->pageWindow();
            sound->slider(SoundWnd::Music).setPos(30);
            d->tabs().setCurTab(dlgPref::Keyboard, true);
            ++step;
            break;
        }
        case 3: {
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
        case 4: {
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
    // The music volume set on the sound tab is the front end's, written when the dialog went.
    EXPECT_TRUE(seen.soundSliders);
    plat::ini::clearCache();
    EXPECT_EQ(int(plat::ini::View(root + "/sim.ibx").getInt("MENU", "BackgroundVolume", -1)), 30);

    // The next start reads the binding from the pilot's tables, and the keyboard page shows it.
    PreferencesManager::destroyInstance();
    int binding = -1;
    std::string shownAfterRestart;
    bool reopened = false;
    const uintptr_t again = ui::setThreadTimer(50, [&](uintptr_t) {
        dlgPref* d = openDialog();
        if (!d || !shownAfterRestart.empty()) return;
        if (!dynamic_cast<KeyboardWnd*>(d->currentPage())) {
            d->tabs().setCurTab(dlgPref::Keyboard, true);
            return;
        }
        auto* k = static_cast<KeyboardWnd*>(d->currentPage());
        for (int i = 0; i < k->rowCount(); ++i)
            if (k->mapping(i).actionId == kPauseAction) shownAfterRestart = k->row(i).keyText;
        d->onButton(dlgPref::kCancel, 7);
    });
    runProgram([&] {
        if (!reopened) {
            binding = pauseBinding();
            ui::post(static_cast<ui::Handle>(theMainWindow->shellWnd().window()), ShellWnd::kNavigateMessage, 2, 3);
            reopened = true;
        }
        return !shownAfterRestart.empty();
    });
    ui::killTimer(nullptr, again);
    EXPECT_EQ(binding, kCtrlA);
    EXPECT_EQ(shownAfterRestart, "Cntrl + A");

    MessageBoxQueue::setModalScript({});
    plat::sys::setProgramPathOverride("");
    std::filesystem::remove_all(root);
}

}  // namespace
