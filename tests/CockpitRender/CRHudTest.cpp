// The head-up display: its data block, symbol geometry and layout factors, drawn into a
// memory context from a display-data record.
#include <gtest/gtest.h>

#include <cmath>

#include "CockpitRender/CRHud.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "platform/video/gfx2d.h"

namespace gfx2d = plat::gfx2d;

namespace {

constexpr float kRad = 3.14159265f / 180.0f;

struct Hud : ::testing::Test {
    void SetUp() override {
        CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
        config.panel.width = 640, config.panel.height = 480;
        ASSERT_TRUE(hud.load(config));
        hud.setData(&data);
        data.setDisplayStyle(4);
    }
    // Lays the HUD out at its reference size (the panel filling the 640 x 480 screen).
    void layOut() { hud.layout(220, 165, 195, 138); }
    // Draws the device-context pass into a fresh 640 x 480 bitmap; the pixels of the HUD colour.
    int draw() {
        bitmap = std::make_shared<gfx2d::Bitmap>(640, 480, 24);
        auto dc = gfx2d::DC::forBitmap(bitmap);
        layOut();
        hud.drawDC(dc.get());
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += bitmap->colourAt(x, y) == hud.currentColor();
        return n;
    }
    CockpitDisplayData::Hud& h() { return flight; }
    void publish() { data.setHud(flight); }

    CockpitPanelConfig config;
    CockpitDisplayData data;
    CockpitDisplayData::Hud flight;
    CRHud hud;
    std::shared_ptr<gfx2d::Bitmap> bitmap;
};

TEST_F(Hud, DataBlockLines) {
    struct Case {
        const char* what;
        int line;
        const char* expected;
        void (*set)(CockpitDisplayData&, CockpitDisplayData::Hud&);
    };
    const Case cases[] = {
        {"throttle without afterburner", 0, "T 085",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             CockpitDisplayData::EngineGauges e;
             e.throttle = 0.855f;
             d.setEngine1(e);
         }},
        {"afterburner stage", 0, "AB 2", [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setAfterburnerState(2); }},
        {"a twin's second engine in afterburner", 0, "AB 1",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             d.setEngineCount(2);
             CockpitDisplayData::EngineGauges e;
             e.afterburner = 1.0f;
             d.setEngine2(e);
         }},
        {"navigation autopilot", 1, "AP NAV", [](CockpitDisplayData&, CockpitDisplayData::Hud& h) { h.autopilotMode = 2; }},
        {"load factor", 1, "+1.0G", [](CockpitDisplayData&, CockpitDisplayData::Hud& h) { h.loadFactor = 1.0f; }},
        {"negative load factor", 1, "-2.5G", [](CockpitDisplayData&, CockpitDisplayData::Hud& h) { h.loadFactor = -2.5f; }},
        {"bearing 195", 4, "17L",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(3), h.targetValid = 1, h.targetBearing = 195 * kRad; }},
        {"bearing 185", 4, "18R",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(3), h.targetValid = 1, h.targetBearing = 185 * kRad; }},
        {"bearing 175", 4, "17R",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(3), h.targetValid = 1, h.targetBearing = 175 * kRad; }},
        {"refuelling with 30 minutes to go", 5, "30.0 MIN",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) {
             d.setPageKind(0), h.refuelling = 1, h.refuelState = 2;
             CockpitDisplayData::Navigation n;
             n.minutesToGo = 30.0;
             d.setNavigation(n);
         }},
        {"refuelling state", 5, "R CNT",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) {
             d.setPageKind(0), h.refuelling = 1, h.refuelState = 2;
             CockpitDisplayData::Navigation n;
             n.minutesToGo = 75.0;
             d.setNavigation(n);
         }},
        {"an hour to go, not refuelling", 5, "",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             d.setPageKind(0);
             CockpitDisplayData::Navigation n;
             n.minutesToGo = 60.0;
             d.setNavigation(n);
         }},
    };
    for (const Case& c : cases) {
        data.clear();
        data.setDisplayStyle(4);
        flight = CockpitDisplayData::Hud{};
        c.set(data, flight);
        publish();
        layOut();
        EXPECT_EQ(hud.line(c.line), c.expected) << c.what;
    }
    EXPECT_EQ(CRHud::bearingText(false, 0), "00");
}

TEST_F(Hud, ColourRequestsAboveTheTableTakeTheLast) {
    data.setDisplayStyle(15);
    layOut();
    EXPECT_EQ(hud.colorIndex(), 10);
    EXPECT_EQ(hud.currentColor(), 0x00BCF8u);
    data.setDisplayStyle(4);
    layOut();
    EXPECT_EQ(hud.currentColor(), 0x008800u);
}

TEST_F(Hud, HeadingsTruncateBeforeTheyWrap) {
    EXPECT_EQ(CRHud::headingText(359.6f * kRad), "359");
    EXPECT_EQ(CRHud::headingText(-0.5f * kRad), "000");
    EXPECT_EQ(CRHud::headingText(-1.5f * kRad), "359");
}

TEST_F(Hud, SteeringBeyondTheTapeShowsChevrons) {
    int chevrons = 0;
    CRHud::steeringOffset(100.0f, 10, 114, chevrons);
    EXPECT_EQ(chevrons, 1);
    CRHud::steeringOffset(-100.0f, 10, 114, chevrons);
    EXPECT_EQ(chevrons, -1);
    EXPECT_EQ(CRHud::steeringOffset(20.0f, 10, 114, chevrons), 40);
    EXPECT_EQ(chevrons, 0);
    // Differences wrap into the half turn either side.
    EXPECT_EQ(CRHud::steeringOffset(350.0f, 10, 114, chevrons), -20);
}

TEST_F(Hud, ReferenceSizeLayoutHasUnitFactors) {
    layOut();
    EXPECT_FLOAT_EQ(hud.xFactor(), 1.0f);
    EXPECT_FLOAT_EQ(hud.yFactor(), 1.0f);
    EXPECT_EQ(hud.fontHeight(), 12);
    EXPECT_EQ(hud.sizeFactor(), 1);
}

TEST_F(Hud, NegativeRadarAltitudeShowsZero) {
    data.setPageKind(0), h().radarAltitudeFeet = -3.0f;
    publish();
    draw();
    EXPECT_EQ(hud.altitudeText(), "    0 R");
    data.setPageKind(1), h().altitude = 1000.0f;
    publish();
    draw();
    EXPECT_EQ(hud.altitudeText(), " 3280 B");
}

TEST_F(Hud, CommandedSpeedFarAboveStopsAtTheScaleEnd) {
    data.setPageKind(4), h().tSpeed = 300, h().commandedSpeed = 400;
    publish();
    draw();
    // The speed scale's half length in the default layout: 102 units at one unit per unit.
    EXPECT_EQ(hud.speedCaretOffset(), 51);
    h().commandedSpeed = 310;
    publish();
    draw();
    EXPECT_EQ(hud.speedCaretOffset(), 6);
}

TEST_F(Hud, TargetOutsideGetsABoxOnTheBorderAndALocatorLine) {
    data.setRadarPicture(nullptr, 0, 2, 3, 0, 0, 1, 0);
    h().targetValid = 1, h().targetBoxX = 600, h().targetBoxY = 230;
    publish();
    draw();
    const CRRect box = hud.targetBox();
    EXPECT_TRUE(hud.locatorLine());
    EXPECT_EQ((box.left + box.right) / 2, hud.rect().right);
    h().targetBoxX = 330;
    publish();
    draw();
    EXPECT_FALSE(hud.locatorLine());
    EXPECT_EQ((hud.targetBox().left + hud.targetBox().right) / 2, 330);
}

// The mode symbols follow the current weapon page's kind, whatever the HUD's own master mode
// word says: each case sets one page up and names the mark it must draw, at which point.
TEST_F(Hud, ModeSymbolsByPageKind) {
    layOut();
    const CRRect r = hud.rect();
    const int cx = hud.centre().x;
    struct Case {
        const char* what;
        const CRHud::Mark& (CRHud::*mark)() const;
        bool shown;
        int x, y;  // -1: not checked
        void (*set)(CockpitDisplayData&, CockpitDisplayData::Hud&);
    };
    const Case cases[] = {
        {"approach bars with the gear down", &CRHud::approachBars, true, 11, -5,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             int32_t lights[CockpitDisplayData::kLightCount] = {};
             lights[9] = 1;
             d.setWarningLights(lights);
             d.setApproachCue(1.0f * kRad, -0.5f * kRad);
         }},
        {"no approach bars with the gear up", &CRHud::approachBars, false, -1, -1,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setApproachCue(1.0f * kRad, -0.5f * kRad); }},
        {"designator on a valid target", &CRHud::designatorMark, true, 300, 200,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) {
             d.setPageKind(2), h.targetValid = 1;
             d.setDesignator(300, 200, 0);
         }},
        {"no designator without a target", &CRHud::designatorMark, false, -1, -1,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             d.setPageKind(2);
             d.setDesignator(300, 200, 0);
         }},
        {"television marker diamond", &CRHud::diamond, true, 330, 250,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setPageKind(7), d.setTvMarker(330, 250, 1); }},
        {"television marker without rounds", &CRHud::diamond, false, -1, -1,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setPageKind(7), d.setTvMarker(330, 250, 0); }},
        {"anti-radiation diamond", &CRHud::diamond, true, 280, 190,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setPageKind(8), d.setHarmTarget(280, 190, 1); }},
        {"heat seeker diamond", &CRHud::diamond, true, 310, 230,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             d.setPageKind(1), d.setSeekerSymbol(310, 230, 0, 0), d.setSeekerLevel(0.9f, 10000.0f, 1);
         }},
        {"a navigation page with the master mode word of a missile draws no diamond", &CRHud::diamond, false, -1, -1,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { h.masterMode = 1, d.setTvMarker(330, 250, 1); }},
        {"launch zone of a 20 nm scale", &CRHud::launchZone, true, 31, 63,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) {
             d.setPageKind(2), h.targetValid = 1;
             d.setRadarPicture(nullptr, 0, 5, 3, 0, 0, 0, 0);
             const float envelope[3] = {20000, 10000, 2000};
             d.setEnvelope(envelope, 8000, 0);
         }},
        {"no launch zone while refuelling", &CRHud::launchZone, false, -1, -1,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) {
             h.targetValid = 1, h.refuelling = 1;
             d.setRadarPicture(nullptr, 0, 5, 3, 0, 0, 0, 0);
             const float envelope[3] = {20000, 10000, 2000};
             d.setEnvelope(envelope, 8000, 0);
         }},
        {"designation read-out", &CRHud::designationReadout, true, 100, 120,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setSpotPoint(100, 120, true); }},
        {"second target held on the border", &CRHud::secondTargetBox, true, -2, 240,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { h.viewMode = 24, d.setSecondTargetPoint(700, 240); }},
    };
    for (const Case& c : cases) {
        data.clear();
        data.setDisplayStyle(4);
        flight = CockpitDisplayData::Hud{};
        c.set(data, flight);
        publish();
        draw();
        const CRHud::Mark& m = (hud.*c.mark)();
        EXPECT_EQ(m.shown, c.shown) << c.what;
        if (!c.shown) continue;
        const CRPoint marker = hud.markerPoint();
        if (c.mark == &CRHud::approachBars) {
            EXPECT_EQ(m.at.x, marker.x + c.x) << c.what;
            EXPECT_EQ(m.at.y, marker.y + c.y) << c.what;
        } else if (c.x == -2) {
            EXPECT_EQ(m.at.x, r.right) << c.what;
            EXPECT_GT(m.at.x, cx) << c.what;
        } else {
            EXPECT_EQ(m.at.x, c.x) << c.what;
            EXPECT_EQ(m.at.y, c.y) << c.what;
        }
    }
}

// Threats sit round the HUD by their bearing off the nose, ahead at the top: a missile in blue,
// a radar in red.
TEST_F(Hud, ThreatCuesByBearing) {
    CockpitDisplayData::Threat threats[CockpitDisplayData::kThreatCount];  // the whole record, as the cockpit hands it
    threats[0].used = true, threats[0].x = 0, threats[0].y = 10000;               // ahead
    threats[1].used = true, threats[1].x = 10000, threats[1].y = 0, threats[1].missile = 1;  // right
    data.setThreats(threats, 2);
    publish();
    draw();
    EXPECT_EQ(hud.threatCues(), 2);
    const CRPoint c = hud.centre();
    const int l = hud.rect().width() / 2;
    EXPECT_EQ(bitmap->colourAt(c.x, c.y - l), 0x0000FFu);
    EXPECT_EQ(bitmap->colourAt(c.x + l, c.y), 0xFF0000u);
    data.setThreats(threats, 0);
    draw();
    EXPECT_EQ(hud.threatCues(), 0);
}

// Refuelling and approach guidance: each point offset sideways by its angle both ways (along
// the horizon's tilt in the wide view), clipped to the HUD; none in the 3D cockpit's HUD.
TEST_F(Hud, GuidanceLinesRunBesideTheirPoints) {
    const float D = 640.0f * 0.018181818f;
    struct Case {
        int viewMode;
        float roll;
        bool variant3D;
        bool drawn;
        CRPoint left0, right0;
    } cases[] = {
        {1, 0.5f, false, true, {int(300 - 2 * D), 200}, {int(300 + 2 * D), 200}},
        {7, 3.14159265f / 2, false, true, {300, int(200 - 2 * D)}, {300, int(200 + 2 * D)}},
        {1, 0.0f, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        h() = CockpitDisplayData::Hud{};
        h().viewMode = c.viewMode, h().roll = c.roll;
        h().guidanceShown = 1;
        for (int i = 0; i < 6; ++i) {
            h().guidancePoints[i][0] = 200.0f + float(i) * 10.0f;
            h().guidancePoints[i][1] = i == 5 ? 100.0f : 300.0f;  // the last one outside the HUD
            h().guidancePoints[i][2] = 2.0f;
        }
        h().guidanceMarkX = 320, h().guidanceMarkY = 240;
        publish();
        hud.setVariant3D(c.variant3D);
        draw();
        hud.setVariant3D(false);
        EXPECT_EQ(hud.guidanceDrawn(), c.drawn) << c.viewMode;
        if (!c.drawn) continue;
        EXPECT_EQ(hud.guidanceLeft()[0].x, c.left0.x) << c.viewMode;
        EXPECT_EQ(hud.guidanceLeft()[0].y, c.left0.y) << c.viewMode;
        EXPECT_EQ(hud.guidanceRight()[0].x, c.right0.x) << c.viewMode;
        EXPECT_EQ(hud.guidanceRight()[0].y, c.right0.y) << c.viewMode;
        EXPECT_EQ(bitmap->colourAt(c.left0.x, c.left0.y), hud.currentColor()) << c.viewMode;
        EXPECT_EQ(bitmap->colourAt(c.right0.x, c.right0.y), hud.currentColor()) << c.viewMode;
        // Outside the HUD nothing is drawn.
        EXPECT_NE(bitmap->colourAt(hud.guidanceLeft()[5].x, hud.guidanceLeft()[5].y), hud.currentColor()) << c.viewMode;
    }
    // Without its flag the guidance stays away.
    h().guidanceShown = 0;
    publish();
    draw();
    EXPECT_FALSE(hud.guidanceDrawn());
}

TEST_F(Hud, HudOffDrawsNothing) {
    publish();
    EXPECT_GT(draw(), 150);
    h().hudOff = 1;
    publish();
    EXPECT_EQ(draw(), 0);
}

TEST_F(Hud, EmptyRectangleLoadsNoHud) {
    CockpitPanelConfig bad = config;
    bad.hud.right = bad.hud.left;
    CRHud other;
    EXPECT_FALSE(other.load(bad));
    EXPECT_FALSE(other.loaded());
}

TEST_F(Hud, CirclesPastTheSixteenBitLimitAreSkipped) {
    EXPECT_TRUE(CRHud::circleFits(100, 100));
    EXPECT_FALSE(CRHud::circleFits(16000, 500));
    EXPECT_FALSE(CRHud::circleFits(16380, 0));
}

}  // namespace
