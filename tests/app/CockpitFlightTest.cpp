// The player's cockpit end to end, on a real window: "/f Single1.pms" logs the cockpit's start;
// at 2 s the speed brakes (event 17) come out, the gear (event 14) is refused above 300 knots,
// gear damage shows its text line, and a left click at the panel's gear handle reaches its area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/CRPanelIndicatorLights.h"
#include "CockpitRender/ClickArea.h"
#include "CockpitRender/CockpitRender.h"
#include "CockpitRender/RenderBridge.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "CockpitRender/SimWindow.h"
#include "flightmodel/AircraftFlightModel.h"
#include "flightmodel/FlightModelState.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

// Null until the player entity has a motion, and also while its current motion is some other
// model, since the cast then fails. Stage 0 waits for a non-null result.
AircraftFlightModel* playerModel() {
    if (!playerEntity || !playerEntity->motion()) return nullptr;
    return dynamic_cast<AircraftFlightModel*>(playerEntity->motion()->currentMotion());
}

}  // namespace

TEST(CockpitFlight, SpeedBrakesGearLimitAndGearDamageText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    // Set before the start so that the cockpit's start line is caught. The lambda holds lines by
    // reference, so the capture is taken off again before lines goes out of scope.
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    using S = FlightModelState;
    // Stage 0 waits for the flight, 1 has posted the brakes, 2 the gear, 3 has done the damage and
    // the click, 4 is finished and 99 timed out. One idle call takes at most one step, and mark
    // keeps the simulation time of the last one.
    int stage = 0;
    double mark = 0;
    float knots = 0;
    bool light5 = false, brakesOut = false, gearUp = false, noDoors = false;
    size_t textsBefore = 0;
    std::string damageText;
    ClickArea gearArea;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // A bound in tick time, for a simulation that never gets going. The unsigned difference
        // stays right when the tick count wraps, and stage 99 fails the check for 4 after the
        // loop.
        if (plat::time::tickMs() - start > 90000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        // Zero until the handler exists, so the wait for 2.0 s also keeps stage 0 from posting
        // through a null handler.
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        MCockpit* c = playerCockpit;
        AircraftFlightModel* fm = playerModel();
        if (stage == 0 && t >= 2.0 && c && fm) {
            GameEventPayload none;
            theSimGameEventHandler->postGameEvent(17, &none);
            mark = t;
            stage = 1;
        } else if (stage == 1 && t >= mark + 0.5) {
            light5 = c->warningLights().isOn(MCockpit::kSpeedBrakeLight) != 0;
            brakesOut = fm->state().cmd[S::kSpeedBrake] > 0.0f;
            // Read before event 14 is posted, so it is the speed at which the gear is asked for.
            // With this factor 300 knots is a parameter value of about 154.4.
            knots = playerEntity->motion()->getParameter(5, SimTime(t)) * 1.9427955f;
            GameEventPayload none;
            theSimGameEventHandler->postGameEvent(14, &none);
            mark = t;
            stage = 2;
        } else if (stage == 2 && t >= mark + 1.0) {
            gearUp = c->landingGearState() == 0 && !c->warningLights().isOn(MCockpit::kGearDownLight);
            // Exactly zero, as no command value may even have begun to move in the second since
            // the event.
            noDoors = fm->state().cmd[S::kDoorA1] == 0.0f && fm->state().cmd[S::kNoseGear] == 0.0f;
            const auto& texts = SimGlobals::instance().renderBridge().textLines();
            textsBefore = texts.size();
            c->applyDamage(10);
            // The text is taken only if the damage added exactly one line; otherwise damageText
            // stays empty and the comparison at the end fails.
            if (texts.size() == textsBefore + 1) damageText = texts.back().text;
            // A left click at the panel's gear handle, as the window gets it.
            CockpitRender* cockpit = SimGlobals::instance().renderBridge().ownCockpitRender();
            const CRPanelIndicatorLights* lamps = cockpit ? &cockpit->lights() : nullptr;
            for (int i = 0; lamps && i < lamps->areaCount(); ++i)
                if (std::string(lamps->area(i).helpId) == "IDHelpGearHandle") gearArea = lamps->area(i);
            const int x = (gearArea.left + gearArea.right) / 2, y = (gearArea.top + gearArea.bottom) / 2;
            // The position as mouse messages carry it, x in the low 16 bits and y in the next 16:
            // (100, 200) gives 200 * 65536 + 100 = 13107300. The masks keep a negative x from
            // spilling into y.
            const intptr_t at = intptr_t(uint32_t(x) & 0xFFFF) | intptr_t(uint32_t(y) & 0xFFFF) << 16;
            ui::Handle sim = static_cast<ui::Handle>(theMainWindow->simWnd().hwnd());
            ui::send(sim, ui::WM_MOUSEMOVE, 0, at);
            ui::send(sim, ui::WM_LBUTTONDOWN, 1, at);
            ui::send(sim, ui::WM_LBUTTONUP, 0, at);
            mark = t;
            stage = 3;
        } else if (stage == 3 && t >= mark + 0.3) {
            // The 0.3 s since the click leave time for its log line before the program is told to
            // end.
            ui::post(main, 1374, 0, 0);
            stage = 4;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 4) << "the simulation did not reach its checks";
    bool logged = false;
    for (const std::string& l : lines) logged = logged || l.find("cockpit start: Generic index 6, 3 displays") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(light5);
    EXPECT_TRUE(brakesOut);
    // The refused gear proves something only above the limit, so the speed itself is checked too.
    EXPECT_GT(knots, 300.0f);
    EXPECT_TRUE(gearUp);
    EXPECT_TRUE(noDoors);
    EXPECT_EQ(damageText, "Gear damage");
    EXPECT_GT(gearArea.right, gearArea.left) << "the panel lists no gear handle";
    bool clicked = false;
    // The handle's area posts the gear command as it logs this; above 300 knots the command
    // itself changes nothing to look at (as the posted 14 above shows).
    for (const std::string& l : lines) clicked = clicked || l.find("cockpit click: event 14") != std::string::npos;
    EXPECT_TRUE(clicked);
    plat::sys::setProgramPathOverride("");
    // With an error code the removal does not throw, so a folder that can't be deleted does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(root, ec);
}
