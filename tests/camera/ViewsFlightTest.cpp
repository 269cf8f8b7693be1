// The outside views end to end, on a real window flying Single1: the chase, action, fly-by and
// smart views each take slot 0 with their logged names, the chase and fly-by pictures differ,
// and the chase view sent into extra window 0 shows in the top-left corner and comes back after
// hiding and showing all windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CockpitRender/RenderBridge.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "camera/CameraManager.h"
#include "camera/ExtraViewWindows.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bottom-up 24-bit picture as the screenshots are written.
struct Picture {
    int width = 0, height = 0;
    std::string bytes;
    explicit Picture(std::string file) : bytes(std::move(file)) {
        if (bytes.size() < 54) return;
        auto word = [&](size_t at) {
            return int32_t(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
        };
        width = word(18), height = std::abs(word(22));
        if (size_t(54) + size_t(stride()) * size_t(height) > bytes.size()) width = height = 0;
    }
    int stride() const { return (width * 3 + 3) & ~3; }
    // The mean of each channel (blue, green, red) over the rectangle, top-down coordinates.
    void mean(int left, int top, int right, int bottom, double out[3]) const {
        out[0] = out[1] = out[2] = 0;
        long n = 0;
        for (int y = top; y < bottom && y < height; ++y) {
            const size_t row = 54 + size_t(stride()) * size_t(height - 1 - y);
            for (int x = left; x < right && x < width; ++x, ++n)
                for (int c = 0; c < 3; ++c) out[c] += uint8_t(bytes[row + size_t(x) * 3 + size_t(c)]);
        }
        for (int c = 0; c < 3; ++c) out[c] /= double(n ? n : 1);
    }
};

// The largest difference of the channel means, as a fraction of full scale.
double meanDifference(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    double ma[3], mb[3];
    a.mean(left, top, right, bottom, ma);
    b.mean(left, top, right, bottom, mb);
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(ma[c] - mb[c]) / 255.0);
    return d;
}

void post(int id, intptr_t w0 = 0, intptr_t w1 = 0) {
    GameEventPayload p;
    p.word0 = w0;
    p.word1 = w1;
    theSimGameEventHandler->postGameEvent(id, &p);
}

}  // namespace

TEST(ViewsFlight, ViewCommandsShowTheirViewsAndTheExtraWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });

    // The commands in turn: (view command, show); each is followed by 30 passes and a picture.
    struct Step {
        int command, show, type;
    } const steps[] = {{8, 0, 15}, {7, 0, 20}, {21, 0, 4}, {34, 0, 0}, {8, 1, 0}};
    constexpr int kSteps = int(sizeof steps / sizeof steps[0]);
    std::vector<Picture> pictures;
    std::vector<int> types;
    bool windowOpen = false, windowBack = false;
    int stage = -1, passes = 0;
    std::string before;
    const uint32_t start = plat::time::tickMs();
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 150000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        CameraManager* c = theCameraManager;
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        RenderBridge& bridge = SimGlobals::instance().renderBridge();
        if (stage == -1) {
            if (t < 2.0 || !c || !playerEntity || bridge.framesRendered() <= 5) return more;
            if (bridge.saveScreenshot()) before = readFile(root + "/" + bridge.lastScreenshot());
            stage = 0;
            post(33, steps[0].command, steps[0].show);
            passes = 0;
            return more;
        }
        if (stage >= 0 && stage < kSteps) {
            if (++passes < 30) return more;
            types.push_back(c->getCameraType(0));
            pictures.emplace_back(bridge.saveScreenshot() ? readFile(root + "/" + bridge.lastScreenshot()) : "");
            if (++stage < kSteps) {
                post(33, steps[stage].command, steps[stage].show);
                passes = 0;
                return more;
            }
            windowOpen = theSimGameEventHandler->viewWindows()->isOpen(0);
            post(157, 99);
            post(157, 99);
            passes = 0;
            return more;
        }
        if (stage == kSteps) {
            if (++passes < 30) return more;
            windowBack = theSimGameEventHandler->viewWindows()->isOpen(0) && c->isSlotActive(2);
            if (bridge.saveScreenshot()) pictures.emplace_back(readFile(root + "/" + bridge.lastScreenshot()));
            ui::post(main, 1374, 0, 0);
            stage = kSteps + 1;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, kSteps + 1) << "the simulation did not reach its checks";
    ASSERT_EQ(types.size(), size_t(kSteps));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(types[size_t(i)], steps[i].type) << steps[i].command;
    // The smart view starts with the fly-by or, with a target or wingman, a target or dual view.
    EXPECT_TRUE(types[3] == 4 || types[3] == 13 || types[3] == 5 || types[3] == 14) << types[3];

    auto logged = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("view slot 0: type 15 \"Chase view\""));
    EXPECT_TRUE(logged("view slot 0: type 20 \"Action view\""));
    EXPECT_TRUE(logged("view slot 0: type 4 \"Fly-by view\""));
    EXPECT_TRUE(logged("view slot 2: type 15 \"Chase view\""));

    const Picture first(before);
    ASSERT_GT(first.width, 0);
    for (const Picture& p : pictures) ASSERT_EQ(p.width, first.width);
    EXPECT_GT(meanDifference(pictures[0], pictures[2], 0, 0, first.width, first.height), 0.04);
    // Window 0 covers the top-left 160 x 120 of the 640 x 480 reference screen.
    const int w = 160 * first.width / 640, h = 120 * first.height / 480;
    EXPECT_TRUE(windowOpen);
    EXPECT_GT(meanDifference(pictures[3], pictures[4], 0, 0, w, h), 0.0);
    EXPECT_TRUE(windowBack);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
