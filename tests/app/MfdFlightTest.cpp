// The panel MFDs end to end, on a real window: flying Single1 from the cockpit view, a click
// on the left display's bezel button 10 (the radar page's range up) reaches the cockpit, whose
// radar logs its range one step up, and that display's picture changes; the cockpit's load has
// loaded the 3D cockpit model with its parts, and the 3D key shows it round the eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CockpitRender/CRMfdPage.h"
#include "CockpitRender/CockpitRender.h"
#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a 24-bit bottom-up screenshot's rectangle, to compare two pictures.
std::string region(const std::string& bmp, const CRRect& r) {
    if (bmp.size() < 54) return {};
    auto i32 = [&](size_t at) { return int(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8 | uint8_t(bmp[at + 2]) << 16); };
    const int w = i32(18), h = i32(22);
    const size_t stride = size_t((w * 3 + 3) / 4 * 4);
    std::string out;
    for (int y = std::max(0, r.top); y < std::min(h, r.bottom); ++y) {
        const size_t p = 54 + size_t(h - 1 - y) * stride + size_t(std::max(0, r.left)) * 3;
        const size_t n = size_t(std::max(0, std::min(w, r.right) - std::max(0, r.left))) * 3;
        if (p + n <= bmp.size()) out.append(bmp, p, n);
    }
    return out;
}

// Pixels of the page green (the MFD pages' lines and texts) in a rectangle given in fractions
// of a 24-bit screenshot's size.
int greenPixels(const std::string& bmp, float left, float top, float right, float bottom) {
    if (bmp.size() < 54) return 0;
    auto i32 = [&](size_t at) { return int(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8 | uint8_t(bmp[at + 2]) << 16); };
    const int w = i32(18), h = i32(22);
    const std::string px = region(bmp, CRRect{int(left * float(w)), int(top * float(h)), int(right * float(w)), int(bottom * float(h))});
    int n = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        const int b = uint8_t(px[i]), g = uint8_t(px[i + 1]), r = uint8_t(px[i + 2]);
        n += g > 60 && g > r + 30 && g > b + 30;
    }
    return n;
}

}  // namespace

TEST(MfdFlight, BezelClickStepsTheRadarRange) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    std::mutex lock;
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& line) {
        std::lock_guard<std::mutex> g(lock);
        lines.push_back(line);
    });
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    int stage = 0, waitFrames = 0, rangeBefore = -1;
    std::string before, after, shot3D;
    bool used3D = false;
    CRRect display;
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
            if (sim.exists() && sim.framesDrawn() >= 30 && !bridge.fadingIn() && t > 2.0 && cockpit &&
                cockpit->panelMfds().findRectByPageId(0, display)) {
                waitFrames = sim.framesDrawn() + 3;
                stage = 1;
            }
            break;
        case 1:
            if (sim.framesDrawn() >= waitFrames) {
                ui::send(main, 1330, 151, 0);
                before = bridge.lastScreenshot();
                rangeBefore = cockpitSharedData ? cockpitSharedData->radarPicture().rangeStep : -1;
                const CRRect r = CRMfdPage::bezelRect(10);
                ClickArea a;
                a.left = r.left, a.top = r.top, a.right = r.right, a.bottom = r.bottom;
                const CRRect b = CRPanelMfds::placeArea(a, display);
                const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
                bridge.mouseDown(1, x, y);
                bridge.mouseUp(1, x, y);
                waitFrames = sim.framesDrawn() + 12;
                stage = 2;
            }
            break;
        case 2:
            if (sim.framesDrawn() >= waitFrames) {
                ui::send(main, 1330, 151, 0);
                after = bridge.lastScreenshot();
                // The cockpit view's 3D key: the 3D cockpit replaces the panel.
                GameEventPayload none{0, 0};
                theSimGameEventHandler->postGameEvent(114, &none);
                waitFrames = sim.framesDrawn() + 15;
                stage = 3;
            }
            break;
        case 3:
            if (sim.framesDrawn() >= waitFrames) {
                ui::send(main, 1330, 151, 0);
                shot3D = bridge.lastScreenshot();
                used3D = cockpit && cockpit->use3DCockpit();
                ui::post(main, 1374, 0, 0);
                stage = 4;
            }
            break;
        default: break;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture(nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 4) << "the flight did not reach its checks";
    ASSERT_GE(rangeBefore, 0);
    const std::string want = "cockpit: radar range " + std::to_string(rangeBefore + 1);
    bool logged = false;
    for (const std::string& l : lines) logged = logged || l.find(want) != std::string::npos;
    // The cockpit load also loaded the sample 3D cockpit with all its parts and its light.
    bool cockpit3D = false;
    for (const std::string& l : lines) cockpit3D = cockpit3D || l.find("3d cockpit: parts 16, light x3ds_lt_c_w") != std::string::npos;
    EXPECT_TRUE(cockpit3D);
    EXPECT_TRUE(logged) << want;
    const std::string a = region(readFile(before), display), b = region(readFile(after), display);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b) << "the left display did not change";
    // In the 3D cockpit the model fills the lower third: many colours, not the 2D panel.
    EXPECT_TRUE(used3D);
    const CRRect lower{0, 320, 640, 480};
    const std::string panel2D = region(readFile(after), lower), panel3D = region(readFile(shot3D), lower);
    ASSERT_FALSE(panel3D.empty());
    EXPECT_NE(panel2D, panel3D);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < panel3D.size(); i += 3)
        colours.insert(uint32_t(uint8_t(panel3D[i])) | uint32_t(uint8_t(panel3D[i + 1])) << 8 |
                       uint32_t(uint8_t(panel3D[i + 2])) << 16);
    EXPECT_GE(colours.size(), 64u);
    // The model's left screen shows its page across the whole screen, not squeezed into a
    // corner of a black texture.
    EXPECT_GE(greenPixels(readFile(shot3D), 0.08f, 0.75f, 0.24f, 0.96f), 150);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
