// The in-flight frame on a real window: the flight starts with its fade, a ticker message enters
// at the top, the in-flight menu pauses the flight and shows its four buttons, and the
// objectives command freezes the picture until it is given again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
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

std::string dumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mean of (r + g + b) / 3 over rows [top, bottom) and columns [left, right) of a bottom-up
// 24-bit picture of 800 x 600.
double mean(const std::string& bmp, int left, int top, int right, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
            sum += (uint8_t(bmp[at]) + uint8_t(bmp[at + 1]) + uint8_t(bmp[at + 2])) / 3.0;
        }
    return sum / (double(bottom - top) * double(right - left));
}

// Pixels of the ticker's yellow text in a block of the picture.
int yellowPixels(const std::string& bmp, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
            n += uint8_t(bmp[at + 2]) > 200 && uint8_t(bmp[at + 1]) > 200 && uint8_t(bmp[at]) < 40;
        }
    return n;
}

// Runs of the menu's button face down a column of the picture.
int buttonRuns(const std::string& bmp, int x) {
    int runs = 0;
    bool in = false;
    for (int y = 0; y < 300; ++y) {
        const size_t at = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
        const int b = uint8_t(bmp[at]), g = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
        const bool face = std::abs(r - 144) < 12 && std::abs(g - 176) < 12 && std::abs(b - 207) < 12;
        if (face && !in) ++runs;
        in = face;
    }
    return runs;
}

}  // namespace

TEST(InFlightFrame, FadeTickerMenuAndObjectives) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    enum Shot { kFirst, kFaded, kTicker, kMenu, kCount };
    std::string shots[kCount];
    int stage = 0, waitFrames = 0;
    bool menuOpened = false, menuClosed = false, popupShown = false, popupGone = false;
    int frozenFrames = -1, framesAfterResume = 0;
    bool firstFading = false;
    double pausedTime = -1, pausedTimeLater = -2;
    const uint32_t began = plat::time::tickMs();
    auto shoot = [&](ui::Handle main, Shot s) {
        ui::send(main, 1330, 151, 0);
        shots[s] = bridge.lastScreenshot();
    };
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - began > 120000) {
            if (theMainWindow) ui::post(static_cast<ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        SimWindow& sim = theMainWindow->simWnd();
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        switch (stage) {
        case 0:
            // The first frame drawn of the flight: the fade's first.
            if (sim.exists() && sim.framesDrawn() >= 1) {
                shoot(main, kFirst);
                firstFading = bridge.fadingIn() && bridge.fadeLevel() == 255 - 12;
                stage = 1;
            }
            break;
        case 1:
            // Any cockpit message of the start leaves with the ticker cleared.
            if (sim.framesDrawn() >= 30 && !bridge.fadingIn() && t > 1.0) {
                bridge.ticker().clear();
                waitFrames = sim.framesDrawn() + 3;
                stage = 11;
            }
            break;
        case 11:
            if (sim.framesDrawn() >= waitFrames) {
                shoot(main, kFaded);
                bridge.showTickerMessage("TICKER CHECK: WAYPOINT 2 PASSED", 0x0000FFFF, false, 0);
                waitFrames = sim.framesDrawn() + 10;
                stage = 2;
            }
            break;
        case 2:
            if (sim.framesDrawn() >= waitFrames) {
                shoot(main, kTicker);
                // Its key's command, as the main window gets it.
                ui::send(main, 1330, 148, 0);
                menuOpened = sim.menu().isOpen();
                waitFrames = sim.framesDrawn() + 10;
                stage = 3;
            }
            break;
        case 3:
            if (sim.framesDrawn() == waitFrames - 5) pausedTime = t;
            if (sim.framesDrawn() >= waitFrames) {
                pausedTimeLater = t;
                shoot(main, kMenu);
                ui::send(main, 1330, 148, 0);
                menuClosed = !sim.menu().isOpen();
                ui::send(main, 1330, 146, 0);
                popupShown = sim.objectivesPopup().exists() && sim.isFrozen();
                frozenFrames = sim.framesDrawn();
                waitFrames = 0;
                stage = 4;
            }
            break;
        case 4:
            if (++waitFrames >= 20) {
                frozenFrames = sim.framesDrawn() - frozenFrames;
                ui::send(main, 1330, 146, 0);
                popupGone = !sim.objectivesPopup().exists() && !sim.isFrozen();
                waitFrames = sim.framesDrawn() + 5;
                stage = 5;
            }
            break;
        case 5:
            if (sim.framesDrawn() >= waitFrames) {
                framesAfterResume = 5;
                ui::post(main, 1374, 0, 0);
                stage = 6;
            }
            break;
        default: break;
        }
        return more;
    });
    app.ExitInstance();
    if (stage < 6) std::fprintf(stderr, "%s\n", dumpFile(root + "/error.c").c_str());
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 6) << "the flight did not go through its stages within 120 s";
    for (const std::string& s : shots) ASSERT_FALSE(s.empty());
    const std::string first = dumpFile(root + "/" + shots[kFirst]), faded = dumpFile(root + "/" + shots[kFaded]);
    const std::string ticker = dumpFile(root + "/" + shots[kTicker]), menu = dumpFile(root + "/" + shots[kMenu]);
    for (const std::string* s : {&first, &faded, &ticker, &menu}) ASSERT_EQ(s->size(), 1440054u);
    // The first frame is the fade's first (its black comes with the renderer's overlay); the
    // picture is there once the fade is over.
    EXPECT_TRUE(firstFading);
    EXPECT_GT(mean(faded, 0, 0, 800, 600), 40.0);
    // The ticker's text enters at the top right: yellow letters in the band, none before.
    EXPECT_EQ(yellowPixels(faded, 0, 0, 800, 30), 0);
    EXPECT_GT(yellowPixels(ticker, 400, 0, 800, 30), 20);
    EXPECT_EQ(yellowPixels(ticker, 0, 40, 800, 600), 0);
    EXPECT_NEAR(mean(ticker, 0, 100, 800, 200), mean(faded, 0, 100, 800, 200), 25.0);
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(menuClosed);
    // The menu paused the flight (game event 128): the clock stood still.
    EXPECT_DOUBLE_EQ(pausedTime, pausedTimeLater);
    EXPECT_EQ(buttonRuns(menu, 18), 4);
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(frozenFrames, 0);
    EXPECT_TRUE(popupGone);
    EXPECT_EQ(framesAfterResume, 5);
    if (const char* keep = std::getenv("VEXA_KEEP_SHOTS")) {
        for (int i = 0; i < kCount; ++i)
            std::filesystem::copy_file(root + "/" + shots[i], std::string(keep) + "." + std::to_string(i) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
