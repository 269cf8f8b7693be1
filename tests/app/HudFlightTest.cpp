// The player's head-up display end to end, on a real window: flying Single1 from the cockpit
// view, the screenshot shows the HUD's green inside its rectangle; after view command 6 (the
// chase view) no HUD is drawn and the two status texts show at the bottom.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CockpitRender/CockpitRender.h"
#include "MBrain/CockpitDisplayData.h"
#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "kernel/EntityDescriptor.h"
#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/StagedFlight.h"

namespace ui = plat::ui;

TEST(HudFlight, HudInCockpitViewAndStatusTextsOutside) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    int stage = 0, waitFrames = 0;
    std::string cockpitShot, outsideShot;
    CRRect hudRect;
    int cockpitMode = -1, outsideMode = -1;
    const int code = runStagedFlight(app, 120000, [&](const FlightPass& f) {
        SimWindow& sim = f.sim;
        const double t = f.t;
        CockpitRender* cockpit = f.cockpit;
        switch (stage) {
        case 0:
            if (sim.exists() && sim.framesDrawn() >= 30 && !bridge.fadingIn() && t > 2.0 && cockpit) {
                bridge.ticker().clear();
                waitFrames = sim.framesDrawn() + 3;
                stage = 1;
            }
            break;
        case 1:
            if (sim.framesDrawn() >= waitFrames) {
                cockpitShot = f.screenshot();
                hudRect = cockpit->hudRect();
                cockpitMode = cockpitSharedData ? cockpitSharedData->hud().viewMode : -1;
                GameEventPayload chase{6, 0};
                theSimGameEventHandler->postGameEvent(33, &chase);
                waitFrames = sim.framesDrawn() + 3;
                stage = 2;
            }
            break;
        case 2:
            if (sim.framesDrawn() >= waitFrames) {
                outsideShot = f.screenshot();
                outsideMode = cockpitSharedData ? cockpitSharedData->hud().viewMode : -1;
                f.end();
                stage = 3;
            }
            break;
        default: break;
        }
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 3) << "the flight did not reach its checks";
    EXPECT_EQ(cockpitMode, 1);
    EXPECT_EQ(outsideMode, 21);
    Shot in, out;
    ASSERT_TRUE(in.read(cockpitShot)) << cockpitShot;
    ASSERT_TRUE(out.read(outsideShot)) << outsideShot;
    ASSERT_GT(hudRect.width(), 0);
    // The display keeps 6 bits of green: 0x88 comes back within 3 of itself.
    EXPECT_GE(in.count(hudRect, 0x008800, 3), 150);
    EXPECT_LT(out.count(hudRect, 0x008800, 3), 10);
    // The status texts, in the HUD's colour at the bottom of the screen: the chase view's name on
    // the left, and nothing on the right, which only the orbit view fills.
    const int y = int(out.height * 0.9);
    EXPECT_GT(out.count(CRRect{0, y - 2, out.width / 3, y + 30}, 0x008800, 3), 20);
    EXPECT_LT(out.count(CRRect{out.width * 2 / 3, y - 2, out.width, y + 30}, 0x008800, 3), 5);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// The air-to-air attack mode's timing on the HUD, flying Single1: with the radar locked on the
// aircraft ahead, the heat missile's line 5 reads " 0 SEC" until the trigger, then the seconds
// the missile has left to fly; the HUD draws that line in its data block.
TEST(HudFlight, TheMissilesTimeOfFlightAfterTheTrigger) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    int stage = 0, waitFrames = 0;
    std::string before, after, shot;
    int pageKind = -1;
    bool locked = false;
    uint32_t aheadId = 0;
    double mark = 0.0, weaponTime = 0.0;
    const int code = runStagedFlight(app, 120000, [&](const FlightPass& f) {
        SimWindow& sim = f.sim;
        const double t = f.t;
        CockpitRender* cockpit = f.cockpit;
        MCockpit* c = playerCockpit;
        switch (stage) {
        case 0:
            if (sim.exists() && sim.framesDrawn() >= 30 && !bridge.fadingIn() && t > 2.0 && cockpit && c) {
                // The wingman flies just ahead: the radar's search has him as its contact; the
                // track-while-scan lock takes the single-target track.
                CEntity* ahead = c->radar().getLockedTarget();
                if (!ahead || !ahead->descriptor()) break;
                aheadId = ahead->descriptor()->id.packed();
                c->radar().setMode(5);
                mark = t;
                stage = 1;
            }
            break;
        case 1:
            // The lock takes once the scan has the contact again.
            if (c && !c->radar().hasLock() && t < mark + 10.0) {
                if (sim.framesDrawn() >= waitFrames) {
                    GameEventPayload lock{intptr_t(aheadId), 0};
                    theSimGameEventHandler->postGameEvent(47, &lock);
                    waitFrames = sim.framesDrawn() + 5;
                }
                break;
            }
            if (sim.framesDrawn() >= waitFrames) {
                locked = c && c->radar().hasLock();
                pageKind = cockpitSharedData ? cockpitSharedData->pages().pageKind : -1;
                before = cockpit->hud().line(5);
                GameEventPayload none;
                theSimGameEventHandler->postGameEvent(69, &none);
                theSimGameEventHandler->postGameEvent(70, &none);
                waitFrames = sim.framesDrawn() + 3;
                stage = 2;
            }
            break;
        case 2:
            if (sim.framesDrawn() >= waitFrames) {
                after = cockpit->hud().line(5);
                weaponTime = cockpitSharedData ? cockpitSharedData->hud().weaponTime : 0.0;
                shot = f.screenshot();
                f.end();
                stage = 3;
            }
            break;
        default: break;
        }
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 3) << "the flight did not reach its checks";
    EXPECT_TRUE(locked);
    EXPECT_EQ(pageKind, 1) << "the heat missile's page";
    EXPECT_EQ(before, " 0 SEC");
    // The missile's time left (the wingman is close: about a second); the line shows it in
    // whole seconds, from this frame's value or the one before.
    EXPECT_GT(weaponTime, 0.0);
    int seconds = -1;
    ASSERT_EQ(std::sscanf(after.c_str(), "%d SEC", &seconds), 1) << after;
    EXPECT_GE(seconds, int(weaponTime)) << after;
    EXPECT_LE(seconds, int(weaponTime) + 1) << after;
    Shot s;
    EXPECT_TRUE(s.read(shot)) << shot;
    std::fprintf(stderr, "the HUD after the trigger (%s): %s\n", after.c_str(), shot.c_str());
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
