// Single1 flown twice by the sample pilot in a real window, each flight ended from the keyboard's
// end-mission command: the pilot's file then holds both flights, stamped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "debrief/CareerTable.h"
#include "kernel/FileStamp.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tables/TablesManager.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

namespace {

constexpr int kEndMissionCommand = 140;

// Reads 0.0 while the handler is still null, so flyOnce can ask on every idle pass and its test
// for 2.0 simply stays false.
double simTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// One flight of Single1 in the run tree at root; the log lines of the pilot and the career.
std::vector<std::string> flyOnce(const std::string& root) {
    std::vector<std::string> lines;
    std::vector<std::string> args = {"vexa", "/f", "Single1.pms"};
    // argv points into the strings of args, so args must stay alive and unchanged while the app
    // may read its command line.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    plat::sys::setProgramPathOverride(root + "/vexa");
    plat::sys::setCommandLine(int(argv.size()), argv.data());
    // Both flights run in one process, so ini data cached by the first is dropped here and the
    // second reads the files as they now stand on disk.
    plat::ini::clearCache();
    SimSettings::destroy();
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        lines.push_back(text);
    });
    // Modal boxes are answered here; boxes waiting in the message box queue are closed with the
    // same answer in the idle callback.
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return kAnswerYes; });
    CSimApp app;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(app.InitInstance());
    bool ended = false, closing = false;
    const uint32_t start = plat::time::tickMs();
    ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        // Comes before the handle is taken, because OnIdle may run while there is no main window.
        if (!theMainWindow) return false;
        const auto main = static_cast<ui::Handle>(theMainWindow->handle());
        // The latch posts the command once, though the time stays past 2.0 on later passes.
        if (!ended && simTime() >= 2.0) {
            ended = true;
            ui::post(main, CMainWindow::kCommandMessage, kEndMissionCommand, 0);
        }
        if (theMessageBoxQueue().current()) theMessageBoxQueue().close(kAnswerYes);
        bool written = false;
        // rfind from position 0 matches only at the start of a line, so any line beginning with
        // "career: " counts as the record being written.
        for (const std::string& l : lines) written = written || l.rfind("career: ", 0) == 0;
        // After 180 seconds the window is closed even without a career line, so a stuck flight
        // shows up as failed checks instead of a hang.
        if (!closing && (written || plat::time::tickMs() - start > 180000)) {
            closing = true;
            ui::post(main, CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    MessageBoxQueue::setModalScript(nullptr);
    // The capture refers to the local lines, so it must be removed before the function returns.
    plat::log::setCapture({});
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

}  // namespace

TEST(CareerFlight, TwoFlightsOfSingle1LandInDemosFile) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    // VEXA_ONE_FLIGHT limits the loop to one flight whatever its value, even an empty one.
    for (int flight = 1; flight <= (std::getenv("VEXA_ONE_FLIGHT") ? 1 : 2); ++flight) {
        const std::vector<std::string> lines = flyOnce(root);
        const std::string log = joined(lines);
        EXPECT_NE(log.find("pilot: Demo logged in"), std::string::npos) << "flight " << flight;
        // Shows only the last 4000 characters: a log of 10000 is cut from 6000, and a shorter one
        // is shown from 0 so the subtraction cannot wrap.
        EXPECT_NE(log.find("career: Single1 written for Demo"), std::string::npos)
            << "flight " << flight << "\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    }
    const std::string file = root + "/Pilots/Demo.ini";
    EXPECT_TRUE(verifyStamp(file));
    // A separate manager reads the files back from disk, independent of the tables the app held in
    // memory.
    TablesManager t(root + "/Resource/Missions/TablesStruct.ini");
    ASSERT_TRUE(t.loadData(file));
    ASSERT_TRUE(t.loadData(root + "/Resource/Missions/admin.ini")) << "the saved admin tables read cleanly";
    for (const char* name : {"MissionData", "FlightLevelData", "PlayerData"}) {
        const int32_t h = t.openTable(name, false);
        const plat::ini::View list(root + "/Resource/Simulation/TableLIST.ibx");
        // Columns come from field0, field1 and so on up to the first empty entry, and are added
        // before loadRecords reads the rows.
        for (int i = 0;; ++i) {
            const std::string field = list.getString(name, ("field" + std::to_string(i)).c_str(), "");
            if (field.empty()) break;
            t.addColumn(h, field);
        }
        t.loadRecords(h);
    }
    career::Table missions(&t, "MissionData"), levels(&t, "FlightLevelData"), players(&t, "PlayerData");
    const int32_t single = missions.find("MissionPtr", "Single1");
    ASSERT_GE(single, 0);
    EXPECT_EQ(missions.integer(single, "MissionPlayed"), 2);
    // Two flights still leave a single flight level record.
    EXPECT_EQ(levels.count(), 1);
    // The pilot's flown missions count the missions he has flown, not the flights.
    EXPECT_EQ(players.integer(players.find("PilotName", "Demo"), "NumberOfFlownMissions"), 1);
}
