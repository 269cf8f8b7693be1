// Single1's scripts end to end, on a real window: the tower's script shows its words after 5 s;
// the trucks turn for 10 s and then drive their road, still far from the SA-8 site, so that
// ConvoyArrived and its message wait for their arrival; the player's bug-out command (game
// event 119, 2 to the first wingman) reaches Austin2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {
// Matches a part of a line, so text around the words does no harm. It sees just what textLines()
// holds at the moment of the call, which makes the time of the call part of each check below.
bool shown(const std::string& text) {
    for (const auto& line : SimGlobals::instance().renderBridge().textLines())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}
}  // namespace

// The idle callback only samples: each stage waits for its simulated time (2, 6, then 12 s),
// stores what it sees and moves on. The expectations run after the loop has ended, on the stored
// values.
TEST(ScriptsFlight, TowerWelcomeConvoyTurnsThenDrivesTowardsTheSiteWingmanObeys) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    plat::log::setFileLevel(plat::log::Level::Debug);
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });
    int stage = 0;
    bool welcomeEarly = false, welcome = false, convoyText = false;
    int turning = 0, driving = 0, command = -1;
    // Kept as text, because the log is searched after ExitInstance and must not need the truck
    // itself.
    std::string truckId;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // The limit is in real time, since simulated time may stand still. Stage 99 matches no
        // branch below and fails the stage assertion after the loop.
        if (plat::time::tickMs() - start > 150000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        // Without an event handler the time reads 0, which is below the first threshold, so no
        // stage starts too soon.
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        CEntity* truck = EntityRegistry::findByName("Truck1");
        if (stage == 0 && t >= 2.0 && playerEntity && truck) {
            truckId = printEntityType(truck->descriptor()->id);
            GameEventPayload p;
            p.word0 = 2;
            p.word1 = 2;
            theSimGameEventHandler->postGameEvent(119, &p);
            // The sample before the script's 5 s shows that the words are not there from the
            // start; only with it does the later hit prove that the script brought them.
            welcomeEarly = shown("you are cleared to the red base");
            stage = 1;
        } else if (stage == 1 && t >= 6.0) {
            welcome = shown("you are cleared to the red base");
            // Taken inside the 10 s of turning, while the sample at 12 s falls after it. A missing
            // truck gives -1, which matches neither expected type.
            turning = truck ? truck->motion()->currentMotionType() : -1;
            stage = 2;
        } else if (stage == 2 && t >= 12.0) {
            driving = truck ? truck->motion()->currentMotionType() : -1;
            convoyText = shown("The supply convoy has reached the SA-8 site");
            CEntity* wingman = EntityRegistry::findByName("Austin2");
            command = wingman && wingman->brain() ? wingman->brain()->lastWingmanCommand() : -1;
            ui::post(main, 1374, 0, 0);
            stage = 3;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    plat::log::setFileLevel(plat::log::Level::Info);
    EXPECT_EQ(code, 0);
    // A timeout or a window closed early ends the test here, as the samples would still hold some
    // of their initial values.
    ASSERT_EQ(stage, 3) << "the simulation did not reach its checks";
    EXPECT_FALSE(welcomeEarly);
    EXPECT_TRUE(welcome);
    EXPECT_FALSE(convoyText) << "the convoy starts 14 km from the site";
    EXPECT_EQ(turning, 5);
    EXPECT_EQ(driving, 14);
    EXPECT_EQ(command, 2);
    bool reached = false;
    // Both fragments must stand in the same line: an arrival of some other pair of entities is no
    // failure.
    for (const std::string& l : lines)
        reached = reached || (l.find("evReached() : Entity ") != std::string::npos &&
                              l.find("within reach of entity " + truckId) != std::string::npos);
    EXPECT_FALSE(reached) << truckId;
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
