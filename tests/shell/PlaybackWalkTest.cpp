// The last mission replayed in the program on a real window: Single1 flown for 20 s with mission
// recording on and ended; the debriefing's Playback opens the last mission's replay, which loads
// "lastMission.rec" by itself and lists the flight's events; Play runs the replay inside the
// screen's view (the picture moves between 1 s and 5 s, the cockpit shows the flown speed,
// throttle and load), Pause holds it, Reverse brings back the picture and the aircraft of 1 s;
// Fast shows speed 2 in the speed display; Load lists the last mission's recording; the Map tab
// shows the mission map with the aircraft on it, the Playback tab turns back, and so does Escape; the replay run out on the Map page
// leaves the screen answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/CockpitDisplayData.h"
#include "MMotion/MMotion.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/MessageBoxQueue.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"
#include "mission/MissionLoader.h"
#include "platform/fs.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/video/filechooser.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"
#include "shell/ScreenDebrief.h"
#include "shell/EventItem.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenPlaybackLastMission.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ShellWnd.h"
#include "shell/TacticalMapWnd.h"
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

// The view's picture: the back buffer's part of the view's size, every fourth pixel.
std::vector<uint32_t> viewPicture(ScreenPlayback& playback) {
    std::vector<uint32_t> out;
    plat::surf::Surface* back = theCLTgenAPI ? theCLTgenAPI->getBackBuffer() : nullptr;
    if (!back) return out;
    const ui::Rect c = playback.viewWnd().clientRect();
    plat::surf::LockInfo li;
    if (back->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY) != plat::surf::DD_OK) return out;
    const plat::surf::PixelFormat& f = back->desc().format;
    const int bytes = std::max(1, f.bits / 8);
    for (int y = 0; y < std::min(c.height(), back->desc().height); y += 4)
        for (int x = 0; x < std::min(c.width(), back->desc().width); x += 4) {
            uint32_t raw = 0;
            std::memcpy(&raw, li.pixels + size_t(y) * size_t(li.pitch) + size_t(x * bytes), size_t(bytes));
            out.push_back(plat::surf::unpackColour(f, raw) & 0xFFFFFF);
        }
    back->unlock();
    return out;
}

int lit(const std::vector<uint32_t>& p) {
    return int(std::count_if(p.begin(), p.end(), [](uint32_t c) { return c != 0; }));
}

// The share of points that differ, 0 to 1 (1 when the sizes differ).
double difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return double(n) / double(a.size());
}

double simTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : -1.0; }

Vec3 playerPosition() {
    MMotion* m = playerEntity ? playerEntity->motion() : nullptr;
    return m ? m->getPosition(SimTime(simTime())) : Vec3();
}

// What the cockpit shows of the flight: airspeed (knots), throttle (0 to 1), load factor.
struct Gauges {
    float knots = 0.0f, throttle = 0.0f, load = 0.0f;
};
Gauges gauges() {
    Gauges g;
    if (!cockpitSharedData) return g;
    g.knots = cockpitSharedData->hud().airspeed;
    g.throttle = cockpitSharedData->engine1().throttle;
    g.load = cockpitSharedData->hud().loadFactor;
    return g;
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
             mapShown = false, tabBack = false, viewBack = false, escapeToMap = false, backOnPlayback = false,
             endedOnMap = false, answersAfterEnd = false;
        double endTime = -1;
        int mapColours = 0, aircraftSymbols = 0;
        float speed = 0.0f, shownSpeed = 0.0f;
        int viewPixels = 0, events = 0, sliderAt5 = 0;
        std::string file, firstEvent;
        std::vector<std::string> loadListed;
        Gauges flown, replayed;
        // The view's pictures: at 1 s, 3 s and 5 s, paused twice, back at 1 s.
        std::vector<uint32_t> at1, at3, at5, paused, pausedLater, back;
        Vec3 at1Position, backPosition;
        double start = 0, at1Time = -1, at5Time = -1, pauseTime = -1, pauseTimeLater = -1, backTime = -1;
    } seen;
    int step = 0, waits = 0, phase = 0;
    std::vector<std::string> mapLog;
    const int code = shellwalk::run(app, 200000, [&](ui::Handle main, ShellWnd& shell, bool) {
        auto* playback = dynamic_cast<ScreenPlaybackLastMission*>(shell.currentScreen());
        switch (step) {
        case 0:
            if (shellwalk::mainMenuFromStart(shell)) ++step;
            break;
        case 1:
            if (shellwalk::clickMenuButton(main, shell, 2)) ++step;
            break;
        case 2:
            GameplayOptions::instance().set(GameplayOptions::MissionRecording, true);
            if (shellwalk::startMission(main, shell, phase)) ++step;
            break;
        case 3:
            if (!theSimGameEventHandler || theSimGameEventHandler->getSimTime() < 20.0) return true;
            seen.flown = gauges();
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
            seen.events = playback->eventsList().getCount();
            if (auto* row = dynamic_cast<EventItem*>(playback->eventsList().getItem(0))) seen.firstEvent = row->description;
            seen.start = simTime();
            click(main, playback->button(ScreenPlayback::kPlay)->window());
            ++step;
            break;
        case 6:
            // Past the view's fade-in, which goes by frames: on a busy machine it outlasts 1 s.
            if (!playback || simTime() < seen.start + 1.0 || SimGlobals::instance().renderBridge().fadingIn()) return true;
            seen.at1 = viewPicture(*playback);
            seen.at1Time = simTime();
            seen.at1Position = playerPosition();
            ++step;
            break;
        case 7:
            if (!playback || simTime() < seen.at1Time + 2.0) return true;
            seen.at3 = viewPicture(*playback);
            ++step;
            break;
        case 8:
            if (!playback || simTime() < seen.at1Time + 4.0) return true;
            seen.at5 = viewPicture(*playback);
            seen.at5Time = simTime();
            seen.replayed = gauges();
            seen.sliderAt5 = playback->slider().pos();
            click(main, playback->button(ScreenPlayback::kPause)->window());
            ++step;
            break;
        case 9:
            if (++waits < 10) return true;
            waits = 0;
            seen.paused = viewPicture(*playback);
            seen.pauseTime = simTime();
            ++step;
            break;
        case 10:
            if (++waits < 10) return true;
            waits = 0;
            seen.pausedLater = viewPicture(*playback);
            seen.pauseTimeLater = simTime();
            click(main, playback->button(ScreenPlayback::kPlayReverse)->window());
            ++step;
            break;
        case 11:
            if (!playback) return true;
            // Back at the first picture's time, or stopped at the recording's start.
            if (simTime() > seen.at1Time && ++waits < 600) return true;
            waits = 0;
            seen.back = viewPicture(*playback);
            seen.backTime = simTime();
            seen.backPosition = playerPosition();
            click(main, playback->button(ScreenPlayback::kPlay)->window());
            ++step;
            break;
        case 12:
            if (!playback || playback->speed() != 1.0f || !playback->forward()) return true;
            click(main, playback->button(ScreenPlayback::kFastDirect)->window());
            ++step;
            break;
        case 13:
            if (!playback || playback->speed() != 2.0f) return true;
            seen.speed = playback->speed();
            seen.shownSpeed = playback->videoControl().getSpeed(true);
            seen.viewShown = playback->viewWnd().exists();
            seen.viewPixels = lit(viewPicture(*playback));
            // The Load dialog lists what its folder holds; cancelled, the replay goes on.
            ui::setFileChooserScript([&](const ui::FileChooserParams& p, std::string&) {
                seen.loadListed = ui::listChooserFiles(p);
                return ui::IDCANCEL;
            });
            click(main, playback->button(ScreenPlayback::kLoad)->window());
            ++step;
            break;
        case 14:
            if (!playback || (seen.loadListed.empty() && ++waits < 100)) return true;
            waits = 0;
            ui::setFileChooserScript(nullptr);
            // The Map tab by the mouse: it disables itself under the press, which must not keep
            // the mouse captured.
            click(main, playback->button(ScreenPlayback::kFilterTab)->window());
            ++step;
            break;
        case 15:
            if (!playback || playback->page() != ScreenPlayback::kMapPage) {
                if (++waits > 500) step = 100;
                return true;
            }
            waits = 0;
            seen.mapPage = true;
            if (playback->map()) playback->map()->setDrawLog(&mapLog);
            ++step;
            break;
        case 16: {
            if (!playback || ++waits < 10) return true;
            waits = 0;
            TacticalMapWnd* map = playback->map();
            if (map) {
                map->setDrawLog(nullptr);
                seen.mapShown = ui::isVisible(map->window());
                if (const plat::gfx2d::Bitmap* b = map->backBuffer()) {
                    std::set<uint32_t> colours;
                    for (int y = 0; y < b->height(); y += 4)
                        for (int x = 0; x < b->width(); x += 4) colours.insert(b->colourAt(x, y));
                    seen.mapColours = int(colours.size());
                    for (const MapEntityInfo& e : map->entities()) {
                        if (e.kind != "aircraft") continue;
                        const std::string key = "symbol " + std::to_string(e.entityId) + " ";
                        for (const std::string& line : mapLog) {
                            if (line.rfind(key, 0) != 0) continue;
                            int x = -1, y = -1;
                            if (std::sscanf(line.c_str() + key.size(), "%d %d", &x, &y) == 2 && x >= 0 && y >= 0 &&
                                x < b->width() && y < b->height() && b->colourAt(x, y) != 0)
                                ++seen.aircraftSymbols;
                        }
                    }
                }
            }
            click(main, playback->button(ScreenPlayback::kPlaybackTab)->window());
            ++step;
            break;
        }
        case 17:
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kPlaybackPage) {
                if (++waits > 500) step = 100;
                return true;
            }
            waits = 0;
            seen.tabBack = true;
            seen.viewBack = playback->viewWnd().exists();
            escape(main);
            ++step;
            break;
        case 18:
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kMapPage) {
                // Typed again until the window has it.
                if (++waits % 50 == 0) escape(main);
                return true;
            }
            waits = 0;
            seen.escapeToMap = true;
            escape(main);
            ++step;
            break;
        case 19:
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kPlaybackPage) {
                if (++waits % 50 == 0) escape(main);
                return true;
            }
            seen.backOnPlayback = true;
            click(main, playback->button(ScreenPlayback::kFilterTab)->window());
            ++step;
            break;
        case 20:
            // The replay runs out on the Map page: it holds at its end, paused.
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kMapPage || !playback->button(ScreenPlayback::kPause)->isChecked() ||
                simTime() < playback->length() - 1.0) {
                if (++waits > 20000) step = 100;
                return true;
            }
            waits = 0;
            seen.endedOnMap = true;
            seen.endTime = simTime();
            click(main, playback->button(ScreenPlayback::kPlaybackTab)->window());
            ++step;
            break;
        case 21:
            if (!playback) return true;
            if (playback->page() != ScreenPlayback::kPlaybackPage) {
                if (++waits > 500) step = 100;
                return true;
            }
            seen.answersAfterEnd = playback->viewWnd().exists();
            ui::post(main, 1374, 0, 0);
            return false;
        case 100:
            ui::post(main, 1374, 0, 0);
            return false;
        default: break;
        }
        return true;
    });
    ui::setFileChooserScript(nullptr);
    MessageBoxQueue::setModalScript(nullptr);
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen.recorded);
    EXPECT_TRUE(seen.playbackOffered);
    ASSERT_TRUE(seen.loaded) << "stopped at step " << step;
    ASSERT_GT(step, 11) << "stopped at step " << step;
    EXPECT_EQ(seen.file, "resource\\recorder\\lastMission.rec");
    // The flight's mission log is the replay's events list.
    EXPECT_GT(seen.events, 0);
    EXPECT_EQ(seen.firstEvent, "Mission start.");
    // Played, the view moves on; paused, it holds; played backward, it comes back.
    const double moved = difference(seen.at1, seen.at5);
    EXPECT_GT(moved, 0.05);
    EXPECT_EQ(seen.pauseTime, seen.pauseTimeLater);
    EXPECT_EQ(difference(seen.paused, seen.pausedLater), 0.0);
    EXPECT_GT(difference(seen.at3, seen.at5), 0.0);
    EXPECT_LE(seen.backTime, seen.at1Time);
    EXPECT_LT(difference(seen.at1, seen.back), moved * 0.75) << "at " << seen.at1Time << " s, back " << seen.backTime << " s";
    // Where the aircraft flew at that time, as far as the time it came back to: at most a few
    // tenths of a second at the recorded speed.
    const float knotsToMetres = 0.5144445f;
    EXPECT_LE((seen.backPosition - seen.at1Position).length(),
              float(seen.at1Time - seen.backTime) * seen.flown.knots * knotsToMetres * 1.1f + 5.0f);
    // The slider follows the replay's own seconds.
    EXPECT_NEAR(seen.sliderAt5, int(seen.at5Time + 1.0), 1);
    // The cockpit shows what was flown.
    EXPECT_NEAR(seen.replayed.knots, seen.flown.knots, seen.flown.knots * 0.05f);
    EXPECT_GT(seen.flown.throttle, 0.1f);
    EXPECT_NEAR(seen.replayed.throttle, seen.flown.throttle, 0.01f);
    EXPECT_NEAR(seen.replayed.load, seen.flown.load, 0.2f);
    EXPECT_EQ(seen.speed, 2.0f);
    EXPECT_EQ(seen.shownSpeed, 2.0f);
    EXPECT_TRUE(seen.viewShown);
    EXPECT_GT(seen.viewPixels, 100);
    EXPECT_NE(std::find(seen.loadListed.begin(), seen.loadListed.end(), "lastMission.rec"), seen.loadListed.end());
    // The Map tab shows the mission map: the terrain's picture (a blank panel is one or two
    // colours) with the replayed aircraft's symbols on it; the Playback tab brings the view back.
    EXPECT_TRUE(seen.mapPage);
    EXPECT_TRUE(seen.mapShown);
    EXPECT_GT(seen.mapColours, 20);
    EXPECT_GT(seen.aircraftSymbols, 0);
    EXPECT_TRUE(seen.tabBack) << "stopped at step " << step;
    EXPECT_TRUE(seen.viewBack);
    EXPECT_TRUE(seen.escapeToMap);
    EXPECT_TRUE(seen.backOnPlayback);
    // Run out on the Map page, the replay holds there and the screen still answers the mouse.
    EXPECT_TRUE(seen.endedOnMap) << "stopped at step " << step;
    EXPECT_TRUE(seen.answersAfterEnd) << "ended at " << seen.endTime << " s";
}

}  // namespace
