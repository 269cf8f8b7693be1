// A recorded flight end to end, on a real window: "/f Single1.pms" with the Demo pilot's
// mission-recording switch flies 30 s and ends the mission, which leaves
// resource/recorder/lastMission.rec; the dump tool reads it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SimUnit/GameEvent.h"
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
    if (const char* keep = std::getenv("VEXA_KEEP_REC")) fs::copy_file(rec, keep, fs::copy_options::overwrite_existing);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
