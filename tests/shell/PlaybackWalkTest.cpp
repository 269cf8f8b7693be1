// The last mission replayed in the program on a real window: Single1 flown for 20 s with mission
// recording on and ended; the debriefing's Playback opens the last mission's replay, which loads
// "lastMission.rec" by itself; Play, then Fast shows speed 2 in the speed display; Escape turns to
// the map page and Escape back to the playback page; the view presents the replay's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "kernel/GameplayOptions.h"
#include "platform/fs.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"
#include "shell/ScreenDebrief.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenPlaybackLastMission.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

using shellwalk::click;

// Escape typed by xdotool into the focused main window, in the background.
void escape(ui::Handle) {
    const std::string cmd = "(xdotool search --sync --name \"" + std::string(CMainWindow::kTitle) +
                            "\" windowfocus --sync key Escape) >/dev/null 2>&1 &";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(PlaybackWalk, TheLastMissionReplaysFromTheDebriefing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string root = prepareRun({});
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return kAnswerYes; });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        bool recorded = false, playbackOffered = false, loaded = false, viewShown = false, mapPage = false,
             backOnPlayback = false;
        float speed = 0.0f, shownSpeed = 0.0f;
        int viewPixels = 0;
        std::string file;
    } seen;
    int step = 0, waits = 0;
    const int code = shellwalk::run(app, 170000, [&](ui::Handle main, ShellWnd& shell, bool) {
        auto* playback = dynamic_cast<ScreenPlaybackLastMission*>(shell.currentScreen());
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
            ++step;
            break;
        case 1: {
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            if (!m) return true;
            click(main, m->menuButton(2).window());
            ++step;
            break;
        }
        case 2: {
            auto* s = dynamic_cast<ScreenSingleMissions*>(shell.currentScreen());
            if (!s) return true;
            GameplayOptions::instance().set(GameplayOptions::MissionRecording, true);
            click(main, s->loadButton().window());
            ++step;
            break;
        }
        case 3:
            if (!theSimGameEventHandler || theSimGameEventHandler->getSimTime() < 20.0) return true;
            theMainWindow->endMission();
            SimGlobals::instance().shellNotifier().notify(21, nullptr);
            ++step;
            break;
        case 4: {
            auto* d = dynamic_cast<ScreenDebrief*>(shell.currentScreen());
            if (!d || !shell.exists()) return true;
            seen.recorded = plat::fs::isRegularFile(root + "/resource/recorder/lastMission.rec");
            seen.playbackOffered = d->button(ScreenDebrief::kPlayback).window() != nullptr;
            if (!seen.playbackOffered) {
                ui::post(main, 1374, 0, 0);
                return false;
            }
            click(main, d->button(ScreenDebrief::kPlayback).window());
            ++step;
            break;
        }
        case 5:
            if (!playback || !playback->loaded()) return true;
            seen.loaded = true;
            seen.file = playback->currentFile();
            click(main, playback->button(ScreenPlayback::kPlay)->window());
            ++step;
            break;
        case 6:
            if (!playback || playback->speed() != 1.0f) return true;
            click(main, playback->button(ScreenPlayback::kFastDirect)->window());
            ++step;
            break;
        case 7:
            if (!playback || playback->speed() != 2.0f) return true;
            seen.speed = playback->speed();
            seen.shownSpeed = playback->videoControl().getSpeed(true);
            seen.viewShown = playback->viewWnd().exists();
            // The replay's frame the view presents: the back buffer's part of the view's size
            // is not black.
            if (plat::surf::Surface* back = theCLTgenAPI ? theCLTgenAPI->getBackBuffer() : nullptr) {
                const ui::Rect c = playback->viewWnd().clientRect();
                plat::surf::LockInfo li;
                if (back->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY) == plat::surf::DD_OK) {
                    const plat::surf::PixelFormat& f = back->desc().format;
                    const int bytes = std::max(1, f.bits / 8);
                    for (int y = 0; y < std::min(c.height(), back->desc().height); y += 8)
                        for (int x = 0; x < std::min(c.width(), back->desc().width); x += 8) {
                            uint32_t raw = 0;
                            std::memcpy(&raw, li.pixels + size_t(y) * size_t(li.pitch) + size_t(x * bytes), size_t(bytes));
                            seen.viewPixels += (plat::surf::unpackColour(f, raw) & 0xFFFFFF) != 0;
                        }
                    back->unlock();
                }
            }
            escape(main);
            ++step;
            break;
        case 8:
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kMapPage) {
                // Typed again until the window has it.
                if (++waits % 50 == 0) escape(main);
                return true;
            }
            waits = 0;
            seen.mapPage = true;
            escape(main);
            ++step;
            break;
        case 9:
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kPlaybackPage) {
                if (++waits % 50 == 0) escape(main);
                return true;
            }
            seen.backOnPlayback = true;
            ui::post(main, 1374, 0, 0);
            return false;
        default: break;
        }
        return true;
    });
    MessageBoxQueue::setModalScript(nullptr);
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.recorded);
    EXPECT_TRUE(seen.playbackOffered);
    EXPECT_TRUE(seen.loaded) << "stopped at step " << step;
    EXPECT_EQ(seen.file, "resource\\recorder\\lastMission.rec");
    EXPECT_EQ(seen.speed, 2.0f);
    EXPECT_EQ(seen.shownSpeed, 2.0f);
    EXPECT_TRUE(seen.viewShown);
    EXPECT_GT(seen.viewPixels, 100);
    EXPECT_TRUE(seen.mapPage);
    EXPECT_TRUE(seen.backOnPlayback);
}

}  // namespace
