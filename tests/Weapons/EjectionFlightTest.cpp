// The ejection end to end, on a real window flying Single1: three eject commands 0.5 s apart
// blow the canopy pieces and fire the pilot's seat (the log reads them back), the picture in
// the eject view differs from the cockpit's, and at 12.5 s the eject camera follows the
// parachuter.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "Weapons/EjectionManager.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "camera/CameraManager.h"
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

constexpr int kEjectCommand = 19;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void post(int id) {
    GameEventPayload p;
    theSimGameEventHandler->postGameEvent(id, &p);
}

}  // namespace

TEST(EjectionFlight, ThreePressesEjectThePilotAndTheCameraFollowsHim) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0;
    double t0 = 0.0;
    std::string cockpit, eject;
    int typeAfter = 0;
    bool followsPilot = false, cameraEventDone = false;
    std::string seen;  // what the camera followed, for the failure message
    double pendingAt = -1.0, doneAt = -1.0;
    // The longest step of simulated time between two frames: the press and the turn are each
    // seen at a frame, so on a loaded machine each may be seen that much late.
    double lastFrameTime = -1.0, longestFrame = 0.0;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 200000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (lastFrameTime >= 0.0 && t - lastFrameTime > longestFrame) longestFrame = t - lastFrameTime;
        lastFrameTime = t;
        RenderBridge& bridge = SimGlobals::instance().renderBridge();
        if (stage == 0 && t >= 2.0 && playerEntity && bridge.framesRendered() > 5) {
            if (bridge.saveScreenshot()) cockpit = readFile(root + "/" + bridge.lastScreenshot());
            post(kEjectCommand);
            t0 = t;
            stage = 1;
        } else if (stage == 1 && t >= t0 + 0.5) {
            post(kEjectCommand);
            stage = 2;
        } else if (stage == 2 && t >= t0 + 1.0) {
            post(kEjectCommand);  // the third press: the ejection starts now
            t0 = t;
            stage = 3;
        } else if (stage == 3 && t >= t0 + 9.0) {
            if (bridge.saveScreenshot()) eject = readFile(root + "/" + bridge.lastScreenshot());
            stage = 4;
        } else if (stage == 4 && !(t >= t0 + 12.6 && (doneAt >= 0.0 || t >= t0 + 25.0))) {
            const EjectionManager* m = EjectionManager::existing();
            if (doneAt < 0.0 && m && m->cameraEventId() == 0 && pendingAt >= 0.0) doneAt = t - t0;
            if (pendingAt < 0.0 && m && m->cameraEventId() != 0) pendingAt = t - t0;
        } else if (stage == 4) {
            typeAfter = theCameraManager ? theCameraManager->getCurrentType() : 0;
            const EjectionManager* m = EjectionManager::existing();
            cameraEventDone = m && m->cameraEventId() == 0;
            int n = 0;
            CEntity* const* followed = theCameraManager ? theCameraManager->getCameraSecondTarget(n, 0) : nullptr;
            followsPilot = n >= 1 && followed[0] && followed[0]->descriptor() &&
                           std::string(followed[0]->descriptor()->name()) == "Parachuter";
            seen = "camera event seen pending at " + std::to_string(pendingAt) + ", done at " + std::to_string(doneAt) +
                   ", manager " + std::string(m ? "alive" : "gone") + ", camera event " +
                   std::to_string(m ? m->cameraEventId() : 0) + ", " + std::to_string(n) + " followed, first " +
                   (n >= 1 && followed[0] && followed[0]->descriptor() ? followed[0]->descriptor()->name() : "none");
            ui::post(main, 1374, 0, 0);
            stage = 5;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 5) << "the simulation did not reach its checks";
    std::printf("%s\n", seen.c_str());
    bool pieces = false;
    for (const std::string& l : lines) pieces = pieces || l.find("eject Austin1: canopy 2, parachuter 1") != std::string::npos;
    EXPECT_TRUE(pieces);
    EXPECT_EQ(typeAfter, EjectionManager::kEjectView);
    EXPECT_TRUE(cameraEventDone) << seen;
    // The eject view turns to the pilot 12.5 s after the ejection (within a frame or two).
    EXPECT_GE(doneAt, 12.5) << seen;
    EXPECT_LT(doneAt, 12.5 + std::max(0.5, 2.0 * longestFrame)) << seen << ", longest frame " << longestFrame << " s";
    EXPECT_TRUE(followsPilot) << seen;
    ASSERT_FALSE(cockpit.empty());
    ASSERT_FALSE(eject.empty());
    EXPECT_NE(cockpit, eject);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
