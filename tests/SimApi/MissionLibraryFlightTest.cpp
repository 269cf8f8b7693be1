// Single1 flown by our own mission library on a real window: "/f Single1.pms" in a copy of
// the run tree whose settings hand the entities to the library, 30 s of simulation time, and
// the program's end by message 1374.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "debrief/MissionMessage.h"
#include "debrief/MissionMessageLog.h"
#include "mission/MissionLoader.h"
#include "platform/dl.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a caller notices only
// through what it then fails to find in the text. Binary mode keeps the line ends as they are,
// which matters because overlaySettings writes the same text back.
std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts plain substrings, and the search resumes one character after each hit. A pattern that
// ends in a number therefore also matches longer numbers: "at 5" would count "at 5.5" too.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The settings of the copy: the mission library drives the entities, Truck1's lines logged.
void overlaySettings(const std::string& root) {
    std::string ibx = dumpFile(root + "/sim.ibx");
    const std::string off = "IsValidWithoutDll=0";
    const size_t at = ibx.find(off);
    // A fatal assertion in a helper returns from the helper only. The test asks HasFatalFailure()
    // right after the call for this reason, or it would go on with unchanged settings.
    ASSERT_NE(at, std::string::npos);
    ibx.replace(at, off.size(), "IsValidWithoutDll=1\r\nLogEntity1=Truck1");
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // cache and the settings object are dropped only afterwards, so that the next reading finds
    // the complete new file.
    std::ofstream(root + "/sim.ibx", std::ios::binary) << ibx;
    plat::ini::clearCache();
    SimSettings::destroy();
}

}  // namespace

TEST(MissionLibraryFlight, OurLibraryFliesSingle1) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    overlaySettings(root);
    if (HasFatalFailure()) return;
    fs::create_directories(root + "/Resource/Missions/Dlls");
    // In other letters than the mission name gives it.
    const std::string installed = root + "/Resource/Missions/Dlls/SINGLE1.SO";
    fs::copy_file(VEXA_TEST_MISSION, installed);
    // Our reference to the library the mission opens, for its trace.
    plat::dl::Library library = plat::dl::load(installed);
    ASSERT_NE(library, nullptr);
    // The function lives inside the library, so the pointer is good only while our reference is
    // held. The unload therefore comes after the last call of trace().
    auto trace = reinterpret_cast<const char* (*)()>(plat::dl::symbol(library, "testMissionTrace"));
    ASSERT_NE(trace, nullptr);

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool reached = false, ruleScan = true, welcomeLogged = false;
    int truckMotion = 0, austinCommand = 0;
    std::string traceAt30;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int n) {
        const bool more = app.OnIdle(n);
        // OnIdle may have closed the window, so the pointer is tested after it and before the
        // handle is taken.
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // Real time limit of 240000 ms, four minutes. It leaves by the same message as a good run,
        // but reached stays false and the assertion after the loop reports it. The unsigned
        // difference stays right when the tick counter wraps.
        if (plat::time::tickMs() - start > 240000) {
            ui::post(main, 1374, 0, 0);
            return false;
        }
        // The state is sampled once, in the first idle pass at or after 30 s. It is copied into
        // locals because the checks run only after ExitInstance.
        if (!reached && theSimGameEventHandler && theSimGameEventHandler->getSimTime() >= 30.0) {
            reached = true;
            traceAt30 = trace();
            CEntity* truck = EntityRegistry::findByName("Truck1");
            CEntity* austin = EntityRegistry::findByName("Austin2");
            // Starts as true and turns false only when both entities exist, both have a brain with
            // a character, and both update event ids are 0. The order of the tests keeps a null
            // pointer from being followed.
            ruleScan = !truck || !austin || !truck->brain() || !austin->brain() || truck->brain()->updateEventId() != 0 ||
                       austin->brain()->updateEventId() != 0 || !truck->brain()->getCharacter() ||
                       !austin->brain()->getCharacter();
            if (truck && truck->motion()) truckMotion = truck->motion()->currentMotionType();
            if (austin && austin->brain() && austin->brain()->commandCount() > 0)
                austinCommand = austin->brain()->command(austin->brain()->commandCount() - 1).number;
            MissionMessageLog* log = theMissionLoader ? theMissionLoader->messageLog() : nullptr;
            for (int i = 0; log && i < log->size(); ++i)
                if (log->at(i) && log->at(i)->type() == 14 && log->at(i)->getName() == "Welcome") welcomeLogged = true;
            ui::post(main, 1374, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << "the simulation did not reach 30 s\n" << trace();
    EXPECT_FALSE(ruleScan) << "the characters do not drive Truck1 and Austin2";
    // Welcome at 5 s, from the global character's timer.
    EXPECT_EQ(count(traceAt30, "GlobalCharacter notify 1 at 5"), 1) << traceAt30;
    EXPECT_TRUE(welcomeLogged);
    // The truck found its road and logs every 10 s; Austin2 navigates every 5 s.
    EXPECT_EQ(count(traceAt30, "path error 0"), 1) << traceAt30;
    EXPECT_EQ(truckMotion, 14);
    EXPECT_EQ(austinCommand, 11);
    // One call every 5 s gives about 30 / 5 = 6 by the sample; asking for 5 leaves room for the
    // one that falls on the limit.
    EXPECT_GE(count(traceAt30, "Austin2Character notify 3"), 5) << traceAt30;
    const int truckCalls = count(traceAt30, "Truck1Character notify 2");
    EXPECT_GE(truckCalls, 3) << traceAt30;
    const std::string behaviours = dumpFile(root + "/BehaviorsLog.txt");
    // The file is read after the program's end but compared with the calls counted at 30 s, so
    // both must agree. The newline count on the next line shows that the file holds nothing
    // besides the truck's lines.
    EXPECT_EQ(count(behaviours, "Truck1 on the road at"), truckCalls) << behaviours;
    EXPECT_EQ(count(behaviours, "\n"), truckCalls);
    plat::dl::unload(library);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    // The overload with an error code does not throw for a file system error, so a leftover file
    // cannot fail the test.
    fs::remove_all(root, ec);
}
