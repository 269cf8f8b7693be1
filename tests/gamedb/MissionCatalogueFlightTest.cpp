// The catalogue end to end, on a real window: a user mission found on the search path is
// registered, briefed and flown by its file name; a file that is not there is said so and the
// shell stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {
// Binary mode keeps every byte as stored, which the BMP reading needs. A file that cannot be
// opened gives an empty string, so a missing file shows up as a failed content check in the tests.
std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels are read as three-byte triples from byte 54, just past the two standard BMP headers, and
// each triple is packed into one integer so the set keeps distinct colours. A string too short to
// hold a pixel gives 0.
size_t colourCount(const std::string& bmp) {
    std::set<uint32_t> colours;
    for (size_t i = 54; i + 2 < bmp.size(); i += 3)
        colours.insert(uint32_t(uint8_t(bmp[i])) | uint32_t(uint8_t(bmp[i + 1])) << 8 | uint32_t(uint8_t(bmp[i + 2])) << 16);
    return colours.size();
}

// The MissionList record naming the file, as the admin file holds it ("" when none).
std::string missionListRecord(const std::string& adminFile, const std::string& fileName) {
    std::istringstream in(dumpFile(adminFile));
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        // Each line starting with a bracket switches the flag on or off, so a matching record in
        // another section is passed over. The bars around the name force a whole-field match:
        // Raid.pms does not match a NightRaid.pms field.
        if (!line.empty() && line[0] == '[') inList = line.rfind("[MissionList]", 0) == 0;
        else if (inList && line.rfind("Record", 0) == 0 && line.find("|" + fileName + "|") != std::string::npos)
            return line;
    }
    return "";
}

// The script lambdas refer to locals of the test, so they must be dropped before the test returns.
// Both resets come before the failure check, so they happen even when the tree is kept.
void cleanUp(const std::string& root) {
    plat::sys::setProgramPathOverride("");
    MessageBoxQueue::setModalScript({});
    if (::testing::Test::HasFailure()) {
        std::printf("the run tree is kept in %s\n", root.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
}  // namespace

TEST(MissionCatalogueFlight, AUserMissionIsRegisteredBriefedAndFlownByItsFileName) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "NightRaid.pms"});
    const std::string admin = root + "/Resource/Missions/admin.ini";
    ASSERT_TRUE(fs::exists(root + "/Resource/Missions/Ume/NightRaid.pms"));
    // With no record beforehand, the one found after the run must have been written by it.
    ASSERT_EQ(missionListRecord(admin, "NightRaid.pms"), "") << "the sample tree registers it only at the start";

    std::vector<int> boxes;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& b) {
        boxes.push_back(b.number());
        return b.enterAnswer();
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    // Stage 0 waits for flight, 1 means the shot was requested, and 99 means time ran out.
    int stage = 0, missionId = -1;
    std::string shot;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        // The idle call may leave no main window, so the pointer is tested before its handle is
        // used.
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 150000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        // All conditions must hold together: at 2.0 s with only 29 frames drawn the test keeps
        // waiting. A picture still fading in could spoil the colour count.
        if (stage == 0 && t >= 2.0 && !bridge.fadingIn() && bridge.framesRendered() >= 30) {
            // The number is read during flight; -1 stands for no loader and fails the range check
            // below.
            missionId = theMissionLoader ? theMissionLoader->missionId() : -1;
            ui::send(main, 1330, 151, 0);
            shot = bridge.lastScreenshot();
            ui::post(main, 1374, 0, 0);
            stage = 1;
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 1) << "the mission did not fly 2 s";
    EXPECT_TRUE(boxes.empty());
    // User missions are numbered from 10000 on; the sample quick mission holds 10000.
    EXPECT_GE(missionId, 10000);
    const std::string record = missionListRecord(admin, "NightRaid.pms");
    // The leading equals sign pins the whole number: for 10001 the text sought is
    // =10001|NightRaid|NightRaid.pms|.
    EXPECT_NE(record.find("=" + std::to_string(missionId) + "|NightRaid|NightRaid.pms|"), std::string::npos) << record;
    const std::string brief = dumpFile(root + "/Resource/Brief/User_Created/NightRaid.rtf");
    EXPECT_EQ(brief.rfind("{\\rtf", 0), 0u) << brief.substr(0, 80);
    EXPECT_NE(brief.find("Night raid for "), std::string::npos);
    // An empty brief would pass this check, so it relies on the two before it.
    EXPECT_EQ(brief.find("<callsign>"), std::string::npos) << "the pilot's callsign is put in";
    ASSERT_FALSE(shot.empty());
    EXPECT_GE(colourCount(dumpFile(root + "/" + shot)), 64u);
    cleanUp(root);
}

TEST(MissionCatalogueFlight, AMissingFileIsSaidAndTheShellStaysOpen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Gone.pms"});
    std::string said;
    plat::log::setCapture([&](plat::log::Level level, const std::string& text) {
        if (level == plat::log::Level::Error) said += text + "\n";
    });
    std::vector<int> boxes;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& b) {
        boxes.push_back(b.number());
        return b.enterAnswer();
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool flew = false, posted = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        if (playerEntity) flew = true;
        // The shell gets three seconds in which a flight could wrongly start, and the flag makes
        // the post happen once.
        if (!posted && plat::time::tickMs() - start > 3000) {
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            posted = true;
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(flew);
    EXPECT_EQ(boxes, std::vector<int>{10}) << "the box that says the mission was not loaded";
    // The capture writes into a local string, so it is released before that string goes away.
    plat::log::setCapture({});
    EXPECT_NE(said.find("the mission file \"Gone.pms\""), std::string::npos) << said;
    cleanUp(root);
}
