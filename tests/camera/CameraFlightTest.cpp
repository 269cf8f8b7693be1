// The cameras end to end, on a real window: Single1 starts in the cockpit view; the hat held to
// the right for a second turns the view about 80 degrees right of the aircraft and changes the
// picture; two snap-view commands reach the HUD view and the cockpit command back to the
// cockpit view is logged; view command 6 shows the chase view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "camera/CameraManager.h"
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

// Reads in binary so that two screenshots compare byte for byte. A file that cannot be opened
// gives an empty string, which the emptiness checks at the end of the test turn into a failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Brings the difference of two angles in radians into the range above -180 up to 180 degrees. For
// example, a view at -170 and an aircraft at 110 differ by -280, which becomes 80 to the right.
float degreesBetween(float a, float b) {
    float d = std::fmod((a - b) * 57.29578f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

void post(int id, intptr_t w0 = 0, intptr_t w1 = 0) {
    GameEventPayload p;
    p.word0 = w0;
    p.word1 = w1;
    theSimGameEventHandler->postGameEvent(id, &p);
}

}  // namespace

TEST(CameraFlight, HatLooksRightAndViewsSwitch) {
    // The test opens a real window, so without a display it is skipped and not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    // The capture is in place before the application starts and writes into a local vector, so it
    // is taken off again once the application has ended.
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    // The test is a chain of stages run from the idle callback. A stage waits until enough
    // simulation time has passed since mark, reads its result, posts the next command and sets
    // mark anew. Nothing here may block, because the simulation advances in the same callback.
    int stage = 0;
    double mark = 0;
    int startType = 0, hudType = 0, backType = 0, chaseType = 0;
    int framesAtMark = 0;
    float turn = 0;
    std::string front, right;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // After two minutes by the tick counter the window gets the same closing message that the
        // last stage posts. Stage 99 matches no branch, and the check for stage 7 after the loop
        // then reports the failure. The unsigned subtraction stays right when the counter wraps.
        if (plat::time::tickMs() - start > 120000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        CameraManager* c = theCameraManager;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        RenderBridge& bridge = SimGlobals::instance().renderBridge();
        // The first picture waits for a player aircraft and more than five rendered frames, so
        // that there is a settled view to compare with.
        if (stage == 0 && t >= 2.0 && c && playerEntity && bridge.framesRendered() > 5) {
            startType = c->getCameraType(0);
            if (bridge.saveScreenshot()) front = readFile(root + "/" + bridge.lastScreenshot());
            post(27, 90, 6);
            mark = t;
            framesAtMark = bridge.framesRendered();
            stage = 1;
        } else if (stage == 1 && t >= mark + 1.0 && bridge.framesRendered() >= framesAtMark + 5) {
            // On a loaded machine one frame may span the whole second: the view turns only in
            // frames drawn after the hat, so it is read again until it settles (at most 5 s).
            Pose eye;
            c->getCameraPlacement(eye, 0);
            // The aircraft flies on and may turn meanwhile, so its own yaw at the same time is
            // taken off the view's.
            const Pose at = playerEntity->motion()->getLocation(SimTime(t));
            turn = degreesBetween(eye.angles.yaw.value(), at.angles.yaw.value());
            // Returning without touching stage or mark makes the next idle call try again. Once 5
            // s have passed the last reading stands, and the tolerance check at the end judges it.
            if (std::fabs(turn - 80.0f) > 10.0f && t < mark + 5.0) return more;
            if (bridge.saveScreenshot()) right = readFile(root + "/" + bridge.lastScreenshot());
            // Releases the hat before the view commands, so that the look to the right does not
            // carry over into them.
            post(27, -1, 0);
            mark = t;
            stage = 2;
        } else if (stage == 2 && t >= mark + 1.0) {
            post(114);
            mark = t;
            stage = 3;
        } else if (stage == 3 && t >= mark + 0.3) {
            // The first command may already have reached the HUD view, type 11. A second one is
            // sent only if it has not, as it could otherwise lead on past it.
            if (c->getCameraType(0) != 11) post(114);
            mark = t;
            stage = 4;
        } else if (stage == 4 && t >= mark + 0.3) {
            hudType = c->getCameraType(0);
            post(35);
            mark = t;
            stage = 5;
        } else if (stage == 5 && t >= mark + 0.3) {
            backType = c->getCameraType(0);
            // The command's number is not the camera type: view command 6 brings up type 15,
            // whereas type 6 is the cockpit view.
            post(33, 6, 0);
            mark = t;
            stage = 6;
        } else if (stage == 6 && t >= mark + 0.3) {
            chaseType = c->getCameraType(0);
            ui::post(main, 1374, 0, 0);
            stage = 7;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    // This stops the test before the comparisons, which would otherwise judge values that were
    // never filled in.
    ASSERT_EQ(stage, 7) << "the simulation did not reach its checks";
    EXPECT_EQ(startType, 6);
    EXPECT_NEAR(turn, 80.0f, 10.0f);
    ASSERT_FALSE(front.empty());
    ASSERT_FALSE(right.empty());
    EXPECT_NE(front, right);
    EXPECT_EQ(hudType, 11);
    EXPECT_EQ(backType, 6);
    EXPECT_EQ(chaseType, 15);
    bool logged = false;
    // The search looks for the switch from type 11 back to type 6 in slot 0, arrow character
    // included, so a change in the wording of that log line breaks the test.
    for (const std::string& l : lines) logged = logged || l.find("camera: slot 0 type 11 \u2192 6") != std::string::npos;
    EXPECT_TRUE(logged);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    // The error code form does not throw, so a tree that cannot be removed does not fail the test.
    fs::remove_all(root, ec);
}
