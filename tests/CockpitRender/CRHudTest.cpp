// The head-up display: its data block, symbol geometry and layout factors, drawn into a
// memory context from a display-data record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "CockpitRender/CRHud.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "platform/video/gfx2d.h"

namespace gfx2d = plat::gfx2d;

namespace {

// Degrees to radians; the records under test hold angles in radians while the expected texts are
// in degrees.
constexpr float kRad = 3.14159265f / 180.0f;

// Gives each test a HUD loaded from a 640 x 480 panel and wired to one display-data record. A test
// edits the record, then calls layOut() for texts and colours or draw() for symbols and pixels.
struct Hud : ::testing::Test {
    void SetUp() override {
        CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
        config.panel.width = 640, config.panel.height = 480;
        ASSERT_TRUE(hud.load(config));
        // The HUD gets the record's address once and reads it again at each layout and draw, so
        // later changes need no second setData().
        hud.setData(&data);
        data.setDisplayStyle(4);
    }
    // Lays the HUD out at its reference size (the panel filling the 640 x 480 screen).
    void layOut() { hud.layout(220, 165, 195, 138); }
    // Draws the device-context pass into a fresh 640 x 480 bitmap; the pixels of the HUD colour.
    int draw() {
        // A new bitmap per call keeps pixels of an earlier draw out of the count. It stays in the
        // member afterwards, so tests can look at single pixels.
        bitmap = std::make_shared<gfx2d::Bitmap>(640, 480, 24);
        auto dc = gfx2d::DC::forBitmap(bitmap);
        // Layout has to run before drawing, as it picks up the display style and works out the
        // rectangle that the symbols are placed in.
        layOut();
        hud.drawDC(dc.get());
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += bitmap->colourAt(x, y) == hud.currentColor();
        return n;
    }
    // Flight values are edited in this working copy and handed over by publish(). Setters called
    // on data directly, such as setThreats(), need no publish().
    CockpitDisplayData::Hud& h() { return flight; }
    void publish() { data.setHud(flight); }

    CockpitPanelConfig config;
    // Declared before hud, so it is destroyed after it and the pointer given to setData() stays
    // valid for the HUD's whole life.
    CockpitDisplayData data;
    CockpitDisplayData::Hud flight;
    CRHud hud;
    std::shared_ptr<gfx2d::Bitmap> bitmap;
};

// Each row changes a cleared record through its own function, lays the HUD out and compares one
// text line. Nothing is drawn: the lines are ready after layout.
TEST_F(Hud, DataBlockLines) {
    struct Case {
        const char* what;
        int line;
        // Compared to the last blank. Times lose their fraction and are padded to two places: 12.7
        // gives "12 SEC" and 7.2 gives " 7 SEC". A huge value such as 1e300 has to stop at 99999,
        // since it fits neither an integer nor the line.
        const char* expected;
        // A plain function pointer, so the lambdas below cannot capture; the record and the flight
        // values come in as arguments.
        void (*set)(CockpitDisplayData&, CockpitDisplayData::Hud&);
    };
    // The three bearings fit a rule of cutting to whole tens first and folding afterwards. 195
    // gives 19, which is past 18, so it becomes 36 - 19 = 17 on the left. 185 gives 18 and stays
    // on the right, and 175 gives 17 on the right. Folding first would turn 185 into a left
    // bearing.
    const Case cases[] = {
        {"throttle without afterburner", 0, "T 085",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             CockpitDisplayData::EngineGauges e;
             // The percentage is cut and not rounded: 85.5 shows as 085.
             e.throttle = 0.855f;
             d.setEngine1(e);
         }},
        {"afterburner stage", 0, "AB 2", [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setAfterburnerState(2); }},
        {"a twin's second engine in afterburner", 0, "AB 1",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             // The afterburner of the second engine alone is enough to replace the throttle
             // figure, once the record says there are two engines.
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
        {"heat seeker's weapon time", 5, "12 SEC",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(1), h.weaponTime = 12.7; }},
        {"heat seeker's audio cue without a target", 4, "AUD",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(1), h.audioCue = 1; }},
        {"heat seeker's target bearing before the audio cue", 4, "17R",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) {
             // Both the cue and a valid target are present; the bearing takes precedence over
             // "AUD" in the shared line.
             d.setPageKind(1), h.audioCue = 1, h.targetValid = 1, h.targetBearing = 175 * kRad;
         }},
        {"radar missile's weapon time", 5, " 7 SEC",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(2), h.weaponTime = 7.2; }},
        {"anti-radiation missile's weapon time", 5, "30 SEC",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(8), h.weaponTime = 30.0; }},
        {"ground gun's weapon time without its unit", 5, "45",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(4), h.weaponTime = 45.9; }},
        {"air gun shows no weapon time", 5, "",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(3), h.weaponTime = 45.9; }},
        {"a weapon time past any line's width", 5, "99999 SEC",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud& h) { d.setPageKind(2), h.weaponTime = 1e300; }},
        {"guided bomb in range", 5, "IN RANGE",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             // With 1 as the last argument of setBombing() the line shows the range cue and
             // ignores the 20 seconds passed in the same call. The release cue rows further down
             // pass 0 there and get the time, 42.5 cut to 42.
             d.setPageKind(5), d.setBombing(1, 0, 0, 20.0, 0, 0, 1, 1), d.setRangeCue(1);
         }},
        {"guided bomb out of range", 5, "NO RANGE",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             d.setPageKind(5), d.setBombing(1, 0, 0, 20.0, 0, 0, 1, 1), d.setRangeCue(3);
         }},
        {"release cue timing", 5, "42 SEC",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setPageKind(5), d.setBombing(1, 0, 0, 42.5, 0, 0, 1, 0); }},
        {"release cue timing past 90 s", 5, "XX SEC",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setPageKind(5), d.setBombing(1, 0, 0, 120.0, 0, 0, 1, 0); }},
        {"continuous impact point shows no time", 5, "",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) { d.setPageKind(5), d.setBombing(0, 0, 0, 42.5, 0, 0, 1, 0); }},
        {"an hour to go, not refuelling", 5, "",
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             // Sits right on the boundary: without refuelling, exactly 60 minutes already leaves
             // the line empty.
             d.setPageKind(0);
             CockpitDisplayData::Navigation n;
             n.minutesToGo = 60.0;
             d.setNavigation(n);
         }},
    };
    for (const Case& c : cases) {
        // Clearing both the record and the flight copy keeps a page kind or engine value from
        // leaking into the next row. The display style is set anew after the clear.
        data.clear();
        data.setDisplayStyle(4);
        flight = CockpitDisplayData::Hud{};
        c.set(data, flight);
        publish();
        layOut();
        EXPECT_EQ(hud.line(c.line), c.expected) << c.what;
    }
    // Without a valid target the angle is ignored and the text is "00", with no side letter.
    EXPECT_EQ(CRHud::bearingText(false, 0), "00");
}

// The requested style is limited to the last table entry, so 15 selects index 10 instead of
// reading past the end. The second half shows that a new style takes effect at the next layout,
// with nothing kept from the limited one.
TEST_F(Hud, ColourRequestsAboveTheTableTakeTheLast) {
    data.setDisplayStyle(15);
    layOut();
    EXPECT_EQ(hud.colorIndex(), 10);
    EXPECT_EQ(hud.currentColor(), 0x00BCF8u);
    data.setDisplayStyle(4);
    layOut();
    EXPECT_EQ(hud.currentColor(), 0x008800u);
}

// The order of the two steps decides the result near north. -0.5 is cut to 0 and shows 000,
// whereas wrapping first would make it 359.5 and show 359. -1.5 is cut to -1 and wraps to 359.
// 359.6 never reaches 360.
TEST_F(Hud, HeadingsTruncateBeforeTheyWrap) {
    EXPECT_EQ(CRHud::headingText(359.6f * kRad), "359");
    EXPECT_EQ(CRHud::headingText(-0.5f * kRad), "000");
    EXPECT_EQ(CRHud::headingText(-1.5f * kRad), "359");
}

// The last parameter is an output: 1 when the steering point lies off the tape to one side, -1 to
// the other, and 0 when it is on the tape. It is written on every call, which the 20 degree case
// proves by finding it back at 0.
TEST_F(Hud, SteeringBeyondTheTapeShowsChevrons) {
    int chevrons = 0;
    CRHud::steeringOffset(100.0f, 10, 114, chevrons);
    EXPECT_EQ(chevrons, 1);
    CRHud::steeringOffset(-100.0f, 10, 114, chevrons);
    EXPECT_EQ(chevrons, -1);
    // Two units per degree: 20 degrees give 40. The 350 of the last check wraps to -10 and gives
    // -20.
    EXPECT_EQ(CRHud::steeringOffset(20.0f, 10, 114, chevrons), 40);
    EXPECT_EQ(chevrons, 0);
    // Differences wrap into the half turn either side.
    EXPECT_EQ(CRHud::steeringOffset(350.0f, 10, 114, chevrons), -20);
}

// The factors are 1 when the panel fills a 640 x 480 screen and the HUD has the size layOut()
// passes. The fixed pixel positions in the other tests rest on this.
TEST_F(Hud, ReferenceSizeLayoutHasUnitFactors) {
    layOut();
    EXPECT_FLOAT_EQ(hud.xFactor(), 1.0f);
    EXPECT_FLOAT_EQ(hud.yFactor(), 1.0f);
    EXPECT_EQ(hud.fontHeight(), 12);
    EXPECT_EQ(hud.sizeFactor(), 1);
}

TEST_F(Hud, NegativeRadarAltitudeShowsZero) {
    // A radar altimeter reading below zero is shown as 0, in a field five characters wide, with R
    // behind it.
    data.setPageKind(0), h().radarAltitudeFeet = -3.0f;
    publish();
    draw();
    EXPECT_EQ(hud.altitudeText(), "    0 R");
    // Page kind 1 shows the other altitude, marked B, although the radar value is still set. The
    // record holds metres: 1000 x 3.2808 = 3280.8 feet, cut to 3280.
    data.setPageKind(1), h().altitude = 1000.0f;
    publish();
    draw();
    EXPECT_EQ(hud.altitudeText(), " 3280 B");
}

TEST_F(Hud, CommandedSpeedFarAboveStopsAtTheScaleEnd) {
    // A difference of 100 would run off the scale, so the caret is held at half of 102, which is
    // 51. The second half uses a difference of 10, which lands at 6, to show that the limit does
    // not touch values inside the scale.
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
    // x = 600 is beyond the right border. The box is then centred on the border itself, half in
    // and half out, and the locator line points on to the target. At x = 330 the box is centred on
    // the target and the line goes away.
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
    // The rectangle and centre are read once before the loop. That holds because each draw() lays
    // the HUD out again at the same size.
    layOut();
    const CRRect r = hud.rect();
    const int cx = hud.centre().x;
    struct Case {
        const char* what;
        // Names the accessor to check, so that one loop can serve every kind of mark; it is called
        // on the fixture's HUD after the row has been drawn.
        const CRHud::Mark& (CRHud::*mark)() const;
        bool shown;
        // For the approach bars these are offsets from the marker point, for the other marks
        // absolute positions. An x of -2 asks for the HUD's right border instead, and y is then
        // not compared.
        int x, y;  // -1: not checked
        void (*set)(CockpitDisplayData&, CockpitDisplayData::Hud&);
    };
    const Case cases[] = {
        {"approach bars with the gear down", &CRHud::approachBars, true, 11, -5,
         [](CockpitDisplayData& d, CockpitDisplayData::Hud&) {
             // Light 9 is what the HUD takes as gear down; the next row passes the same cue
             // without it and expects no bars. The offsets 11 and -5 fit 640 x 0.01818 = 11.6
             // pixels per degree, cut towards zero, for 1 and -0.5 degrees.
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
             // The designator has the same position as in the row above; only the valid target is
             // left out, and that alone hides the mark.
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
             // Target, radar scale and envelope are the ones of the row above, but refuelling is
             // on and the page kind stays as cleared.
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
        // The marks are recorded while drawing, so their accessors describe the latest draw and
        // have to be read before the next one.
        draw();
        const CRHud::Mark& m = (hud.*c.mark)();
        EXPECT_EQ(m.shown, c.shown) << c.what;
        // A hidden mark has no position worth comparing.
        if (!c.shown) continue;
        const CRPoint marker = hud.markerPoint();
        if (c.mark == &CRHud::approachBars) {
            EXPECT_EQ(m.at.x, marker.x + c.x) << c.what;
            EXPECT_EQ(m.at.y, marker.y + c.y) << c.what;
        } else if (c.x == -2) {
            EXPECT_EQ(m.at.x, r.right) << c.what;
            // Guards against a border that has collapsed onto the centre, which the equality above
            // would not notice.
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
    // In a threat's position y points ahead and x to the right. The cues sit on a circle of half
    // the HUD's width, so the first one is expected straight above the centre and the second
    // straight right of it.
    threats[0].used = true, threats[0].x = 0, threats[0].y = 10000;               // ahead
    threats[1].used = true, threats[1].x = 10000, threats[1].y = 0, threats[1].missile = 1;  // right
    data.setThreats(threats, 2);
    publish();
    draw();
    EXPECT_EQ(hud.threatCues(), 2);
    const CRPoint c = hud.centre();
    const int l = hud.rect().width() / 2;
    // Colours have red in the low byte, so 0x0000FF is red and 0xFF0000 blue. The cues use these
    // and not the current HUD colour.
    EXPECT_EQ(bitmap->colourAt(c.x, c.y - l), 0x0000FFu);
    EXPECT_EQ(bitmap->colourAt(c.x + l, c.y), 0xFF0000u);
    // The entries are still marked used; the count alone decides how many are drawn, and 0 clears
    // the cues.
    data.setThreats(threats, 0);
    draw();
    EXPECT_EQ(hud.threatCues(), 0);
}

// Refuelling and approach guidance: each point offset sideways by its angle both ways (along
// the horizon's tilt in the wide view), clipped to the HUD; none in the 3D cockpit's HUD.
TEST_F(Hud, GuidanceLinesRunBesideTheirPoints) {
    // Pixels per degree across the 640 pixel screen, about 11.64. An angle of 2 degrees moves a
    // point by 23.27, so x = 300 becomes 276 on the left and 323 on the right after the cut to
    // whole pixels.
    const float D = 640.0f * 0.018181818f;
    struct Case {
        int viewMode;
        // Matters in view mode 7 only: a quarter turn of roll swings the offset from sideways to
        // vertical, giving y = 176 and 223 at x = 300. The first row has a roll of 0.5 in mode 1
        // and still expects a purely sideways offset.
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
        // Element 0 is the vertical and element 1 the horizontal coordinate, the reverse of
        // CRPoint. The first point, {200, 300}, is therefore x = 300, y = 200. Element 2 is the
        // offset angle in degrees.
        for (int i = 0; i < 6; ++i) {
            h().guidancePoints[i][0] = 200.0f + float(i) * 10.0f;
            h().guidancePoints[i][1] = i == 5 ? 100.0f : 300.0f;  // the last one outside the HUD
            h().guidancePoints[i][2] = 2.0f;
        }
        h().guidanceMarkX = 320, h().guidanceMarkY = 240;
        publish();
        hud.setVariant3D(c.variant3D);
        draw();
        // Switched back right after drawing so the next row starts from the normal HUD. The
        // results checked below belong to the draw just made and are not affected.
        hud.setVariant3D(false);
        EXPECT_EQ(hud.guidanceDrawn(), c.drawn) << c.viewMode;
        if (!c.drawn) continue;
        EXPECT_EQ(hud.guidanceLeft()[0].x, c.left0.x) << c.viewMode;
        EXPECT_EQ(hud.guidanceLeft()[0].y, c.left0.y) << c.viewMode;
        EXPECT_EQ(hud.guidanceRight()[0].x, c.right0.x) << c.viewMode;
        EXPECT_EQ(hud.guidanceRight()[0].y, c.right0.y) << c.viewMode;
        // Checks the bitmap as well as the reported points, as a point could be computed and still
        // never be drawn.
        EXPECT_EQ(bitmap->colourAt(c.left0.x, c.left0.y), hud.currentColor()) << c.viewMode;
        EXPECT_EQ(bitmap->colourAt(c.right0.x, c.right0.y), hud.currentColor()) << c.viewMode;
        // Outside the HUD nothing is drawn.
        EXPECT_NE(bitmap->colourAt(hud.guidanceLeft()[5].x, hud.guidanceLeft()[5].y), hud.currentColor()) << c.viewMode;
    }
    // Without its flag the guidance stays away.
    h().guidanceShown = 0;
    // The points of the last row are still in the record; only the flag has been cleared.
    publish();
    draw();
    EXPECT_FALSE(hud.guidanceDrawn());
}

TEST_F(Hud, HudOffDrawsNothing) {
    publish();
    // The HUD must first draw a fair number of pixels, otherwise the zero expected below would
    // prove nothing.
    EXPECT_GT(draw(), 150);
    h().hudOff = 1;
    publish();
    EXPECT_EQ(draw(), 0);
}

TEST_F(Hud, EmptyRectangleLoadsNoHud) {
    CockpitPanelConfig bad = config;
    // Left and right being equal makes a rectangle of no width. load() must refuse it and loaded()
    // must agree. A second HUD is used so the fixture's own stays loaded.
    bad.hud.right = bad.hud.left;
    CRHud other;
    EXPECT_FALSE(other.load(bad));
    EXPECT_FALSE(other.loaded());
}

TEST_F(Hud, CirclesPastTheSixteenBitLimitAreSkipped) {
    EXPECT_TRUE(CRHud::circleFits(100, 100));
    EXPECT_FALSE(CRHud::circleFits(16000, 500));
    // 16380 is just under half of 32767, the largest signed 16-bit value, and is refused even with
    // 0 as the second argument.
    EXPECT_FALSE(CRHud::circleFits(16380, 0));
}

}  // namespace

// The gun pipper's range arc in the thick pen, clockwise from 12 o'clock: a quarter turn at
// half a mile, three quarters at one and a half; nothing under 3 degrees or without a target.
TEST_F(Hud, PipperRangeArcCoversItsAngleClockwise) {
    // The pipper's centre and the radius of its circle in pixels; all the pixel counts below are
    // taken around this ring.
    constexpr int px = 317, py = 234, r = 12;
    // HUD-colour pixels on the pipper's rim in each quadrant, clockwise from the upper right.
    auto quadrants = [&](bool valid, float rangeNm) {
        data.clear();
        data.setDisplayStyle(4);
        flight = CockpitDisplayData::Hud{};
        data.setPageKind(3);
        data.setGunPipper(float(px), float(py));
        flight.targetValid = valid ? 1 : 0, flight.targetRangeNm = rangeNm;
        publish();
        draw();
        std::array<int, 4> q{};
        for (int y = py - r - 3; y <= py + r + 3; ++y)
            for (int x = px - r - 3; x <= px + r + 3; ++x) {
                const int dx = x - px, dy = y - py;
                const float d = std::sqrt(float(dx * dx + dy * dy));
                // Keeps a ring from 9.5 to 12.5 pixels out, wide enough for the thick pen, and
                // leaves out a strip two pixels either side of both axes. Pixels there would fall
                // on the border between quadrants and blur the counts.
                if (d < r - 2.5f || d > r + 0.5f || std::abs(dx) < 3 || std::abs(dy) < 3) continue;
                if (bitmap->colourAt(x, y) != hud.currentColor()) continue;
                // y grows downwards, so dx = 5, dy = -8 is the upper right, index 0. The index
                // then rises clockwise, the way the arc grows.
                q[size_t(dx > 0 ? (dy < 0 ? 0 : 1) : (dy > 0 ? 2 : 3))]++;
            }
        return q;
    };
    // The baseline: the same range but no valid target, so only the thin circle is there. The next
    // check makes sure the circle was found at all, since comparing with empty counts would mean
    // little.
    const std::array<int, 4> none = quadrants(false, 0.4875f);
    EXPECT_FALSE(hud.pipperArc().shown);
    ASSERT_GT(none[0], 0) << "the pipper's circle";
    struct Case {
        float rangeNm;
        std::array<bool, 4> thicker;
    };
    // The ranges fit a full turn at 1.95 nm: 0.4875 is a quarter of it and gives 90 degrees,
    // 1.4625 gives 270, and 0.005 gives about 0.9, under the 3 degree minimum.
    const Case cases[] = {
        {0.4875f, {true, false, false, false}},
        {1.4625f, {true, true, true, false}},
        {5.0f, {true, true, true, true}},  // held under two miles: nearly the whole turn
        {0.005f, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        const std::array<int, 4> q = quadrants(true, c.rangeNm);
        // The arc starts at 12 o'clock and runs clockwise, so whenever it is shown the first
        // quadrant is thickened.
        EXPECT_EQ(hud.pipperArc().shown, c.thicker[0]) << c.rangeNm;
        for (size_t i = 0; i < 4; ++i) {
            if (c.thicker[i]) EXPECT_GT(q[i], none[i]) << c.rangeNm << " nm, quadrant " << i;
            else EXPECT_EQ(q[i], none[i]) << c.rangeNm << " nm, quadrant " << i;
        }
    }
}

// The release cue by its state: the line back to the solution origin (0 and 1 without a
// solution), the fall line straight up the screen with its bar (1 with a solution), and nothing
// for any other state.
TEST_F(Hud, ReleaseCueByState) {
    // Where the release cue is placed. It is off the HUD's centre on purpose of the checks: the
    // line back to the origin slants away and hardly touches the column above the cue.
    constexpr int cx = 350, cy = 275;
    auto drawCue = [&](int state, bool solution, float roll, double time) {
        data.clear();
        data.setDisplayStyle(4);
        flight = CockpitDisplayData::Hud{};
        flight.roll = roll;
        data.setPageKind(5);
        data.setBombing(state, cx, cy, time, 0, 0, 1, 0);
        data.setCueSolution(solution ? 1 : 0);
        publish();
        draw();
    };
    // Counts HUD-coloured pixels in a half-open rectangle: right and bottom are not included, so
    // cx to cx + 1 is a single column.
    auto lit = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += bitmap->colourAt(x, y) == hud.currentColor();
        return n;
    };
    // The column straight above the cue, between the circle and the HUD's top.
    struct Case {
        int state;
        bool solution;
        bool cue, fall;
    };
    // State 1 appears with and without a solution, as the solution alone decides whether the fall
    // line is added. State 2 keeps its solution set and must still draw nothing.
    const Case cases[] = {
        {0, false, true, false},
        {1, false, true, false},
        {1, true, true, true},
        {2, true, false, false},
        {-1, false, false, false},
    };
    for (const Case& c : cases) {
        drawCue(c.state, c.solution, 0.0f, 0.5);
        EXPECT_EQ(lit(cx - 12, cy - 12, cx + 13, cy + 13) > 20, c.cue) << c.state << " " << c.solution;
        // The column has 63 pixels, from row 200 to 262. A fall line fills most of them, while a
        // slanting line crosses only a few, so 40 separates the two.
        EXPECT_EQ(lit(cx, 200, cx + 1, cy - 12) > 40, c.fall) << c.state << " " << c.solution;
        EXPECT_EQ(hud.fallLine().shown, c.fall) << c.state << " " << c.solution;
    }
    // Wings level the bar rides the origin's height (bore 50 up, the marker on it) and 100 x
    // time / 10 further up; at 90 degrees of roll the fall line runs to the left.
    drawCue(1, true, 0.0f, 0.5);
    // Half a second moves the bar 100 x 0.5 / 10 = 5 pixels along the fall line, hence the 5 in
    // the checks below.
    const CRPoint origin{hud.centre().x, hud.centre().y - 50};
    EXPECT_EQ(hud.fallLine().at.x, cx);
    EXPECT_EQ(hud.fallLine().at.y, origin.y - 5);
    // One row of 19 pixels across the fall line; more than 15 lit means a horizontal bar, since
    // the line alone would light just its own width.
    EXPECT_GT(lit(cx - 9, origin.y - 5, cx + 10, origin.y - 4), 15) << "the bar";
    drawCue(1, true, 90.0f * kRad, 0.5);
    // With the roll at 90 degrees the 5 pixels go into x and the height stays that of the cue. One
    // pixel of slack covers rounding of the turned coordinates.
    EXPECT_NEAR(hud.fallLine().at.x, origin.x - 5, 1);
    EXPECT_NEAR(hud.fallLine().at.y, cy, 1);
}

// The HUD inside the 3D cockpit: no heading tape, a horizon held at 40 degrees of pitch where
// it blinks, and inverted flight folded back.
TEST_F(Hud, Variant3DDrawsItsHorizonInsteadOfTheTape) {
    // Counts lit pixels along the HUD's top row, 50 either side of the centre, where the tape's
    // line runs.
    auto tape = [&] {
        int n = 0;
        const CRRect r = hud.rect();
        for (int x = hud.centre().x - 50; x < hud.centre().x + 50; ++x) n += bitmap->colourAt(x, r.top) == hud.currentColor();
        return n;
    };
    h().pitch = 10.0f * kRad;
    publish();
    draw();
    EXPECT_GT(tape(), 50);
    EXPECT_FALSE(hud.horizon3D().shown);
    hud.setVariant3D(true);
    draw();
    EXPECT_EQ(tape(), 0);
    ASSERT_TRUE(hud.horizon3D().shown);
    // One pixel per degree: 10 degrees of pitch put the horizon 10 below the centre.
    EXPECT_EQ(hud.horizon3D().at.y, hud.centre().y + 10);
    // Past the vertical the pitch folds back to 180 - 100 = 80 degrees. That is over the limit, so
    // the horizon is held at 40.
    h().pitch = 100.0f * kRad;  // inverted: the nose 80 degrees up
    publish();
    bool shown = false, hidden = false;
    // The blink depends on the frame time, which is set by hand. Twenty draws spread over a second
    // have to catch both phases, and in each draw where the horizon shows it must sit at the
    // limit.
    for (uint32_t t = 1000; t < 2000; t += 50) {
        hud.setFrameTime(t);
        draw();
        if (hud.horizon3D().shown) {
            shown = true;
            EXPECT_EQ(hud.horizon3D().at.y, hud.centre().y + 40);
        } else {
            hidden = true;
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden) << "held at its limit the horizon blinks";
}
