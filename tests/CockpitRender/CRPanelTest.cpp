#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRPanelIndicatorLights.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitTestFiles.h"
#include "platform/log.h"
#include "platform/video/surf.h"

namespace surf = plat::surf;

namespace {

constexpr uint32_t kCyan = 0xFFFF00, kGrey = 0x808080;

struct Panel : ::testing::Test {
    CockpitFiles files;
    CRPanel panel;
    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        CRUtils::createSurfaceRegistry();
        CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
    }
    void TearDown() override {
        panel.unload();
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
    }
    // A picture keyed above row keyRows, with the columns listed fully opaque.
    std::string picture(int w, int h, int keyRows, std::vector<int> opaqueColumns = {}) {
        plat::gfx2d::Bitmap b(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool opaque = y >= keyRows || std::find(opaqueColumns.begin(), opaqueColumns.end(), x) != opaqueColumns.end();
                b.setColourAt(x, y, opaque ? kGrey : kCyan);
            }
        files.writeBitmap("panel.bmp", b);
        return files.root() + "/panel.bmp";
    }
};

TEST_F(Panel, BlocksPackSixtyFourToAPageAndAreCutAtThePictureEdges) {
    ASSERT_TRUE(panel.load(picture(600, 300, 0), 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    ASSERT_EQ(panel.pageCount(), 3);  // 19 x 10 = 190 blocks
    EXPECT_EQ(panel.page(0).blockCount(), 64);
    EXPECT_EQ(panel.page(2).blockCount(), 62);
    // Block 18 of the first row is the last column: 24 px wide.
    const CRPanelPart::Block& edge = panel.page(0).block(18);
    EXPECT_EQ(edge.picture[0], 576);
    EXPECT_EQ(edge.picture[2] - edge.picture[0], 24);
    EXPECT_EQ(edge.page[2] - edge.page[0], 24);
    const CRPanelPart::Block& corner = panel.page(2).block(61);
    EXPECT_EQ(corner.picture[3] - corner.picture[1], 12);
    EXPECT_EQ(corner.picture[2] - corner.picture[0], 24);
    // Cells fill the page eight to a row.
    EXPECT_EQ(panel.page(0).block(9).page[0], 32);
    EXPECT_EQ(panel.page(0).block(9).page[1], 32);
}

TEST_F(Panel, KeyedTopGivesTheScreenRowWhereThe3DViewEnds) {
    ASSERT_TRUE(panel.load(picture(640, 480, 300), 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    EXPECT_EQ(panel.pageCount(), 2);  // rows 9 to 14 hold something: 120 blocks
    EXPECT_EQ(panel.columns()[0], 181);
    EXPECT_EQ(panel.panelTopOnScreen(), 300);
    // Looking right, the screen's right edge leaves the picture: the view runs to the bottom.
    panel.scrollTo(0, 0, 0.2f, 0, false);
    EXPECT_EQ(panel.position().x, 81);
    EXPECT_EQ(panel.panelTopOnScreen(), 480);
}

TEST_F(Panel, TransparentPictureHasNoPagesAndItsTopAtTheBottom) {
    CRUtils::screenWidth = 64;
    ASSERT_TRUE(panel.load(picture(64, 40, 40), 90, 15, 1, 1, 0, 0, 0, false, -1, -1));
    EXPECT_EQ(panel.pageCount(), 0);
    for (int c : panel.columns()) ASSERT_EQ(c, 1);
    EXPECT_EQ(panel.panelTopInPicture(), 40);
    EXPECT_TRUE(panel.draw(nullptr, false, 12 * 3600000));
    EXPECT_EQ(panel.lastQuadCount(), 0);
}

TEST_F(Panel, OpaqueColumnCountsAsOneRowBelowThePicture) {
    CRUtils::screenWidth = 64;
    ASSERT_TRUE(panel.load(picture(128, 40, 40, {5}), 90, 15, 1, 1, 0, 0, 0, false, -1, -1));
    EXPECT_EQ(panel.columns()[5], 0);
    EXPECT_EQ(panel.panelTopInPicture(), 40);
    panel.place(5, 0, false);
    EXPECT_EQ(panel.panelTopInPicture(), 41);
    EXPECT_EQ(panel.panelTopOnScreen(), 41);
}

// The mask fixes smooth the top line outward from their own columns: the fix column takes its
// inner neighbour's lower top, and every column beyond it follows.
TEST_F(Panel, MaskFixesSmoothFromTheirOwnColumnsOutward) {
    CRUtils::screenWidth = 64;
    ASSERT_TRUE(panel.load(picture(20, 40, 40, {4, 9}), 90, 15, 1, 1, 0, 0, 0, false, 3, 10));
    const std::vector<int>& c = panel.columns();
    for (int x : {0, 1, 2, 3, 4}) EXPECT_EQ(c[size_t(x)], 0) << x;
    for (int x : {5, 6, 7, 8}) EXPECT_EQ(c[size_t(x)], 1) << x;
    for (int x : {9, 10, 11, 19}) EXPECT_EQ(c[size_t(x)], 0) << x;
}

TEST_F(Panel, OnlyAnIntegerMoveRepaintsTheWholePanelTwice) {
    panel.queueRedrawRect(CRRectF{0, 0, 10, 10});
    EXPECT_EQ(panel.redrawCount(), 0u);
    // Wider than the screen, so a move of a few px keeps both edges on the picture.
    CRUtils::screenWidth = 600;
    ASSERT_TRUE(panel.load(picture(640, 480, 300), 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    panel.draw(nullptr, false, 0);  // the load's own placement
    panel.draw(nullptr, false, 0);
    panel.draw(nullptr, false, 0);
    EXPECT_EQ(panel.lastClipBottom(), 301);
    EXPECT_EQ(panel.lastQuadCount(), 20);  // the row of blocks across the top line
    panel.place(0.4f, 0, false);
    EXPECT_FALSE(panel.moved());
    panel.place(1.2f, 0, false);
    EXPECT_TRUE(panel.moved());
    panel.draw(nullptr, false, 0);
    EXPECT_EQ(panel.lastClipBottom(), 480);
    EXPECT_EQ(panel.lastQuadCount(), 120);
    panel.draw(nullptr, false, 0);
    EXPECT_EQ(panel.lastClipBottom(), 480);
    panel.draw(nullptr, false, 0);
    EXPECT_EQ(panel.lastClipBottom(), 301);
    // A queued rectangle below the top line is drawn again, then forgotten.
    panel.queueRedrawRect(CRRectF{100, 350, 120, 370});
    panel.queueRedrawRect(CRRectF{100, 10, 120, 20});
    panel.draw(nullptr, false, 0);
    EXPECT_EQ(panel.lastQuadCount(), 20 + 2);
    EXPECT_EQ(panel.redrawCount(), 0u);
}

TEST_F(Panel, GaugeNeedlesAndStripsHaveTheirFaceDrawnAgainEachFrame) {
    CRUtils::screenWidth = 600;
    ASSERT_TRUE(panel.load(picture(640, 480, 300), 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    for (int i = 0; i < 3; ++i) panel.draw(nullptr, false, 0);
    ASSERT_EQ(panel.lastQuadCount(), 20);  // the top line alone
    CockpitPanelConfig config;
    CockpitGauge& g = config.gauges[1];
    g.active = 1, g.x = 200, g.y = 400, g.needleCount = 1;
    g.needles[0].texture = CRRect{0, 0, 2, 20};
    g.needles[0].centre = CRPoint{1, 20};
    CRPanelIndicatorLights lights{&panel, nullptr};
    lights.loadRecords(config);
    ASSERT_EQ(lights.gaugeCount(), 1);
    // Every layout (once a frame) asks for the gauge's face again, not only when a lamp changes,
    // and for the panel under the chaff and flare counters.
    for (int frame = 0; frame < 2; ++frame) {
        lights.layout(0, 0, 600, 480);
        EXPECT_EQ(panel.redrawCount(), 3u) << frame;
        panel.draw(nullptr, false, 0);
        EXPECT_GT(panel.lastQuadCount(), 20) << frame;
    }
}

// The digital fuel counter changes its last digit every few frames: the panel under it is drawn
// again each frame, or the new digit would stand over the old one.
TEST_F(Panel, TheFuelCounterHasThePanelUnderItDrawnAgainEachFrame) {
    CRUtils::screenWidth = 600;
    ASSERT_TRUE(panel.load(picture(640, 480, 300), 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    for (int i = 0; i < 3; ++i) panel.draw(nullptr, false, 0);
    CockpitPanelConfig config;
    config.fuelDigital.active = 1, config.fuelDigital.x = 500, config.fuelDigital.y = 420;
    config.chaff = CRPoint{100, 410}, config.flare = CRPoint{140, 410};
    CRPanelIndicatorLights lights{&panel, nullptr};
    lights.loadRecords(config);
    for (int frame = 0; frame < 2; ++frame) {
        lights.layout(0, 0, 600, 480);
        EXPECT_EQ(panel.redrawCount(), 3u) << frame;
        panel.draw(nullptr, false, 0);
        EXPECT_GT(panel.lastQuadCount(), 20) << frame;
    }
}

// A strip's window taller than the strip itself is refused with one line; the other strip stays.
TEST_F(Panel, AStripWindowTallerThanItsStripIsRefusedWithALine) {
    CRUtils::screenWidth = 600;
    ASSERT_TRUE(panel.load(picture(640, 480, 300), 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    CockpitPanelConfig config;
    config.panelVario.active = 1, config.panelVario.top = 53, config.panelVario.bottom = 172;
    config.panelVario.panelHeight = 200;
    config.panelAoa.active = 1, config.panelAoa.panelHeight = 119;  // exactly Bottom - Top
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& l) { lines.push_back(l); });
    CRPanelIndicatorLights lights{&panel, nullptr};
    lights.loadRecords(config);
    plat::log::setCapture(nullptr);
    EXPECT_EQ(lights.stripCount(), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("PanelHeight") != std::string::npos; }), 1);
}

TEST_F(Panel, MissingPictureLeavesThePanelUnloaded) {
    EXPECT_FALSE(panel.load(files.root() + "/none.bmp", 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
    EXPECT_FALSE(panel.loaded());
    EXPECT_FALSE(panel.draw(nullptr, false, 0));
    const CRPoint p = panel.scrollTo(0, 0, 0.5f, 0, false);
    EXPECT_EQ(p.x, 0);
}

}  // namespace
