/*
 * Checks how the MFD handler shares out redraws among its display targets, how pages are looked
 * up, scaled and laid out, and how attitude angles become whole degrees. The tests draw nothing on
 * screen: they add targets of a given size to the handler, run refreshes and read back redraw
 * counters, page pointers and surface identities. Most go through one fixture, whose DirectDraw
 * object and surface registry live in CRUtils statics, so each test must set them up and release
 * them again.
 */
#include <gtest/gtest.h>

#include "CockpitRender/AttitudeSnapshot.h"
#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "platform/video/surf.h"

namespace surf = plat::surf;

namespace {

struct Mfd : ::testing::Test {
    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        CRUtils::createSurfaceRegistry();
    }
    // The handler drops its surfaces first, while the registry and the DirectDraw object still
    // exist; those two follow in that order.
    void TearDown() override {
        handler.reset();
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
    }
    // Only the side varies between descriptions, so size alone decides whether two targets can
    // share.
    static surf::SurfaceDesc square(int side) {
        surf::SurfaceDesc d;
        d.width = d.height = side;
        d.format = surf::format565();
        d.formatGiven = true;
        return d;
    }
    CRMfdsHandler handler;
};

// Without begin() a refresh reports false. With three targets the cycle takes four frames: the
// index advances before drawing, so it starts at 1, and -1 marks the frame that draws nothing.
TEST_F(Mfd, RefreshGoesRoundTheTargetsWithOneIdleFrame) {
    EXPECT_FALSE(handler.refresh(false));
    handler.begin();
    const surf::SurfaceDesc d = square(128);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(handler.addTarget(nullptr, &d, nullptr, nullptr, i, nullptr), i);
    std::vector<int> order;
    for (int frame = 0; frame < 4; ++frame) {
        handler.refresh(false);
        order.push_back(handler.lastRefreshed());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, -1, 0}));
    // The four frames drew each target once; a forced refresh draws all three in one call, which
    // makes two each.
    handler.refresh(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(handler.target(i).redraws, 2);
}

TEST_F(Mfd, TargetsOfOneSizeShareABackSurface) {
    handler.begin();
    const surf::SurfaceDesc small = square(128), large = square(256);
    handler.addTarget(nullptr, &small, nullptr, nullptr, 0, nullptr);
    handler.addTarget(nullptr, &small, nullptr, nullptr, 1, nullptr);
    handler.addTarget(nullptr, &large, nullptr, nullptr, 2, nullptr);
    EXPECT_EQ(handler.backSurfaceCount(), 2);
    EXPECT_EQ(handler.target(0).backSurface, handler.target(1).backSurface);
    EXPECT_NE(handler.target(2).backSurface, handler.target(0).backSurface);
    // A seventeenth target is refused.
    for (int i = 3; i < CRMfdsHandler::kMaxTargets; ++i) handler.addTarget(nullptr, &small, nullptr, nullptr, -1, nullptr);
    // The refusal is reported as -1 and leaves the count at the maximum.
    EXPECT_EQ(handler.addTarget(nullptr, &small, nullptr, nullptr, -1, nullptr), -1);
    EXPECT_EQ(handler.targetCount(), CRMfdsHandler::kMaxTargets);
    handler.reset();
    EXPECT_EQ(handler.backSurfaceCount(), 0);
    EXPECT_FALSE(handler.loaded());
}

TEST_F(Mfd, FontSizeScalesAndPageLookup) {
    EXPECT_EQ(CRMfdItem::fontSizeFor(132, 132), 2);
    EXPECT_EQ(CRMfdItem::fontSizeFor(264, 264), 5);
    CRMfdPageSet pages;
    pages.create();
    // Page numbers without a page of their own, negative or too large ones included, fall back to
    // navigation.
    EXPECT_EQ(pages.pageFor(11), pages.slot(CRMfdPageSet::kNavigation));
    EXPECT_EQ(pages.pageFor(-1), pages.slot(CRMfdPageSet::kNavigation));
    EXPECT_EQ(pages.pageFor(20), pages.slot(CRMfdPageSet::kNavigation));
    EXPECT_EQ(pages.pageFor(7)->pictureName(), "rwrMfd");
    CRMfdPage* radar = pages.pageFor(CRMfdPageSet::kRadar);
    radar->layout(0, 0, 264, 264);
    EXPECT_FLOAT_EQ(radar->scaleX(), 2.0f);
    EXPECT_TRUE(radar->isLarge() == false);
    CRMfdPage* pod = pages.pageFor(CRMfdPageSet::kFlirPod);
    // A pod page this large reports scale 1, not 385 / 132.
    pod->layout(0, 0, 385, 385);
    EXPECT_FLOAT_EQ(pod->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(pod->scaleY(), 1.0f);
    // Pages whose pictures never loaded unload harmlessly.
    pages.unloadAll();
    CockpitPanelConfig none;
    none.cockpitsFolder = "/nonexistent/";
    // A missing folder still counts as loaded: the pictures stay null but the click areas are
    // there.
    pages.loadAll(none);
    EXPECT_TRUE(pages.loaded());
    EXPECT_EQ(pages.pageFor(8)->picture(), nullptr);
    // The menu's nine buttons, then the help area.
    EXPECT_EQ(pages.pageFor(8)->areas().size(), 10u);
    EXPECT_STREQ(pages.pageFor(8)->areas().back().helpId, "IDHelpMFD");
    pages.unloadAll();
    // Buttons are 10 units square and stand 5 units outside the 132-unit page, 21 apart along a
    // side: button 9, fifth on the bottom, starts at 19 + 4 x 21 = 103.
    EXPECT_EQ(CRMfdPage::bezelRect(0), (CRRect{19, -15, 29, -5}));
    EXPECT_EQ(CRMfdPage::bezelRect(9), (CRRect{103, 137, 113, 147}));
    EXPECT_EQ(CRMfdPage::bezelRect(12), (CRRect{-15, 61, -5, 71}));
    EXPECT_EQ(CRMfdPage::bezelRect(15), (CRRect{137, 19, 147, 29}));
}

TEST_F(Mfd, RadarModeChangeRedrawsOnlyTheRadarTexture) {
    CRMfdPageSet pages;
    pages.create();
    handler.begin();
    const surf::SurfaceDesc d = square(128);
    handler.addTarget(nullptr, &d, nullptr, nullptr, 0, nullptr);
    handler.addTarget(nullptr, &d, nullptr, nullptr, 1, nullptr);
    const int shown[3] = {CRMfdPageSet::kRadar, CRMfdPageSet::kStores, CRMfdPageSet::kMenu};
    // Only two targets exist, so the third page shown has nowhere to go. The number after the list
    // is the radar mode: going from 5 to 8 redraws target 0 alone.
    EXPECT_TRUE(handler.refreshDisplayTextures(pages, shown, 5, false));
    EXPECT_EQ(handler.page(0), pages.slot(CRMfdPageSet::kRadar));
    EXPECT_EQ(handler.page(1), pages.slot(CRMfdPageSet::kStores));
    EXPECT_FALSE(handler.refreshDisplayTextures(pages, shown, 5, false));
    EXPECT_TRUE(handler.refreshDisplayTextures(pages, shown, 8, false));
    EXPECT_EQ(handler.target(0).redraws, 2);
    EXPECT_EQ(handler.target(1).redraws, 1);
    const int changed[3] = {CRMfdPageSet::kRadar, CRMfdPageSet::kHarm, CRMfdPageSet::kMenu};
    handler.refreshDisplayTextures(pages, changed, 8, false);
    EXPECT_EQ(handler.page(1), pages.slot(CRMfdPageSet::kHarm));
    EXPECT_EQ(handler.target(0).redraws, 2);
}

TEST(AttitudeSnapshotTest, WholeDegreesAndRangeScale) {
    AttitudeSnapshot a;
    // Radians are cut towards zero, not rounded: -0.5 is -28.6 degrees and gives -28. Heading 7.0
    // is 401 degrees and wraps to 41.
    a.update(-0.5f, 0.1f, 7.0f, 4);
    EXPECT_EQ(a.roll, -28);
    EXPECT_EQ(a.pitch, 5);
    EXPECT_EQ(a.heading, 401 % 360);
    EXPECT_FLOAT_EQ(a.rangeScale, 40);
    a.update(0, 0, 0, 9);
    EXPECT_FLOAT_EQ(a.rangeScale, 5);
}

}  // namespace
