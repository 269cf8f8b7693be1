// The cockpit renderer over a small cockpit folder on CPU surfaces: layouts by view mode, the
// viewport answers, the text overlays; the panel lamps, gauges and ball; the panel MFDs and the
// full-screen page.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>

#include "CockpitRender/CRMfdPage.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRPanelHorizon.h"
#include "CockpitRender/CRPanelIndicatorLights.h"
#include "CockpitRender/CRPanelMfds.h"
#include "CockpitRender/CRMfdFullScreen.h"
#include "CockpitRender/CRMfdRwr.h"
#include "CockpitRender/CRPanelRwr.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/TextureCacheEntry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitRender.h"
#include "CockpitTestFiles.h"
#include "app/ChatEditLine.h"
#include "platform/video/surf.h"

namespace surf = plat::surf;

namespace {

struct Render : ::testing::Test {
    CockpitFiles files;
    CockpitRender cockpit;
    CockpitDisplayData data;
    CockpitDisplayData::Hud hud;
    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        CRUtils::device = nullptr;
        files.write("Cockpits.ibx", "[COCKPITS]\r\nCockpit000=Test\r\nAddFrMessage=1\r\n");
        files.write("Test/cockpit.ibx", "[PANEL]\r\nWidth=640\r\nHeight=480\r\n");
        cockpit.setCockpitDir(files.root());
        cockpit.setScreenSize(640, 480);
        ASSERT_TRUE(cockpit.load(0, 0, 0, 640, 480));
        data.setDisplayStyle(4);
    }
    void TearDown() override {
        cockpit.releaseComponents();
        CRUtils::directDraw.reset();
    }
    void frame(int mode, int time = 0) {
        hud.viewMode = mode;
        data.setHud(hud);
        cockpit.updateState(data);
        cockpit.draw(time, 0, 0);
    }
    // Pixels of the HUD colour in a block of the drawing sheet.
    int green(int left, int top, int right, int bottom) const {
        const plat::gfx2d::Bitmap* b = cockpit.canvas().bitmap();
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += b->colourAt(x, y) == 0x008800u;
        return n;
    }
};

TEST_F(Render, LayoutsByViewMode) {
    // The default HUD rectangle lies off the panel's screen: the centre HUD takes over.
    frame(1);
    EXPECT_TRUE(cockpit.hudOffScreen());
    EXPECT_EQ(cockpit.centreHud().rect(), (CRRect{220, 165, 420, 315}));
    EXPECT_GT(green(220, 165, 420, 315), 150);
    // The centre HUD is the 3D cockpit's: its horizon, not the heading tape.
    EXPECT_TRUE(cockpit.centreHud().horizon3D().shown);
    EXPECT_FALSE(cockpit.hud().variant3D());
    frame(5);
    EXPECT_EQ(cockpit.hud().rect(), (CRRect{120, 90, 520, 400}));
    frame(7);
    EXPECT_EQ(cockpit.hud().rect(), (CRRect{1, 50, 639, 322}));
    EXPECT_EQ(cockpit.cornerRect(0), (CRRect{0, 348, 132, 480}));
    EXPECT_EQ(cockpit.cornerRect(1), (CRRect{508, 348, 640, 480}));
    // Outside views: no HUD, the two status texts at 0.9 of the height.
    std::snprintf(hud.status[0], sizeof hud.status[0], "LEFT TEXT");
    std::snprintf(hud.status[1], sizeof hud.status[1], "RIGHT TEXT");
    frame(0);
    EXPECT_EQ(green(120, 0, 520, 420), 0);
    EXPECT_GT(green(0, 432, 200, 480), 10);
    EXPECT_GT(green(440, 432, 640, 480), 10);
    EXPECT_EQ(green(0, 0, 640, 430), 0);
}

TEST_F(Render, ViewportsAndPoints) {
    int rect[4];
    frame(1);
    EXPECT_TRUE(cockpit.getViewportRect(0, rect));
    EXPECT_FALSE(cockpit.isPointInView(100, 0));
    EXPECT_FALSE(cockpit.isPointInView(100, cockpit.viewHeight()));
    EXPECT_TRUE(cockpit.isPointInView(100, cockpit.viewHeight() - 1));
    frame(13);
    EXPECT_FALSE(cockpit.getViewportRect(0, rect));
    EXPECT_EQ(rect[2], 640);
    EXPECT_EQ(rect[3], 400);
    EXPECT_FALSE(cockpit.getViewportRect(1, rect));
}

TEST_F(Render, SensorViewIsTheFirstSensorPage) {
    struct Case {
        int mode;
        int pages[3];
        int picture;  // the television camera runs
        bool shown;
        CRRect rect;
    };
    const CRRect left = cockpit.cornerRect(0), right = cockpit.cornerRect(1);
    const Case cases[] = {
        {7, {6, 2, 3}, 0, true, left},    // FLIR: no camera needed
        {7, {2, 6, 3}, 0, true, right},
        {5, {2, 5, 3}, 1, true, right},   // TV with its picture
        {5, {5, 6, 3}, 0, false, {}},     // a TV page without its picture ends the search
        {5, {2, 3, 6}, 0, false, {}},     // the middle display has no corner page
        {0, {6, 6, 6}, 1, false, {}},     // outside views show no sensor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pages " << c.pages[0] << c.pages[1] << c.pages[2]);
        std::copy(c.pages, c.pages + 3, hud.displayPages);
        hud.sensorPicture = c.picture;
        frame(c.mode);
        CRRect r;
        ASSERT_EQ(cockpit.getSensorViewRect(r), c.shown);
        int viewport[4];
        EXPECT_EQ(cockpit.getViewportRect(1, viewport), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(r, c.rect);
        EXPECT_EQ((CRRect{viewport[0], viewport[1], viewport[2], viewport[3]}), c.rect);
        // The sensor's box: 30/385 of the page either side of its centre.
        CRRect box;
        ASSERT_TRUE(cockpit.getSensorViewBox(box));
        EXPECT_EQ(box.right - box.left, 2 * (30 * c.rect.width() / 385));
    }
    // The 3D cockpit stands in for the panel here (no panel picture): its screens show no sensor.
    const int panelPages[3] = {3, 6, 2};
    std::copy(panelPages, panelPages + 3, hud.displayPages);
    frame(1);
    ASSERT_TRUE(cockpit.use3DCockpit());
    CRRect r;
    EXPECT_FALSE(cockpit.getSensorViewRect(r));
}

TEST_F(Render, CockpitFolders) {
    CockpitRender other;
    EXPECT_FALSE(other.setCockpitDir("NULL"));
    EXPECT_EQ(other.cockpitDir(), "");
    EXPECT_TRUE(other.setCockpitDir("Resource\\Cockpits"));
    EXPECT_EQ(other.cockpitDir(), "Resource\\Cockpits\\");
    EXPECT_TRUE(other.setCockpitDir("x\\"));
    EXPECT_EQ(other.cockpitDir(), "x\\");
}

TEST_F(Render, IndexOutsideTheCockpitsLoadsTheFirst) {
    EXPECT_TRUE(cockpit.load(42, 0, 0, 640, 480));
    EXPECT_EQ(cockpit.cockpitIndex(), 0);
    EXPECT_TRUE(cockpit.hud().loaded());
}

TEST_F(Render, MessageLinesTimeFactorAndFrameRate) {
    MessageLines lines;
    for (int i = 0; i < 10; ++i) lines.addLine("line " + std::to_string(i));
    lines.addLine("");
    lines.addLine("");
    cockpit.setMessageLines(lines);
    hud.timeAcceleration = 1.0f;
    frame(1);
    EXPECT_EQ(cockpit.drawnMessageLines(), 3);
    EXPECT_EQ(cockpit.drawnTypedLine(), "");
    // The chat line being typed, its cursor on and off every 400 ms, and nothing once it ends.
    lines.setTyping(true);
    lines.setComposed("Friendly: hi");
    std::vector<std::string> typed;
    // The renderer hands the lines over for each frame.
    for (int t = 0; t <= 1000; t += 100) {
        cockpit.setMessageLines(lines);
        frame(1, 5000 + t);
        typed.push_back(cockpit.drawnTypedLine());
    }
    EXPECT_NE(std::find(typed.begin(), typed.end(), "Friendly: hi_"), typed.end());
    EXPECT_NE(std::find(typed.begin(), typed.end(), "Friendly: hi"), typed.end());
    lines.setTyping(false);
    lines.setComposed("");
    cockpit.setMessageLines(lines);
    frame(1, 7000);
    EXPECT_EQ(cockpit.drawnTypedLine(), "");
    EXPECT_EQ(cockpit.timeFactorText(), "");
    hud.timeAcceleration = 4.0f;
    frame(1);
    EXPECT_EQ(cockpit.timeFactorText(), "4X");
    CockpitDisplayData::Score scores[20];
    for (int i = 0; i < 20; ++i) std::snprintf(scores[i].name, sizeof scores[i].name, "pilot %d", i);
    data.setScores(scores, 20);
    frame(1);
    EXPECT_EQ(cockpit.drawnScoreLines(), 16);
    // The rate comes every 30 frames, over the time they took.
    for (int i = 0; i < 60; ++i) frame(1, 1000 + i * 1000 / 30);
    EXPECT_EQ(cockpit.frameRateText(), "FR:30.00");
}

TEST_F(Render, DirectionArrowInViewMode24AndTheDebugPage) {
    hud.circleX = 100, hud.circleY = 100;
    frame(1);
    EXPECT_EQ(green(78, 78, 122, 122), 0);
    frame(24);
    ASSERT_TRUE(cockpit.hudOffScreen());
    // The circle round the point, open in the middle.
    EXPECT_GT(green(78, 78, 122, 122), 60);
    EXPECT_EQ(green(95, 95, 105, 105), 0);
    // The arrowhead's tip lies on the circle of half the screen height round the screen centre,
    // pointing away from the head-up display's centre.
    int rx = 0, ry = 0;
    cockpit.getHudCenter(rx, ry);
    const double a = std::atan2(320.0 - rx, double(ry) - 240.0);
    const int tx = 320 + int(240 * std::sin(a)), ty = 240 - int(240 * std::cos(a));
    EXPECT_GT(green(std::max(0, tx - 3), std::max(0, ty - 3), std::min(640, tx + 4), std::min(480, ty + 4)), 0)
        << "tip at " << tx << ", " << ty;
    // A point past the 16-bit limit draws no circle and no crash.
    hud.circleX = 20000, hud.circleY = 20000;
    frame(24);
    EXPECT_EQ(green(78, 78, 122, 122), 0);

    // The debug page: 20 lines at x 20, 18 px apart, only while the cockpit-debug value is set.
    data.setDebugLine(19, "LAST DEBUG LINE");
    data.setDebugLine(20, "past the page");
    frame(0);
    EXPECT_EQ(cockpit.drawnDebugLines(), 0);
    EXPECT_EQ(green(20, 19 * 18, 200, 19 * 18 + 16), 0);
    data.setCockpitDebug(1);
    frame(0);
    EXPECT_EQ(cockpit.drawnDebugLines(), 20);
    EXPECT_GT(green(20, 19 * 18, 200, 19 * 18 + 16), 10);
    EXPECT_STREQ(data.debugLine(20), "");
}

// Panel lamps and gauges from records alone.
struct Lamps : ::testing::Test {
    CockpitPanelConfig config;
    CockpitDisplayData data;
    CRPanelIndicatorLights lights{nullptr, nullptr};
    void SetUp() override { CRUtils::screenWidth = 640, CRUtils::screenHeight = 480; }
    void lamp(int i, int frames, int duration, bool blink) {
        CockpitLamp& l = i < 11 ? config.lights[size_t(i)] : config.smallLights[size_t(i - 11)];
        l.active = 1, l.numFrames = frames, l.duration = duration, l.blink = blink;
        l.width = 10, l.height = 10;
    }
    void at(uint32_t time, int status0) {
        int32_t words[11] = {status0};
        data.setWarningLights(words);
        lights.setFrameTime(time);
        lights.layout(0, 0, 640, 480);
    }
};

TEST_F(Lamps, TransitionBlinkAndThreeStates) {
    lamp(0, 2, 1000, false);
    lights.loadRecords(config);
    lights.setData(&data);
    at(0, 0);
    at(500, 1);
    EXPECT_FLOAT_EQ(lights.light(0).phase.level, 0.5f);
    EXPECT_EQ(lights.light(0).frame, 0);
    at(1000, 1);
    EXPECT_FLOAT_EQ(lights.light(0).phase.level, 1.0f);
    EXPECT_EQ(lights.light(0).frame, 1);
    EXPECT_EQ(lights.light(0).frameChanges, 1);

    CRPanelIndicatorLights blinking{nullptr, nullptr};
    config = CockpitPanelConfig();
    lamp(0, 2, 1, true);
    blinking.loadRecords(config);
    blinking.setData(&data);
    std::vector<int> frames;
    for (uint32_t t = 0; t <= 1300; t += 100) {
        int32_t words[11] = {1};
        data.setWarningLights(words);
        blinking.setFrameTime(t);
        blinking.layout(0, 0, 640, 480);
        frames.push_back(blinking.light(0).frame);
    }
    // Full after the first step; the phase turns each time more than 300 ms have gathered.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0}));

    CRPanelIndicatorLights three{nullptr, nullptr};
    config = CockpitPanelConfig();
    lamp(11, 3, 1, false);
    three.loadRecords(config);
    three.setData(&data);
    const int32_t indicators[4] = {1, 0, 0, 0};
    data.setSpecialIndicators(indicators);
    three.setFrameTime(0);
    three.layout(0, 0, 640, 480);
    three.setFrameTime(100);
    three.layout(0, 0, 640, 480);
    EXPECT_EQ(three.light(11).frame, 1);
}

TEST_F(Lamps, GaugesTurnClockwiseAndLeaveNoGaps) {
    // The speed gauge is off: the altitude gauge becomes the first, with its help area.
    CockpitGauge& g = config.gauges[1];
    g.active = 1, g.x = 100, g.y = 100, g.needleCount = 1;
    g.needles[0].texture = CRRect{0, 0, 2, 20};
    g.needles[0].centre = CRPoint{1, 20};
    g.needles[0].radiansPerUnit = 6.2831853f / 360.0f;
    lights.loadRecords(config);
    ASSERT_EQ(lights.gaugeCount(), 1);
    EXPECT_STREQ(lights.gauge(0).area.helpId, "IDHelpAltitudeGauge");
    const float a = lights.needleAngle(0, 0, 1.0f);
    EXPECT_NEAR(a, -3.14159265f / 180.0f, 1e-6);
    // The needle's tip (straight up at 0) moves right, that is clockwise, as the value grows.
    float x0, y0, x1, y1;
    lights.gauge(0).quads[0].cornerAt(0, 100, 100, lights.needleAngle(0, 0, 0.0f), 1.0f, x0, y0);
    lights.gauge(0).quads[0].cornerAt(0, 100, 100, lights.needleAngle(0, 0, 90.0f), 1.0f, x1, y1);
    EXPECT_LT(y0, 100.0f);
    EXPECT_GT(x1, 110.0f);
    // A full-turn value of 0 leaves the needle at rest.
    CRPanelIndicatorLights still{nullptr, nullptr};
    config.gauges[1].needles[0].radiansPerUnit = 0;
    still.loadRecords(config);
    EXPECT_FLOAT_EQ(still.needleAngle(0, 0, 500.0f), 0.0f);
}

TEST_F(Lamps, GearHandleClickPostsItsEvent) {
    lamp(9, 2, 1, false);
    lights.loadRecords(config);
    int found = -1;
    for (int i = 0; i < lights.areaCount(); ++i)
        if (std::string(lights.area(i).helpId) == "IDHelpGearHandle") found = i;
    ASSERT_GE(found, 0);
    EXPECT_EQ(lights.area(found).userData, 14);
    EXPECT_NE(lights.area(found).callback, nullptr);
}

TEST(PanelHorizon, SecondBallOnlyWithARadius) {
    CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
    CockpitPanelConfig config;
    config.lenHorizon.active = 1, config.lenHorizon.radius = 40, config.lenHorizon.radius2 = 0;
    CRPanel panel;
    CRPanelHorizon horizon(&panel);
    horizon.load(config);
    EXPECT_EQ(horizon.instrumentCount(), 1);
    config.lenHorizon.radius2 = 30;
    horizon.load(config);
    EXPECT_EQ(horizon.instrumentCount(), 2);
}

// Panel MFDs and the full-screen page over the MFD handler.
struct Mfds : ::testing::Test {
    CockpitPanelConfig config;
    CRMfdsHandler handler;
    CRMouse mouse;
    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        CRUtils::createSurfaceRegistry();
        CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
        handler.begin();
    }
    void TearDown() override {
        handler.reset();
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
    }
};

TEST_F(Mfds, OnlyTheMiddleDisplay) {
    config.mfds[0].active = 0, config.mfds[1].active = 0, config.mfds[2].active = 1;
    CRPanelMfds mfds(&handler, &mouse);
    ASSERT_TRUE(mfds.load(config));
    ASSERT_EQ(mfds.slotCount(), 1);
    EXPECT_EQ(mfds.slot(0).pageId, 2);
    EXPECT_EQ(handler.pageId(mfds.slotTarget(0)), 2);
    EXPECT_EQ(mfds.slotTarget(5), -1);
}

TEST_F(Mfds, PageAreasFollowThePageInTheSameFrame) {
    CRPanelMfds mfds(&handler, &mouse);
    ASSERT_TRUE(mfds.load(config));
    mfds.registerAreas();
    CRMfdPage one("one.bmp", 132), two("two.bmp", 132);
    handler.setPage(mfds.slotTarget(0), &one);
    mfds.layout(0, 0, 640, 480);
    const size_t withOne = mouse.areaCount();
    EXPECT_EQ(withOne, 1u);  // the menu button
    handler.setPage(mfds.slotTarget(0), &two);
    handler.setPage(mfds.slotTarget(1), &one);
    mfds.layout(0, 0, 640, 480);
    EXPECT_EQ(mouse.areaCount(), 2u);
    EXPECT_EQ(mfds.slot(0).shownPage, &two);
    mfds.unregisterAreas();
    EXPECT_EQ(mouse.areaCount(), 0u);
}

TEST_F(Mfds, AreasScaleFromThePageFrame) {
    ClickArea a;
    a.left = 0, a.top = 0, a.right = 66, a.bottom = 66;
    EXPECT_EQ(CRPanelMfds::placeArea(a, CRRect{100, 50, 356, 306}), (CRRect{100, 50, 228, 178}));
}

TEST_F(Mfds, FullScreenPage) {
    CRMfdFullScreen full(&handler, &mouse);
    EXPECT_FALSE(full.setFolder("NULL"));
    EXPECT_EQ(full.folder(), "");
    // No target shows the page: nothing drawn, no areas.
    ASSERT_TRUE(full.load(4));
    EXPECT_EQ(full.pageId(), 4);
    EXPECT_EQ(full.areaCount(), 0);
    EXPECT_EQ(full.findPage(), nullptr);
    EXPECT_TRUE(full.load(CRMfdFullScreen::kNoPage));
    EXPECT_EQ(full.pageId(), 4);
    full.unload();
    EXPECT_EQ(mouse.areaCount(), 0u);
}

// The enlarged page shows its picture alone under its live layers: the display's texture holds
// the page's texts already, and under the live layers they would show twice.
TEST_F(Mfds, FullScreenPageShowsItsPictureUnderTheLiveLayers) {
    struct Counting : CRMfdPage {
        Counting() : CRMfdPage("none.bmp", 132) {}
        int backgrounds = 0;
        bool drawBackground(plat::surf::Surface* s, bool noFill, int n) override {
            ++backgrounds;
            return CRMfdPage::drawBackground(s, noFill, n);
        }
    } page;
    auto surface = CRUtils::createOffscreenSurface(128, 128, 0x3F0000u, true);
    ASSERT_GE(handler.addTarget(nullptr, nullptr, surface, nullptr, 4, &page), 0);
    CRMfdFullScreen full(&handler, &mouse);
    ASSERT_TRUE(full.load(4));
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(full.draw3D(nullptr, false));
    ASSERT_NE(full.backgroundSurface(), nullptr);
    EXPECT_NE(full.backgroundSurface(), surface.get());
    EXPECT_EQ(page.backgrounds, 1);  // the picture does not move: drawn once for the page
    full.unload();
    EXPECT_EQ(full.backgroundSurface(), nullptr);
}

// A model's screen texture (the 3D cockpit's) is drawn in place at its own size: a target
// taken without a surface or description once laid its page out at 0 x 0, and the screens
// showed the page squeezed into their corner.
TEST_F(Mfds, ModelScreenTexturePageFillsTheTexture) {
    struct Sized : CRMfdPage {
        Sized() : CRMfdPage("none.bmp", 132) {}
        int w = -1, h = -1;
        bool layout(int x, int y, int width, int height) override {
            w = width, h = height;
            return CRMfdPage::layout(x, y, width, height);
        }
    } page;
    // One row: a texture of one level, which the cache takes without the objects layer.
    auto surface = CRUtils::createOffscreenSurface(128, 1, 0x3F0000u, true);
    ASSERT_TRUE(surface);
    TextureCacheEntry* entry = CLTextureCache::addTexture(surface, nullptr, false, "MFD01.BMP", true);
    ASSERT_TRUE(entry);
    const int t = handler.addTarget(nullptr, nullptr, nullptr, entry, -1, &page);
    ASSERT_GE(t, 0);
    EXPECT_EQ(handler.target(t).width, 128);
    EXPECT_EQ(handler.target(t).height, 1);
    EXPECT_EQ(handler.backSurfaceCount(), 0);
    ASSERT_TRUE(handler.refresh(true));
    EXPECT_EQ(page.w, 128);
    EXPECT_EQ(page.h, 1);
    handler.reset();
    CLTextureCache::releaseTexture(entry);
}

// The panel's scope draws the radar warning page's emitters through the page's own quad
// drawing: symbols without a cell and blinking ones in their dark phase are left out, and the
// help area follows the panel's offset.
TEST_F(Mfds, PanelRwrDrawsThePagesEmitters) {
    CockpitDisplayData d;
    const MfdFeed::RwrEmitter emitters[] = {{180, 1000, 2000, 0, 0, 0}, {342, 3000, 1000, 0, 1, 0}, {999, 0, 0, 0, 0, 0}};
    d.mfd().setRwr(emitters, 3);
    CRMfdItem::context().data = &d;
    // No device: the quads are counted, not drawn.
    CRUtils::device = nullptr;
    TextureCacheEntry texture{};
    CRMfdRwr::Sheet sheet;
    sheet.surface = CRUtils::createOffscreenSurface(64, 64, 0, true);
    sheet.texture = &texture;
    CRMfdRwr::Blink blink;
    EXPECT_EQ(CRMfdRwr::drawEmitterQuads(sheet, 66, 66, 55, 6, 100, blink), 2);
    EXPECT_EQ(CRMfdRwr::drawEmitterQuads(sheet, 66, 66, 55, 6, 450, blink), 1);  // the blinking one is dark
    EXPECT_EQ(CRMfdRwr::drawEmitterQuads(CRMfdRwr::Sheet{}, 66, 66, 55, 6, 500, blink), 0);

    config.panel.width = 640, config.panel.height = 480;
    CRPanelRwr off(nullptr, &mouse);
    EXPECT_FALSE(off.load(config));
    config.panelRwr.active = 1, config.panelRwr.centerX = 100, config.panelRwr.centerY = 200, config.panelRwr.radius = 40;
    CRPanelRwr rwr(nullptr, &mouse);
    ASSERT_TRUE(rwr.load(config));
    rwr.registerAreas();
    EXPECT_EQ(mouse.areaCount(), 1u);
    rwr.layout(30, 10, 640, 480);
    EXPECT_TRUE(rwr.draw3D(nullptr));
    EXPECT_EQ(rwr.area().left, 30);
    EXPECT_EQ(rwr.area().top, 170);
    EXPECT_EQ(rwr.area().right, 110);
    EXPECT_EQ(rwr.area().bottom, 250);
    rwr.unload();
    EXPECT_EQ(mouse.areaCount(), 0u);
    sheet.texture = nullptr;
    CRMfdItem::context().data = nullptr;
}

}  // namespace
