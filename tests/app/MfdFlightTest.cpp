// The panel MFDs end to end, on a real window: flying Single1 from the cockpit view, a click
// on the left display's bezel button 10 (the radar page's range up) reaches the cockpit, whose
// radar logs its range one step up, and that display's picture changes; the cockpit's load has
// loaded the 3D cockpit model with its parts, and the 3D key shows it round the eye. Clicks that
// xdotool makes on the window itself (which the desktop host centres on the screen) reach the
// menu button and the menu's entries, the FLIR page chosen there shows the pod's picture, the
// help under the resting pointer is the display's, and the second flight of the program finds
// its displays' pages as the first did. Near the convoy, the FLIR page's designation goes to a
// driving truck by the next-target key, and the page shows the pod's picture of it.
// The head-up display's target box stands on the locked target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CockpitRender/CRMfdPage.h"
#include "CockpitRender/CockpitRender.h"
#include "CockpitRender/RenderBridge.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "CockpitRender/SimWindow.h"
#include "MCockpit/DesignationObject.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "camera/TVCamera.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/StagedFlight.h"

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

// The pod's picture on a display: shades of one green (ground, haze and sky), not one flat
// colour, and not dark. (The own hull, once drawn round the pod's eye, added some thirty
// colours to the menu flight's picture.)
void expectPodPicture(const std::string& shot, const CRRect& display) {
    const std::string pixels = region(readFile(shot), display);
    ASSERT_FALSE(pixels.empty()) << shot;
    std::set<uint32_t> colours;
    int dark = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        const int b = uint8_t(pixels[i]), g = uint8_t(pixels[i + 1]), r = uint8_t(pixels[i + 2]);
        colours.insert(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16);
        dark += r + g + b < 90;
    }
    EXPECT_GE(colours.size(), 32u) << shot;
    EXPECT_LT(dark, int(pixels.size() / 3) / 2) << "the FLIR page is dark: " << shot;
}

// The centre of a page's bezel button on the screen, for a display drawn in rectangle r.
CRPoint bezelCentre(int button, const CRRect& r) {
    const CRRect b = CRMfdPage::bezelRect(button);
    ClickArea a;
    a.left = b.left, a.top = b.top, a.right = b.right, a.bottom = b.bottom;
    const CRRect s = CRPanelMfds::placeArea(a, r);
    return CRPoint{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
}

// xdotool in the background clicking (or only pointing at) a point of the program's window;
// done() turns true once it is made.
class Clicker {
public:
    explicit Clicker(std::string root) : _marker(std::move(root) + "/clicked") {}
    void click(CRPoint p, bool press = true) {
        std::filesystem::remove(_marker);
        const std::string cmd = "(xdotool search --sync --onlyvisible --name \"" + std::string(CMainWindow::kTitle) +
                                "\" windowfocus --sync %1 mousemove --window %1 " + std::to_string(p.x) + " " +
                                std::to_string(p.y) + (press ? " click 1" : "") + "; touch '" + _marker + "') >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    bool done() const { return std::filesystem::exists(_marker); }

private:
    std::string _marker;
};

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
    const int code = runStagedFlight(app, 120000, [&](const FlightPass& f) {
        SimWindow& sim = f.sim;
        const double t = f.t;
        CockpitRender* cockpit = f.cockpit;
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
                before = f.screenshot();
                rangeBefore = cockpitSharedData ? cockpitSharedData->radarPicture().rangeStep : -1;
                const CRPoint p = bezelCentre(10, display);
                bridge.mouseDown(1, p.x, p.y);
                bridge.mouseUp(1, p.x, p.y);
                waitFrames = sim.framesDrawn() + 12;
                stage = 2;
            }
            break;
        case 2:
            if (sim.framesDrawn() >= waitFrames) {
                after = f.screenshot();
                // The cockpit view's 3D key: the 3D cockpit replaces the panel.
                GameEventPayload none{0, 0};
                theSimGameEventHandler->postGameEvent(114, &none);
                waitFrames = sim.framesDrawn() + 15;
                stage = 3;
            }
            break;
        case 3:
            if (sim.framesDrawn() >= waitFrames) {
                shot3D = f.screenshot();
                used3D = cockpit && cockpit->use3DCockpit();
                f.end();
                stage = 4;
            }
            break;
        default: break;
        }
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

TEST(MfdFlight, WindowClicksReachTheMenuButtonAndTheMenu) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    Clicker clicker(root);
    int stage = 0, waitFrames = 0;
    std::vector<int> pages;  // the left display's page after each click
    std::string radarShot, menuShot, flirShot;
    CRRect display, flirRect;
    bool flirView = false;
    ui::Point origin{0, 0};
    bool fullScreen = false;
    std::string helpUnderPointer;
    auto leftPage = [] { return cockpitSharedData ? cockpitSharedData->hud().displayPages[0] : -1; };
    const int code = runStagedFlight(app, 120000, [&](const FlightPass& f) {
        SimWindow& sim = f.sim;
        const double t = f.t;
        CockpitRender* cockpit = f.cockpit;
        // The page a click asked for shows within a few frames; the clicks follow one another.
        auto clickWhenShown = [&](int button, std::string* shot) {
            if (!clicker.done() || sim.framesDrawn() < waitFrames) return false;
            const std::string taken = f.screenshot();
            if (shot) *shot = taken;
            pages.push_back(leftPage());
            if (button >= 0) clicker.click(bezelCentre(button, display));
            waitFrames = sim.framesDrawn() + 12;
            return true;
        };
        switch (stage) {
        case 0:
            if (sim.exists() && sim.framesDrawn() >= 30 && !bridge.fadingIn() && t > 2.0 && cockpit &&
                cockpit->panelMfds().findRectByPageId(0, display)) {
                radarShot = f.screenshot();
                origin = ui::clientToScreen(f.main, ui::Point{0, 0});
                fullScreen = theCLTgenAPI && theCLTgenAPI->isFullScreen();
                clicker.click(bezelCentre(5, display));  // the menu button under the display
                waitFrames = sim.framesDrawn() + 12;
                stage = 1;
            }
            break;
        case 1: case 2: case 3: case 4: case 5: {
            // The menu's "NAV", the menu again, its "damage", the menu, its "FLIR"; then the
            // pointer resting on the display, where the help is the display's.
            static constexpr int kNext[] = {16, 5, 17, 5, 10};
            if (clickWhenShown(kNext[stage - 1], stage == 1 ? &menuShot : nullptr)) ++stage;
            break;
        }
        case 6:
            if (clickWhenShown(-1, &flirShot)) {
                flirView = cockpit && cockpit->getSensorViewRect(flirRect);
                clicker.click(CRPoint{(display.left + display.right) / 2, (display.top + display.bottom) / 2}, false);
                stage = 7;
            }
            break;
        case 7:
            if (clicker.done() && sim.framesDrawn() >= waitFrames) {
                helpUnderPointer = bridge.getHelpId();
                f.end();
                stage = 8;
            }
            break;
        default: break;
        }
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 8) << "the flight did not reach its checks";
    // The full-screen device's window stands in the middle of the larger screen.
    EXPECT_TRUE(fullScreen);
    EXPECT_EQ(origin.x, (1024 - 800) / 2);
    EXPECT_EQ(helpUnderPointer, "IDHelpMFD");
    // Menu (8), navigation (0), menu, status (4), menu, FLIR pod (6).
    EXPECT_EQ(pages, (std::vector<int>{8, 0, 8, 4, 8, 6}));
    // The menu page's picture is on the screen where the radar page was.
    const std::string before = region(readFile(radarShot), display), after = region(readFile(menuShot), display);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before != after) << "the left display still shows the radar page";
    // The FLIR page shows the pod's picture of the ground under its symbology: the sensor view
    // lies on the display, whose pixels are those of a landscape, not of a dark screen.
    EXPECT_TRUE(flirView);
    EXPECT_EQ(flirRect, display);
    expectPodPicture(flirShot, display);
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

TEST(MfdFlight, TheFlirPageShowsTheTruckItsDesignationHolds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    const std::string typed = root + "/typed";
    auto type = [&](const std::string& keys) {
        std::filesystem::remove(typed);
        const std::string cmd = "(xdotool search --sync --onlyvisible --name \"" + std::string(CMainWindow::kTitle) +
                                "\" windowfocus --sync key " + keys + "; touch '" + typed + "') >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    };
    int stage = 0, waitFrames = 0, presses = 0, page = -1, guidance = -1;
    double waitUntil = 0.0;
    std::string shot, designated, cameraTarget;
    Vec3 truckAtStart, truckAtEnd;
    CRRect display, sensorRect;
    bool sensorView = false;
    auto selected = []() -> CEntity* {
        MCockpit* c = playerEntity ? playerEntity->cockpit() : nullptr;
        const DesignationEntry* e = c ? c->laserDesignation().selection() : nullptr;
        return e ? e->resolve() : nullptr;
    };
    auto isTruck = [](CEntity* e) { return e && e->descriptor()->name() && std::string(e->descriptor()->name()).rfind("Truck", 0) == 0; };
    const int code = runStagedFlight(app, 150000, [&](const FlightPass& f) {
        SimWindow& sim = f.sim;
        const double t = f.t;
        CockpitRender* cockpit = f.cockpit;
        CEntity* truck = EntityRegistry::findByName("Truck1");
        auto click = [&](int button) {
            const CRPoint p = bezelCentre(button, display);
            bridge.mouseDown(1, p.x, p.y);
            bridge.mouseUp(1, p.x, p.y);
            waitFrames = sim.framesDrawn() + 12;
        };
        switch (stage) {
        case 0:
            // The trucks turn on the spot for their first 10 s, then take the road.
            if (sim.exists() && sim.framesDrawn() >= 30 && !bridge.fadingIn() && t > 11.0 && cockpit && truck &&
                playerEntity && cockpit->panelMfds().findRectByPageId(0, display)) {
                // Put the jet 8 km south-west of the convoy, 1500 m above it, flying at it.
                const SimTime now(t);
                truckAtStart = truck->motion()->getLocation(now).position;
                const float speed = playerEntity->motion()->getVelocity(now).length();
                const float heading = float(M_PI / 4.0);
                const Vec3 at(truckAtStart.x - 5650.0f, truckAtStart.y - 5650.0f, truckAtStart.z + 1500.0f);
                playerEntity->motion()->relocateFlightModel(
                    now, Pose(at, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading))),
                    Vec3(std::sin(heading) * speed, std::cos(heading) * speed, 0.0f));
                // Off the autopilot, which would turn the jet back onto the heading it held.
                for (int i = 0; i < 3 && playerEntity->cockpit()->autopilotMode() != 0; ++i) {
                    GameEventPayload none;
                    playerEntity->cockpit()->handleCommand(16, &none, 0);
                }
                click(5);  // the menu button under the left display
                stage = 1;
            }
            break;
        case 1:
            if (sim.framesDrawn() >= waitFrames) {
                click(10);  // the menu's FLIR entry
                waitUntil = t + 3.0;  // a full refresh of the designation list
                stage = 2;
            }
            break;
        case 2:
            // The next-target key steps the designation until it holds a truck.
            if (sim.framesDrawn() >= waitFrames && t >= waitUntil && (presses == 0 || std::filesystem::exists(typed))) {
                if (isTruck(selected()) || presses >= 8) {
                    waitUntil = t + 2.0;
                    stage = 3;
                } else {
                    type("ctrl+h");
                    ++presses;
                    waitFrames = sim.framesDrawn() + 6;
                }
            }
            break;
        case 3:
            if (t >= waitUntil) {
                shot = f.screenshot();
                CEntity* e = selected();
                designated = e && e->descriptor()->name() ? e->descriptor()->name() : "";
                CEntity* seen = theCameraManager ? theCameraManager->getTVCamera().trackedObject() : nullptr;
                cameraTarget = seen && seen->descriptor()->name() ? seen->descriptor()->name() : "";
                sensorView = cockpit && cockpit->getSensorViewRect(sensorRect);
                page = cockpitSharedData ? cockpitSharedData->hud().displayPages[0] : -1;
                guidance = playerEntity && playerEntity->cockpit() ? playerEntity->cockpit()->guidanceIndex() : -1;
                if (truck) truckAtEnd = truck->motion()->getLocation(SimTime(t)).position;
                f.end();
                stage = 4;
            }
            break;
        default: break;
        }
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 4) << "the flight did not reach its checks";
    // The convoy drives its road.
    EXPECT_GT(std::hypot(truckAtEnd.x - truckAtStart.x, truckAtEnd.y - truckAtStart.y), 30.0f);
    EXPECT_EQ(page, 6);
    EXPECT_EQ(guidance, 2);
    EXPECT_EQ(designated.rfind("Truck", 0), 0u) << "designated: '" << designated << "' after " << presses << " presses";
    EXPECT_EQ(cameraTarget, designated);
    EXPECT_TRUE(sensorView);
    EXPECT_EQ(sensorRect, display);
    expectPodPicture(shot, display);
    // The haze above the horizon in the middle of the picture is even along each row: the pod
    // looks out of its own aircraft, whose hull (a box with its texture's panels and roundel)
    // it once saw there.
    const int w = display.right - display.left, h = display.bottom - display.top;
    const CRRect haze{display.left + w * 3 / 10, display.top + h * 8 / 100, display.left + w * 7 / 10, display.top + h * 28 / 100};
    const std::string band = region(readFile(shot), haze);
    const size_t rowBytes = size_t(haze.right - haze.left) * 3;
    ASSERT_EQ(band.size(), rowBytes * size_t(haze.bottom - haze.top));
    int darker = 0;
    for (size_t row = 0; row < band.size(); row += rowBytes) {
        std::vector<int> greens;
        for (size_t i = row; i < row + rowBytes; i += 3) greens.push_back(uint8_t(band[i + 1]));
        std::vector<int> sorted = greens;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        const int median = sorted[sorted.size() / 2];
        for (const int g : greens) darker += g < median - 25;
    }
    EXPECT_EQ(darker, 0) << "something dark stands in the haze above the horizon: the own aircraft's hull?";
    std::printf("FLIR page with %s designated: %s\n", designated.c_str(), shot.c_str());
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// The head-up display's target box stands on the locked target: the cockpit publishes the
// target's point in the main view, not the corner of the display with a locator line to nowhere.
TEST(MfdFlight, TheHudTargetBoxStandsOnTheLockedTarget) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    int stage = 0, seenFrames = 0, boxX = 0, boxY = 0, targetX = 0, targetY = 0;
    std::string target;
    const int code = runStagedFlight(app, 120000, [&](const FlightPass& f) {
        if (stage != 0) return;
        MCockpit* c = playerEntity ? playerEntity->cockpit() : nullptr;
        if (!c || !cockpitSharedData || !theCLTgenAPI || f.sim.framesDrawn() < 30 || f.t < 3.0) return;
        const CockpitDisplayData::Hud& h = cockpitSharedData->hud();
        CEntity* locked = c->lockedTargetEntity();
        const int scene = f.bridge.viewport(0).scene;
        if (!h.targetValid || !locked || !locked->motion() || scene < 0) return;
        const Vec3 p = locked->motion()->getPosition(SimTime(f.t));
        float depth = 0.0f;
        int x = 0, y = 0;
        // A target well inside the main view, seen over a few frames so the feed has run on it.
        const ViewportRecord& v = f.bridge.viewport(0);
        if (!theCLTgenAPI->worldToScreen(scene, p.x, p.y, p.z, x, y, depth) || depth <= 0.0f || x < v.rect[0] + 20 ||
            x > v.rect[2] - 20 || y < v.rect[1] + 20 || y > v.rect[3] - 20) {
            seenFrames = 0;
            return;
        }
        if (++seenFrames < 5) return;
        boxX = h.targetBoxX, boxY = h.targetBoxY, targetX = x, targetY = y;
        target = locked->descriptor() && locked->descriptor()->name() ? locked->descriptor()->name() : "";
        stage = 1;
        f.end();
    });
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 1) << "no locked target came into the main view";
    // The box is projected through the camera and at the time the frame is drawn with, as the
    // test's point is: they agree to rounding. A box projected through the frame before's eye
    // lagged a wingman by 10 px on an idle machine and 20 px on two loaded processors.
    EXPECT_NEAR(boxX, targetX, 2) << target;
    EXPECT_NEAR(boxY, targetY, 2) << target;
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
