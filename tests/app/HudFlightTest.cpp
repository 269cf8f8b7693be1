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

namespace ui = plat::ui;

namespace {

struct Shot {
    std::string bmp;
    int width = 0, height = 0;
    bool read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bmp.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bmp.size() < 54) return false;
        auto i32 = [&](size_t at) { return int(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8 | uint8_t(bmp[at + 2]) << 16 | uint8_t(bmp[at + 3]) << 24); };
        width = i32(18), height = i32(22);
        return width > 0 && height > 0 && bmp.size() >= 54 + size_t((width * 3 + 3) / 4 * 4) * size_t(height);
    }
    // 0x00RRGGBB of a pixel of the bottom-up 24-bit picture.
    uint32_t at(int x, int y) const {
        const size_t stride = size_t((width * 3 + 3) / 4 * 4);
        const size_t p = 54 + size_t(height - 1 - y) * stride + size_t(x) * 3;
        return uint32_t(uint8_t(bmp[p])) | uint32_t(uint8_t(bmp[p + 1])) << 8 | uint32_t(uint8_t(bmp[p + 2])) << 16;
    }
    // Pixels of a colour within the display's 16-bit precision.
    int count(const CRRect& r, uint32_t rgb, int tolerance) const {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x) {
                const uint32_t c = at(x, y);
                bool near = true;
                for (int s = 0; s < 24; s += 8)
                    near = near && std::abs(int(c >> s & 0xFF) - int(rgb >> s & 0xFF)) <= tolerance;
                n += near;
            }
        return n;
    }
};

}  // namespace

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
    const uint32_t began = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - began > 120000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimWindow& sim = theMainWindow->simWnd();
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        CockpitRender* cockpit = bridge.ownCockpitRender();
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
                ui::send(main, 1330, 151, 0);
                cockpitShot = bridge.lastScreenshot();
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
                ui::send(main, 1330, 151, 0);
                outsideShot = bridge.lastScreenshot();
                outsideMode = cockpitSharedData ? cockpitSharedData->hud().viewMode : -1;
                ui::post(main, 1374, 0, 0);
                stage = 3;
            }
            break;
        default: break;
        }
        return more;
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
    const uint32_t began = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - began > 120000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimWindow& sim = theMainWindow->simWnd();
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        CockpitRender* cockpit = bridge.ownCockpitRender();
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
                ui::send(main, 1330, 151, 0);
                shot = bridge.lastScreenshot();
                ui::post(main, 1374, 0, 0);
                stage = 3;
            }
            break;
        default: break;
        }
        return more;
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
