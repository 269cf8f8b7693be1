// The shell's screens reached as a player reaches them, by clicks on the main menu and the
// navigation menu's start buttons, in the program on a real window: a recording loaded on the
// playback screen, played fast and saved under its mission; the reference, the preferences
// cancelled, training with its mission picture, the pilot records, and the exit, which writes
// the front end's volumes and ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/RecordFile.h"
#include "multiplayer/RecordTrack.h"
#include "multiplayer/RecorderMarkerMessage.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenPlayback.h"
#include "shell/ScreenReference.h"
#include "shell/ScreenTraining.h"
#include "shell/ScreenWeb.h"
#include "shell/ShellWnd.h"
#include "shell/dlgPref.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

using shellwalk::click;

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

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool enabled(SkinButton* b) { return b && b->window() && ui::isEnabled(b->window()); }

// A recording of Single1 through the recorder's own file writer: the entity track's start and end
// markers, the events index and an empty camera track.
void writeRecording(const std::string& path, double length, const std::vector<RecordingEvent>& events) {
    RecordFile f;
    ASSERT_TRUE(f.openWrite(path)) << path;
    f.writePlaceholder(RecordingHeader::kBytes);
    f.writeString("Single1");
    f.writeString("");
    uint8_t bytes[RecordTrack::kPendingBytes];
    for (const auto& [kind, time] : {std::pair{0, 0.0}, std::pair{1, length}}) {
        const int n = RecordTrack::encode(RecorderMarkerMessage(kind), bytes);
        ASSERT_GT(n, 0);
        f.writeRecord(time, bytes, n);
    }
    RecordingHeader h;
    h.version = RecordingHeader::kVersion;
    h.length = length;
    h.indexOffset = uint32_t(f.tell());
    std::string count;
    count.push_back(char(4));
    plat::le::put32(count, uint32_t(events.size()));
    count.push_back(char(4));
    f.writeBytes(count.data(), int64_t(count.size()));
    for (const RecordingEvent& e : events)
        f.writeRecord(e.time, reinterpret_cast<const uint8_t*>(e.text.c_str()), int(e.text.size()) + 1);
    h.userMissionOffset = h.cameraOffset = uint32_t(f.tell());
    uint8_t head[RecordingHeader::kBytes];
    h.write(head);
    ASSERT_TRUE(f.overwrite(0, head, sizeof head));
    f.close();
}

// A start button as a player reaches it: on the main screen its menu button; elsewhere the
// navigation menu's opener, the entry's group (resting on its top entry opens it), then the entry.
// One posting per call; true once the entry's click is posted.
class StartButtons {
public:
    bool press(ui::Handle main, ShellWnd& shell, int button) {
        NavigationWnd& nav = shell.navigation();
        if (auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen())) {
            static constexpr int kCommands[ScreenMain::kButtons] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 3, 6, 5};
            for (int i = 0; i < ScreenMain::kButtons; ++i)
                if (kCommands[i] == button && m->menuButton(i).window()) {
                    click(main, m->menuButton(i).window());
                    return true;
                }
            return false;
        }
        switch (_stage) {
        case 0:
            if (!nav.opener().window() || !ui::isVisible(nav.opener().window())) return false;
            click(main, nav.opener().window());
            _stage = 1;
            return false;
        case 1: {
            if (!nav.isShown()) return false;
            const int top = button <= 5 ? button : button == 6 ? 0 : button <= 11 ? 1 : 2;
            const ui::Point p = shellwalk::middle(main, nav.startButton(top).window());
            ui::post(main, ui::WM_MOUSEMOVE, 0, shellwalk::at(p.x, p.y));
            _stage = 2;
            return false;
        }
        default:
            if (!nav.startButton(button).window() || !ui::isVisible(nav.startButton(button).window())) return false;
            click(main, nav.startButton(button).window());
            _stage = 0;
            return true;
        }
    }

private:
    int _stage = 0;
};

// The 3D view's rectangle in the main window's picture: the replay draws there.
ui::Rect viewMask(ui::Handle main, ui::Handle view) {
    if (!view) return {};
    const ui::Rect r = ui::getWindowRect(view);
    const ui::Point o = ui::clientToScreen(main, {0, 0});
    return {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

std::string golden() { return VEXA_TEST_DATA "/shell/golden"; }

// The file chooser while it is open.
ui::Handle openChooser() {
    std::vector<ui::Handle> all = ui::topLevelWindows();
    if (theMainWindow) {
        const std::vector<ui::Handle> owned = ui::ownedPopups(static_cast<ui::Handle>(theMainWindow->handle()));
        all.insert(all.end(), owned.begin(), owned.end());
    }
    // The one modal popup that is no window of the program's own classes.
    for (ui::Handle w : all)
        if (ui::isVisible(w) && ui::inModal(w) && !AppWindow::fromHandle(w)) return w;
    return nullptr;
}

TEST(ShellScreensWalk, ARecordingLoadedPlaysFastAndIsSavedUnderItsMission) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    const std::string demo = root + "/Resource/Recorder/Demo/Demo.rec";
    ASSERT_TRUE(plat::fs::makeDirs(root + "/Resource/Recorder/Demo"));
    writeRecording(demo, 60.0, {{12.0, "Austin1 took off"}, {34.5, "Fulcrum1 destroyed by an AIM-9"}, {58.0, "Austin1 landed"}});
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return int(kAnswerYes); });
    // The chooser runs its own loop: a thread timer types Enter into it as a player would, on the
    // folder first selected, then on the file it holds; the save chooser takes its offered name.
    std::vector<std::string> choosers;
    int enters = 0, step = 0, settle = 0;
    const uintptr_t timer = ui::setThreadTimer(50, [&](uintptr_t) {
        const ui::Handle c = openChooser();
        if (!c || ++settle < 4) return;  // the chooser has taken the last key and painted
        settle = 0;
        const std::string title = step < 7 ? "Open" : "Save as";
        const g2::BitmapPtr picture = g2::composeWindow(c);
        if (title == "Open") {
            // Its second line names the folder, which lies in a temporary run tree.
            const ui::Rect folderLine{0, 20, 420, 42};
            if (enters == 0) expectGoldenPicture(picture, golden(), "walk_chooser_recorder", folderLine);
            if (enters == 1) expectGoldenPicture(picture, golden(), "walk_chooser_demo", folderLine);
            if (enters >= 2) return;
        }
        choosers.push_back(title);
        ++enters;
        ui::post(c, ui::WM_KEYDOWN, 0x0D, 0);
    });
    struct Seen {
        bool onlyLoad = false, loaded = false, moved = false, saved = false;
        int events = 0, from = -1, to = -1;
        float speed = 0.0f;
        std::string file;
    } seen;
    StartButtons start;
    uint32_t playedAt = 0;
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool limited = false;
    const int code = shellwalk::run(
        app, 150000,
        [&](ui::Handle main, ShellWnd& shell, bool) {
            auto* p = dynamic_cast<ScreenPlayback*>(shell.currentScreen());
            switch (step) {
            case 0:
                if (shell.getCurrentScreenId() == 30) ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
                if (shell.getCurrentScreenId() == 0) ++step;
                return true;
            case 1:
                if (start.press(main, shell, 13)) ++step;
                return true;
            case 2:
                if (!p) return true;
                seen.onlyLoad = enabled(p->button(ScreenPlayback::kLoad)) && !enabled(p->button(ScreenPlayback::kSave)) &&
                                !enabled(p->button(ScreenPlayback::kPlay));
                expectGoldenPicture(g2::composeWindow(main), golden(), "walk_playback_empty");
                click(main, p->button(ScreenPlayback::kLoad)->window());
                ++step;
                return true;
            case 3:
                // The fly-now dialog loads the recording's mission; then its events are listed.
                if (!p || !p->loaded() || !enabled(p->button(ScreenPlayback::kPlay))) return true;
                seen.loaded = true;
                seen.file = p->currentFile();
                seen.events = p->eventsList().getCount();
                seen.from = p->slider().pos();
                expectGoldenPicture(g2::composeWindow(main), golden(), "walk_playback_events",
                                    viewMask(main, p->viewWnd().window()));
                click(main, p->button(ScreenPlayback::kPlay)->window());
                playedAt = plat::time::tickMs();
                ++step;
                return true;
            case 4:
                if (!p || plat::time::tickMs() - playedAt < 3000) return true;
                seen.to = p->slider().pos();
                seen.moved = seen.to > seen.from;
                click(main, p->button(ScreenPlayback::kFastDirect)->window());
                ++step;
                return true;
            case 5:
                if (!p || p->speed() != 2.0f) return true;
                click(main, p->button(ScreenPlayback::kFastDirect)->window());
                ++step;
                return true;
            case 6:
                if (!p || p->speed() != 4.0f) return true;
                seen.speed = p->videoControl().getSpeed(true);
                // The speed display writes "4.00" in its forward rectangle.
                expectGoldenPicture(g2::composeWindow(p->videoControl().window()), golden(), "walk_speed_4");
                click(main, p->button(ScreenPlayback::kSave)->window());
                ++step;
                return true;
            case 7:
                if (choosers.size() < 3) return true;
                seen.saved = true;
                ui::post(main, 1374, 0, 0);
                return false;
            default: return true;
            }
        },
        &limited);
    ui::killTimer(nullptr, timer);
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(limited) << "stopped at step " << step;
    EXPECT_TRUE(seen.onlyLoad);
    EXPECT_EQ(choosers, (std::vector<std::string>{"Open", "Open", "Save as"}));
    EXPECT_TRUE(seen.loaded);
    EXPECT_TRUE(endsWith(seen.file, "Demo/Demo.rec")) << seen.file;
    EXPECT_EQ(seen.events, 3);
    EXPECT_TRUE(seen.moved) << seen.from << " to " << seen.to;
    EXPECT_EQ(seen.speed, 4.0f);
    ASSERT_TRUE(seen.saved);
    // Saved under the mission's own folder, which the records tree lists.
    EXPECT_TRUE(plat::fs::isRegularFile(root + "/Resource/Recorder/Single1/recorded.rec"));
    plat::ini::clearCache();
    const plat::ini::View tree(root + "/Resource/Menu/Dat/RecordsTree.ini");
    EXPECT_EQ(tree.getInt("Recorder", "sfNum", 0), 1);
    char folder[64] = {0};
    tree.getString("Recorder", "sf1", "", folder, sizeof folder);
    EXPECT_STREQ(folder, "Single1");
    EXPECT_EQ(tree.getInt("Single1", "sfNum", -1), 0);
    plat::sys::setProgramPathOverride("");
}

TEST(ShellScreensWalk, StartButtonsReachEveryScreenAndTheExitEndsTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    dropVolumes(root + "/sim.ibx");
    std::vector<int> boxes;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        boxes.push_back(box.number());
        return int(kAnswerYes);
    });
    // The preferences run their own loop: a thread timer clicks their Cancel from inside.
    bool prefsSeen = false;
    int cancelClicks = 0, ticks = 0;
    const uintptr_t timer = ui::setThreadTimer(50, [&](uintptr_t) {
        dlgPref* d = openDialog();
        if (!d || !d->cancelButton().window() || !theMainWindow) return;
        prefsSeen = true;
        // Clicked again only when half a second has not closed them.
        if (ticks++ % 10 == 0) {
            click(static_cast<ui::Handle>(theMainWindow->handle()), d->cancelButton().window());
            ++cancelClicks;
        }
    });
    struct Seen {
        bool reference = false, records = false, exitScreen = false;
        int referenceRecord = -1;
        std::string referencePicture;
        int trainingRows = -1;
        std::string picture;
    } seen;
    // Each start button, with the screen it leads to (-1: none).
    struct Visit {
        int button, screen;
    };
    const std::vector<Visit> visits = {{14, 18}, {3, -1}, {8, 1}, {12, 17}, {5, 31}};
    size_t next = 0;
    int phase = -1, waited = 0, exitClicks = 0;
    uint32_t arrived = 0;
    StartButtons start;
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool limited = false;
    const int code = shellwalk::run(
        app, 150000,
        [&](ui::Handle main, ShellWnd& shell, bool more) {
            const int current = shell.getCurrentScreenId();
            if (phase == -1) {
                if (current == 30) ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
                if (current == 0) phase = 0;
                return true;
            }
            if (current == ShellWnd::kNoScreen || next >= visits.size()) return more;
            const Visit& v = visits[next];
            switch (phase) {
            case 0:
                if (start.press(main, shell, v.button)) phase = 1, waited = 0;
                return true;
            default:
                if (v.screen < 0) {
                    if ((!prefsSeen || openDialog()) && ++waited < 200) return true;
                    ++next, phase = 0;
                    return true;
                }
                if (current != v.screen) {
                    if (++waited > 200) ++next, phase = 0;  // missed: the checks below fail
                    return true;
                }
                if (v.screen == 18) {
                    auto* r = dynamic_cast<ScreenReference*>(shell.currentScreen());
                    if (!r) return true;
                    // Its panes are drawn once the loop has run a little.
                    if (!arrived) arrived = plat::time::tickMs();
                    if (plat::time::tickMs() - arrived < 1000) return true;
                    seen.reference = true;
                    seen.referenceRecord = r->currentRecord();
                    seen.referencePicture = r->pictureShown();
                    expectGoldenPicture(g2::composeWindow(main), golden(), "walk_reference");
                } else if (v.screen == 1) {
                    auto* t = dynamic_cast<ScreenTraining*>(shell.currentScreen());
                    if (!t) return true;
                    seen.trainingRows = t->missionList().getCount();
                    seen.picture = t->pictureShown();
                    expectGoldenPicture(g2::composeWindow(main), golden(), "walk_training");
                } else if (v.screen == 17) {
                    seen.records = true;
                    expectGoldenPicture(g2::composeWindow(main), golden(), "walk_pilot_records");
                } else if (v.screen == 31) {
                    // The exit's two pictures, each taken away by a click; the second ends the program.
                    auto* e = dynamic_cast<ScreenDemoExit*>(shell.currentScreen());
                    seen.exitScreen = e != nullptr;
                    if (e && e->exitWnd().window() && exitClicks < 2) {
                        click(main, e->exitWnd().window());
                        ++exitClicks;
                    }
                    return true;
                }
                ++next, phase = 0;
                return true;
            }
        },
        &limited);
    ui::killTimer(nullptr, timer);
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(limited) << "the exit did not end the program; at visit " << next;
    EXPECT_TRUE(seen.reference);
    // The first entry of the first category is shown as the screen opens.
    EXPECT_EQ(seen.referenceRecord, 0);
    EXPECT_TRUE(plat::fs::isRegularFile(seen.referencePicture)) << seen.referencePicture;
    EXPECT_TRUE(prefsSeen);
    EXPECT_EQ(cancelClicks, 1) << "the preferences' Cancel took more than one click";
    EXPECT_GT(seen.trainingRows, 0);
    // The first mission's picture, found under the resource folder.
    EXPECT_TRUE(endsWith(seen.picture, "\\Training1.bmp")) << seen.picture;
    EXPECT_TRUE(seen.records);
    // Exit asks first (box 7), then shows the closing screen.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), 7), boxes.end());
    EXPECT_TRUE(seen.exitScreen);
    EXPECT_EQ(exitClicks, 2);
    // The preferences, even cancelled, wrote the front end's three volumes.
    plat::ini::clearCache();
    const plat::ini::View settings(root + "/sim.ibx");
    for (const char* key : {"MasterVolume", "BackgroundVolume", "MenuSfxVolume"})
        EXPECT_NE(int(settings.getInt("MENU", key, -1)), -1) << key;
    plat::sys::setProgramPathOverride("");
}

// Each main-menu button that leads to a screen, clicked as a player clicks it: the screen it
// names opens and shows a picture of its own (not the menu's, not one flat colour); the web
// page shows inside the shell, its text on its white page. The navigation bar's main-menu
// command leads back each time.
TEST(ShellScreensWalk, EveryMainMenuButtonOpensAScreenThatShows) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    prepareRun({});
    std::vector<int> boxes;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        boxes.push_back(box.number());
        return int(kAnswerOk);
    });
    struct Button {
        int index, screen;
        const char* name;
    };
    const std::vector<Button> buttons = {{0, 15, "quick mission"}, {1, 1, "training"},  {2, 9, "single missions"},
                                         {3, 4, "campaigns"},      {4, 26, "multiplayer"}, {5, 17, "pilots"},
                                         {6, 25, "playback"},      {7, 18, "reference"}, {8, 28, "web"}};
    struct Seen {
        int screen = -1;
        double changed = 0;
        size_t colours = 0;
    };
    std::vector<Seen> seen(buttons.size());
    double pageWhite = 0, pageDark = 0;
    std::vector<uint32_t> menuPicture;
    size_t next = 0;
    int phase = -1, waited = 0;
    uint32_t arrived = 0;
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool limited = false;
    const int code = shellwalk::run(
        app, 150000,
        [&](ui::Handle main, ShellWnd& shell, bool more) {
            const int current = shell.getCurrentScreenId();
            if (next >= buttons.size()) {
                ui::post(main, 1374, 0, 0);
                return more;
            }
            const Button& b = buttons[next];
            switch (phase) {
            case -1:
            case 2:
                // To the main menu (from the start screen, then from each screen visited).
                if (current != 0) {
                    if (phase == -1 && current != 30) return true;
                    ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
                    phase = 3;
                    return true;
                }
                phase = 0;
                return true;
            case 3:
                if (current != 0 || !dynamic_cast<ScreenMain*>(shell.currentScreen())) return true;
                phase = 0;
                return true;
            case 0:
                if (!dynamic_cast<ScreenMain*>(shell.currentScreen())) return true;
                if (menuPicture.empty()) menuPicture = shellwalk::pixelsOver(main, shell.window());
                if (!shellwalk::clickMenuButton(main, shell, b.index)) return true;
                phase = 1, waited = 0, arrived = 0;
                return true;
            default: {
                if (current == 0 && ++waited < 100) return true;
                if (!arrived) arrived = plat::time::tickMs();
                // Its panes are drawn once the loop has run a little.
                if (plat::time::tickMs() - arrived < 800) return true;
                Seen& s = seen[next];
                s.screen = current;
                const std::vector<uint32_t> picture = shellwalk::pixelsOver(main, shell.window());
                std::vector<uint32_t> colours;
                size_t differ = 0, samples = 0;
                for (size_t i = 0; i < picture.size(); i += 7) {
                    ++samples;
                    if (i < menuPicture.size() && picture[i] != menuPicture[i]) ++differ;
                    if (colours.size() < 64 && std::find(colours.begin(), colours.end(), picture[i]) == colours.end())
                        colours.push_back(picture[i]);
                }
                s.changed = samples ? double(differ) / double(samples) : 0;
                s.colours = colours.size();
                if (auto* web = dynamic_cast<ScreenWeb*>(shell.currentScreen())) {
                    const std::vector<uint32_t> page = shellwalk::pixelsOver(main, web->container());
                    size_t white = 0, dark = 0;
                    for (uint32_t c : page) {
                        const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), bl = int(c >> 16 & 0xFF);
                        white += r > 240 && g > 240 && bl > 240;
                        dark += r < 80 && g < 80 && bl < 80;
                    }
                    if (!page.empty()) pageWhite = double(white) / double(page.size()), pageDark = double(dark) / double(page.size());
                }
                shellwalk::look(main, std::string("menu_button_") + std::to_string(b.index) + ".png");
                ++next, phase = 2;
                return true;
            }
            }
        },
        &limited);
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(limited) << "at button " << next;
    EXPECT_TRUE(boxes.empty()) << "box " << (boxes.empty() ? 0 : boxes[0]);
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(seen[i].screen, buttons[i].screen) << buttons[i].name;
        EXPECT_GT(seen[i].changed, 0.1) << buttons[i].name << ": the menu's picture stayed";
        EXPECT_GE(seen[i].colours, 8u) << buttons[i].name << ": a blank screen";
    }
    EXPECT_GT(pageWhite, 0.3) << "the web page's white background";
    EXPECT_GT(pageDark, 0.005) << "the web page's text";
    plat::sys::setProgramPathOverride("");
}

}  // namespace
