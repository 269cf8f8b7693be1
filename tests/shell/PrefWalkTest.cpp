// The preferences in the program on a real window, over the pilot's own preferences store: the
// dialog opens on the graphics page, the gameplay levels score 25, 60, 100 and 140 % (each
// score rectangle against its golden), the sound tab's music slider moves the front end's
// music, a key typed by xdotool that another row holds asks the conflict box over the dialog,
// whose Yes clicked swaps the two keys, Ctrl+A on the Pause row shows "Cntrl + A", OK clicked
// asks box 43 over the dialog and its Yes clicked keeps the bindings, which the next start
// reads back from the pilot's tables and shows on the keyboard page; the program then started
// as a process of its own flies Single1, where Ctrl+A pauses the game and lets it go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "tests/support/ShellWalk.h"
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

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The program itself on the run tree as a process of its own, flying Single1; ended by its id.
class FlightProcess {
public:
    explicit FlightProcess(const std::string& root) : _root(root) {
        fs::copy_file(VEXA_RUN_TREE "/vexa", root + "/vexa", fs::copy_options::overwrite_existing);
        fs::remove(root + "/vexa.log");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
        env.emplace_back("ASAN_OPTIONS=detect_leaks=0");  // it is killed, not ended
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = root + "/vexa", f = "/f", mission = "Single1.pms";
        char* argv[] = {program.data(), f.data(), mission.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, (root + "/flight.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~FlightProcess() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && ::waitpid(_pid, &status, WNOHANG) == 0; ++i) plat::time::sleepMs(100);
        if (::waitpid(_pid, &status, WNOHANG) == 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &status, 0);
        }
    }
    bool started() const { return _pid > 0; }
    // Its log is written line by line, so a line is there once the program has said it.
    bool logShows(const std::string& text, int seconds) const {
        for (int i = 0; i < seconds * 4; ++i) {
            if (log().find(text) != std::string::npos) return true;
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) break;
            plat::time::sleepMs(250);
        }
        return log().find(text) != std::string::npos;
    }
    // Its own window focused, then the keys through the X server's test device to the focus
    // (with a window to send to, xdotool would send them as synthetic events).
    bool type(const std::string& keys) const {
        const std::string cmd = "timeout 60 xdotool search --sync --pid " + std::to_string(_pid) + " --name \"" +
                                std::string(CMainWindow::kTitle) + "\" windowfocus --sync >/dev/null && timeout 60 xdotool " + keys;
        return std::system(cmd.c_str()) == 0;
    }
    std::string log() const { return dump(_root + "/vexa.log"); }
    std::string output() const { return dump(_root + "/flight.out"); }

private:
    static std::string dump(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string _root;
    pid_t _pid = -1;
};

// The last lines of a text, for a failure's message.
std::string tail(const std::string& text, int lines) {
    size_t at = text.size();
    for (int n = 0; n <= lines; ++n) {
        if (at == 0 || (at = text.rfind('\n', at - 1)) == std::string::npos) return text;
    }
    return text.substr(at + 1);
}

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

int rowShowing(KeyboardWnd& k, const std::string& keyText) {
    for (int i = 0; i < k.rowCount(); ++i)
        if (k.row(i).keyText == keyText) return i;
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
    // Every box is answered on the screen, by the mouse.
    MessageBoxQueue::setModalScript({});
    struct Seen {
        bool graphics = false, soundSliders = false, closed = false;
        int soundNames = 0;
        std::vector<int> scores;
        std::string keyText, swappedTo, swappedFrom;
        double conflictShown = 0, keepShown = 0;
    } seen;
    int step = 0, waited = 0, compressRow = -1, thrustRow = -1;
    // The dialog runs its own loop, and each box one inside it: a thread timer drives them.
    const uintptr_t timer = ui::setThreadTimer(50, [&](uintptr_t) {
        dlgPref* d = openDialog();
        if (!d) return;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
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
            // Each slider's name stands left of it on the page (light text on the dark page).
            ui::updateNow(sound->pageWindow(), true);
            if (const g2::BitmapPtr page = g2::composeWindow(sound->pageWindow())) {
                const int left = ui::getWindowRect(sound->slider(SoundWnd::Master).window()).left -
                                 ui::getWindowRect(sound->pageWindow()).left;
                for (SoundWnd::Item k : {SoundWnd::Master, SoundWnd::Music, SoundWnd::Engine, SoundWnd::Effects,
                                         SoundWnd::Speech}) {
                    const ui::Rect r = ui::getWindowRect(sound->slider(k).window());
                    const int top = r.top - ui::getWindowRect(sound->pageWindow()).top;
                    int light = 0;
                    for (int y = std::max(top, 0); y < std::min(top + r.height(), page->height()); ++y)
                        for (int x = 0; x < std::min(left, page->width()); ++x) {
                            const uint32_t c = page->colourAt(x, y);
                            light += (c & 0xFF) > 120 && (c >> 8 & 0xFF) > 120 && (c >> 16 & 0xFF) > 120;
                        }
                    seen.soundNames += light > 20;
                }
            }
            sound->slider(SoundWnd::Music).setPos(30);
            d->tabs().setCurTab(dlgPref::Keyboard, true);
            ++step;
            break;
        }
        case 3: {
            // The time compression row gets the key that the first thrust row holds.
            auto* k = dynamic_cast<KeyboardWnd*>(d->currentPage());
            if (!k) return;
            compressRow = rowShowing(*k, "T"), thrustRow = rowShowing(*k, "1");
            if (compressRow < 0 || thrustRow < 0) {
                ADD_FAILURE() << "no rows with the keys T and 1";
                d->onButton(dlgPref::kCancel, 7);
                seen.closed = true;
                return;
            }
            k->list().setCurSel(compressRow);
            ui::setFocus(k->list().window());
            typist.type("keydown 1 sleep 0.5 keyup 1");
            ++step;
            break;
        }
        case 4: {
            // The conflict box is on the screen over the dialog, and a click answers it.
            CVexaMenuMsgBoxDlg* box = shellwalk::openBox(KeyboardWnd::kConflictBox);
            if ((!box || !typist.done()) && ++waited < 200) return;
            waited = 0;
            ++step;
            if (!box) return;
            seen.conflictShown = shellwalk::shownShare(*box);
            shellwalk::click(main, box->buttonWindow(kAnswerYes));
            break;
        }
        case 5: {
            auto* k = dynamic_cast<KeyboardWnd*>(d->currentPage());
            if (!k || theMessageBoxQueue().isOpen()) return;
            seen.swappedTo = k->row(compressRow).keyText, seen.swappedFrom = k->row(thrustRow).keyText;
            for (int i = 0; i < k->rowCount(); ++i)
                if (k->mapping(i).actionId == kPauseAction) k->list().setCurSel(i);
            // Held while the page reads the keyboard, as a player holds them.
            typist.type("keydown ctrl keydown a sleep 0.5 keyup a keyup ctrl");
            ++step;
            break;
        }
        case 6: {
            auto* k = dynamic_cast<KeyboardWnd*>(d->currentPage());
            const int sel = k ? k->list().getCurSel() : -1;
            if (sel < 0) return;
            seen.keyText = k->row(sel).keyText;
            // The keys let go while the window is still there: xdotool stops at a window that
            // has gone, and a key it leaves down on the X server is down for the next program.
            if ((!typist.done() || seen.keyText != "Cntrl + A") && ++waited < 200) return;
            waited = 0;
            ++step;
            shellwalk::click(main, d->okButton().window());
            break;
        }
        case 7: {
            CVexaMenuMsgBoxDlg* box = shellwalk::openBox(43);
            if (!box && ++waited < 200) return;
            ++step;
            if (box) {
                seen.keepShown = shellwalk::shownShare(*box);
                shellwalk::click(main, box->buttonWindow(kAnswerYes));
            }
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
        return seen.closed && !openDialog();
    });
    ui::killTimer(nullptr, timer);
    EXPECT_TRUE(seen.graphics);
    EXPECT_EQ(seen.scores, (std::vector<int>{25, 60, 100, 140}));
    // Both boxes stood over the dialog, whole, and a click answered them.
    EXPECT_GT(seen.conflictShown, 0.98);
    EXPECT_EQ(seen.swappedTo, "1");
    EXPECT_EQ(seen.swappedFrom, "T");
    EXPECT_EQ(seen.keyText, "Cntrl + A");
    EXPECT_GT(seen.keepShown, 0.98);
    EXPECT_EQ(openDialog(), nullptr);
    // The music volume set on the sound tab is the front end's, written when the dialog went.
    EXPECT_TRUE(seen.soundSliders);
    EXPECT_EQ(seen.soundNames, 5) << "sliders without their names";
    plat::ini::clearCache();
    EXPECT_EQ(int(plat::ini::View(root + "/sim.ibx").getInt("MENU", "BackgroundVolume", -1)), 30);

    // The next start reads the binding from the pilot's tables, and the keyboard page shows it.
    PreferencesManager::destroyInstance();
    int binding = -1;
    std::string shownAfterRestart, compressAfterRestart, thrustAfterRestart;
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
        if (compressRow >= 0 && thrustRow >= 0)
            compressAfterRestart = k->row(compressRow).keyText, thrustAfterRestart = k->row(thrustRow).keyText;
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
    EXPECT_EQ(compressAfterRestart, "1");
    EXPECT_EQ(thrustAfterRestart, "T");

    // Flying, Ctrl+A held and let go pauses the game, and again lets it go on.
    {
        FlightProcess flight(root);
        ASSERT_TRUE(flight.started());
        ASSERT_TRUE(flight.logShows("cockpit renderer:", 180)) << tail(flight.log(), 15) << tail(flight.output(), 15);
        plat::time::sleepMs(2000);
        const std::string ctrlA = "keydown ctrl keydown a sleep 0.3 keyup a keyup ctrl";
        ASSERT_TRUE(flight.type(ctrlA));
        EXPECT_TRUE(flight.logShows("the game is paused", 60)) << tail(flight.log(), 15);
        ASSERT_TRUE(flight.type(ctrlA));
        EXPECT_TRUE(flight.logShows("the game goes on", 60)) << tail(flight.log(), 15);
    }

    plat::sys::setProgramPathOverride("");
    std::filesystem::remove_all(root);
}

}  // namespace
