// A recorded flight end to end, on a real window: "/f Single1.pms" with the Demo pilot's
// mission-recording switch flies 30 s and ends the mission, which leaves
// resource/recorder/lastMission.rec; the dump tool reads it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimulationClock.h"
#include "mission/MissionLoader.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/SimSession.h"
#include "multiplayer/MissionRecorder.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {
struct Sample {
    double time = -1.0;
    Vec3 position;
};
double distance(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
Vec3 playerPosition() {
    const double now = theSimulationClock ? theSimulationClock->getTime() : 0.0;
    return playerEntity && playerEntity->motion() ? playerEntity->motion()->getLocation(SimTime(now)).position : Vec3();
}
// Where the player's aircraft was in the recorded flight at these times.
Sample recorded[2];
std::string recordedFile;

std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(RecordedFlight, Single1LeavesARecordingThatReadsBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    const std::string rec = plat::fs::resolve(root + "/resource/recorder/lastMission.rec");
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0;
    bool recording = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - start > 120000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimGameEventHandler* h = theSimGameEventHandler;
        for (int i = 0; i < 2; ++i)
            if (h && recorded[i].time < 0 && h->getSimTime() >= 10.0 * (i + 1)) recorded[i] = {h->getSimTime(), playerPosition()};
        if (stage == 0 && h && h->getSimTime() >= 30.0) {
            recording = h->missionRecorder() && h->missionRecorder()->state() == MissionRecorder::Recording;
            theSimSession->postGameEventCallback(GameEvent::MissionEnd, 0, 0);
            stage = 1;
        } else if (stage == 1) {
            ui::post(main, 1374, 0, 0);
            stage = 2;
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 2) << dumpFile(root + "/error.c");
    EXPECT_TRUE(recording);
    ASSERT_TRUE(fs::exists(rec)) << dumpFile(root + "/error.c");
    const std::string listing = root + "/dump.txt";
    ASSERT_EQ(std::system((std::string(VEXA_RECDUMP) + " " + rec + " > " + listing).c_str()), 0) << dumpFile(listing);
    const std::string text = dumpFile(listing);
    EXPECT_NE(text.find("version 5\n"), std::string::npos) << text.substr(0, 2000);
    const double length = std::atof(text.c_str() + text.find("length ") + 7);
    EXPECT_NEAR(length, 30.0, 1.0);
    EXPECT_NE(text.find("id 23"), std::string::npos) << text.substr(0, 4000);
    // The entity track ends with the end marker.
    const size_t events = text.find("events ");
    ASSERT_NE(events, std::string::npos);
    EXPECT_NE(text.rfind("id 53", events), std::string::npos);
    recordedFile = dumpFile(rec);
    if (const char* keep = std::getenv("VEXA_KEEP_REC")) fs::copy_file(rec, keep, fs::copy_options::overwrite_existing);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The recording of the flight above, replayed by "/p": forward to 20 s the aircraft flies where it
// flew, backward to 10 s it is back where it was then, and at the start marker the replay pauses.
TEST(RecordedFlight, Single1ReplaysForwardAndBackward) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    ASSERT_FALSE(recordedFile.empty()) << "the recording test runs first";
    const std::string root = prepareRun({"/p", "resource\\recorder\\lastMission.rec"});
    {
        std::ofstream out(plat::fs::resolve(root + "/resource/recorder") + "/lastMission.rec", std::ios::binary);
        out << recordedFile;
    }
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0;
    double at20 = -1, at10 = -1, reversedTo = 1e9;
    bool pausedAtStart = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - start > 150000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimGameEventHandler* h = theSimGameEventHandler;
        MissionRecorder* r = h ? h->missionRecorder() : nullptr;
        if (!r || !r->isPlayingBack() || r->tracksNotOpened() || !theSimulationClock) return more;
        const double now = theSimulationClock->getTime();
        if (stage == 0 && now >= recorded[1].time) {
            at20 = distance(playerPosition(), recorded[1].position);
            r->playReverse();
            stage = 1;
        } else if (stage == 1 && now <= recorded[0].time) {
            at10 = distance(playerPosition(), recorded[0].position);
            stage = 2;
        } else if (stage == 2) {
            reversedTo = std::min(reversedTo, now);
            if (r->paused()) {
                pausedAtStart = true;
                ui::post(main, 1374, 0, 0);
                stage = 3;
            }
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 3) << dumpFile(root + "/error.c");
    // The recorded states come a few tenths of a second apart and a frame of the software
    // renderer takes as long: the replayed aircraft is within a second's flight of its track.
    const double speed = distance(recorded[0].position, recorded[1].position) / (recorded[1].time - recorded[0].time);
    EXPECT_GT(speed, 50.0);
    EXPECT_LT(at20, speed);
    EXPECT_LT(at10, speed);
    EXPECT_TRUE(pausedAtStart);
    EXPECT_LT(reversedTo, 1.0);
    std::fprintf(stderr, "replay: %.1f m at 20 s, %.1f m back at 10 s (%.0f m/s), stopped at %.2f s\n", at20, at10, speed, reversedTo);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
