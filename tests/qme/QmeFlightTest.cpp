// A quick mission end to end, on a real window: vexa_qme builds it in a copy of the run tree
// from the editor's choices, the program flies it with /f: the sites, the enemies and the
// player's flight are there, the player airborne at the flight's height, a picture after 2 s,
// still flying after 20 s; then vexa_loadout writes and reads back a loadout file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CockpitRender/RenderBridge.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {
// A file that cannot be opened gives an empty string, so a missing file shows up as failed content
// checks.
std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the distinct three-byte pixels after the 54 header bytes of a 24-bit BMP. An empty or
// truncated file gives 0. Row padding is not skipped, so the result is a measure of variety, not
// an exact count.
size_t colourCount(const std::string& bmp) {
    std::set<uint32_t> colours;
    for (size_t i = 54; i + 2 < bmp.size(); i += 3)
        colours.insert(uint32_t(uint8_t(bmp[i])) | uint32_t(uint8_t(bmp[i + 1])) << 8 | uint32_t(uint8_t(bmp[i + 2])) << 16);
    return colours.size();
}

// Returns the raw status from std::system; the callers only compare it with 0, which means
// success.
int run(const std::string& command) { return std::system(command.c_str()); }

// Needs an entity with a motion object. Without a terrain API the ground counts as 0 and the plain
// z comes back.
float heightAboveGround(CEntity* e, double t) {
    const Pose p = e->motion()->getLocation(SimTime(t));
    return p.position.z - (theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.position.x, p.position.y) : 0.0f);
}
}  // namespace

TEST(QmeFlight, AGeneratedMissionFliesWithItsSitesEnemiesAndPlayer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    // The mission named here is the one the tool writes with --out below, so the tool has to run
    // before InitInstance.
    const std::string root = prepareRun({"/f", "QuickMission.pms"});
    const std::string built = root + "/qme.txt";
    ASSERT_EQ(run(std::string(VEXA_QME) + " " + root +
                  " --template QmeDefault.pms --theatre LasVegas --time 43200 --kind 3 --sam 2 --aaa 3"
                  " --flight AUSTIN:2:F16:CAP:5000 --flight CORVETTE:2:MiG29:CAP:5000 --target CONVOY --seed 7"
                  " --out QuickMission.pms > " + built),
              0);
    EXPECT_NE(dumpFile(built).find("entity Plane_AUSTIN_1 F16 Blue"), std::string::npos) << dumpFile(built);

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    // 0 waits for the first look, 1 has taken it, 2 has seen 20 s, and 99 means the time limit
    // struck.
    int stage = 0;
    // The idle callback only collects names and numbers; they are checked after ExitInstance, so a
    // failed assertion cannot leave the test with the program still running.
    std::set<std::string> present;
    std::string player, shot;
    float playerHeight = 0, playerHeightLater = 0;
    int missionId = -1, enemiesLater = 0;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // A limit of 200 s of real time, for a simulation that never starts or stalls. It posts
        // the same message as the normal end, and stage 99 then fails the assertion on stage 2.
        if (plat::time::tickMs() - start > 200000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        // Waiting for the end of the fade-in and for 30 frames keeps the picture from being taken
        // of a dark or unfinished scene.
        if (stage == 0 && t >= 2.0 && playerEntity && !bridge.fadingIn() && bridge.framesRendered() >= 30) {
            // Only the names found are kept, so comparing the sets later shows which entity is
            // missing.
            for (const char* name : {"SAM_1", "SAM_2", "AAA_1", "AAA_2", "AAA_3", "Plane_AUSTIN_1", "Plane_AUSTIN_2",
                                     "Plane_CORVETTE_1", "Plane_CORVETTE_2", "ConvoyTruck1"})
                if (EntityRegistry::findByName(name)) present.insert(name);
            player = playerEntity->descriptor()->name() ? playerEntity->descriptor()->name() : "";
            playerHeight = heightAboveGround(playerEntity, t);
            missionId = theMissionLoader ? theMissionLoader->missionId() : -1;
            // The next line reads the result, so this uses send, where the closing messages use
            // post.
            ui::send(main, 1330, 151, 0);
            shot = bridge.lastScreenshot();
            stage = 1;
        } else if (stage == 1 && t >= 20.0) {
            // If the player is gone by now the height stays 0 and the check against 500 fails.
            if (playerEntity) playerHeightLater = heightAboveGround(playerEntity, t);
            // Adds 1 for each plane still registered. The change of stage below keeps this from
            // running twice and counting them again.
            for (const char* name : {"Plane_CORVETTE_1", "Plane_CORVETTE_2"}) enemiesLater += EntityRegistry::findByName(name) != nullptr;
            ui::post(main, 1374, 0, 0);
            stage = 2;
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 2) << "the simulation did not reach 20 s";
    EXPECT_EQ(present, (std::set<std::string>{"SAM_1", "SAM_2", "AAA_1", "AAA_2", "AAA_3", "Plane_AUSTIN_1",
                                              "Plane_AUSTIN_2", "Plane_CORVETTE_1", "Plane_CORVETTE_2", "ConvoyTruck1"}));
    EXPECT_EQ(player, "Plane_AUSTIN_1");
    EXPECT_EQ(missionId, 10000);
    // Airborne at the flight's 5000 ft; 2 s of flight move it a little.
    EXPECT_NEAR(playerHeight, 1523.93f, 60.0f);
    // Metres, like the height above: 5000 ft x 0.3048 = 1524.
    EXPECT_GT(playerHeightLater, 500.0f) << "still flying after 20 s";
    EXPECT_EQ(enemiesLater, 2);
    ASSERT_FALSE(shot.empty());
    // A blank picture holds few colours; 64 or more means a scene was drawn.
    EXPECT_GE(colourCount(dumpFile(root + "/" + shot)), 64u);

    // A loadout written by the planner reads back and writes the same bytes.
    const std::string loadout = std::string(VEXA_LOADOUT) + " " + root + " QuickMission.pms --formation AUSTIN ";
    // The single quotes keep the shell from touching the backslashes. The saved file is read below
    // through a path with forward slashes.
    ASSERT_EQ(run(loadout + "--load 'Resource\\Loadouts\\F16\\AG.ldt' --set 0:AIM9M:1 --save 'Resource\\Loadouts\\F16\\Test.ldt' > /dev/null"), 0);
    ASSERT_EQ(run(loadout + "--load 'Resource\\Loadouts\\F16\\Test.ldt' --save 'Resource\\Loadouts\\F16\\Again.ldt' > /dev/null"), 0);
    const std::string first = dumpFile(root + "/Resource/Loadouts/F16/Test.ldt");
    // The command sets only AIM9M, so MK82 on this station has to come from the loadout it started
    // with.
    EXPECT_NE(first.find("hardpoint3=MK82"), std::string::npos);
    EXPECT_EQ(dumpFile(root + "/Resource/Loadouts/F16/Again.ldt"), first);
    EXPECT_NE(run(loadout + "--set 2:MK82:99 > /dev/null"), 0) << "more than the station takes is refused";

    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    // The error_code form keeps a failed clean-up from throwing out of the test.
    fs::remove_all(root, ec);
}
