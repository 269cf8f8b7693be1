// Radar1 flown headless for 20 s of simulation: the player's radar holds the MiG ahead, its
// tracker the MiG's lock, fuel has begun to burn; the MiG's search radar has the player as its
// best target. Read through the report the program prints at 20 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/SensorReport.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

TEST(RadarFlight, TwentySecondsIntoRadar1BothRadarsHoldTheirEnemyAndFuelBurns) {
    prepareRun({"/f", "Radar1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    std::vector<std::string> report;
    bool done = false;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        // Until the event handler exists the time reads as 0, so the 20 s condition below cannot
        // be met early.
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (!done && t >= 20.0 && theMissionLoader) {
            std::vector<CEntity*> entities;
            for (const auto& [id, e] : theMissionLoader->missionEntities()) entities.push_back(e);
            // Ordering by descriptor sequence keeps the report independent of the order in which
            // the loader's container yields its entities.
            std::sort(entities.begin(), entities.end(), [](CEntity* a, CEntity* b) {
                return a->descriptor()->id.sequence < b->descriptor()->id.sequence;
            });
            report = sensorReport(entities);
        }
        // A filled report closes the window in the same pass, and done keeps that to one post.
        // After 200000 ms of real time the run is closed anyway, so a stalled mission ends with an
        // empty report and fails the assertion below instead of looping on.
        if (!done && (!report.empty() || plat::time::tickMs() - start > 200000)) {
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            done = true;
        }
        return more;
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(report.empty()) << "20 s of Radar1 were not flown";
    // Returns the first report line that starts with head, or an empty string, which then fails
    // the comparison and shows as empty.
    auto line = [&](const std::string& head) {
        for (const std::string& l : report)
            if (l.rfind(head, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(line("sensors of Fulcrum1:"), "sensors of Fulcrum1: mode 11, 1 contacts, best Austin1");
    const std::string player = line("sensors of Austin1:");
    const std::string head = "sensors of Austin1: radar LRS, 1 contacts, threats 1, fuel ";
    // This must be an ASSERT: the next statement skips head.size() characters, which would run
    // past the end of a shorter line. With the prefix matched, atof starts right at the fuel
    // figure.
    ASSERT_EQ(player.rfind(head, 0), 0u) << player;
    const double fuel = std::atof(player.c_str() + head.size());
    EXPECT_LT(fuel, 100.0) << player;
    EXPECT_GT(fuel, 90.0) << player;
}
