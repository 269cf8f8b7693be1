/*
 * Checks how a skin's scroll bar pictures turn into measurements and painted pixels. The fixture
 * writes one strip bitmap made of distinctly coloured columns, and an ini that cuts pictures out
 * of it, so the colour of a painted pixel tells which picture drew it. The tests ask the painter
 * for metrics or let it draw a track into a memory DC, then read single pixels back.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "ui/ScrollHook.h"
#include "ui/SkinScrollUser.h"

using namespace uitest;

namespace {

// Picture i of the strip is a 16-wide column of its own colour.
uint32_t colourOf(int i) { return g2::rgb(10 * i + 5, 100, 200 - 10 * i); }
// Its green is 2 while the strip's colours have 100, so a pixel still in this colour was not
// painted from the strip.
const uint32_t kNone = g2::rgb(1, 2, 3);

class SkinScrollUserTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The profile cache is shared by the whole process, and the tests put different text under
        // the same ini path.
        CachedProfile::instance().clear();
        plat::fs::makeDirs("skin/DAT");
        writeBmp("skin/bars.bmp", 240, 200, [](int x, int) { return colourOf(x / 16); });
        // A picture's left edge divided by 16 is its column: vertShaft at 112 is colour 7, upDown
        // at 176 is colour 11.
        writeText("skin/DAT/Menu.ini",
                  "[Scroll]\r\nhorzShaft=/bars.bmp,0,0,16,12\r\nleftUp=/bars.bmp,48,0,62,12\r\n"
                  "rightUp=/bars.bmp,80,0,90,12\r\nvertShaft=/bars.bmp,112,0,128,200\r\n"
                  "vertThumb=/bars.bmp,128,0,144,50\r\nvertThumb1=/bars.bmp,144,0,160,4\r\n"
                  "upUp=/bars.bmp,160,0,176,16\r\nupDown=/bars.bmp,176,0,192,16\r\n"
                  "downUp=/bars.bmp,192,0,208,16\r\ndownDown=/bars.bmp,208,0,224,16\r\ngrip=/bars.bmp,224,0,240,12\r\n");
    }
};

TEST_F(SkinScrollUserTest, MetricsComeFromThePictures) {
    SkinScrollUser painter("skin", &cache);
    // Thickness 12 is the horizontal shaft's height; the arrow lengths are widths, 62 - 48 = 14
    // and 90 - 80 = 10.
    const struct {
        int bar;
        bool ok;
        ScrollMetrics want;
    } cases[] = {
        {0, true, {12, 14, 10, 0, 0, 0, 0}},
        {1, true, {16, 16, 16, 0, 0, 0, 0}},
        {3, true, {0, 0, 0, 0, 16, 12, 0}},
        {2, false, {}},
    };
    for (const auto& c : cases) {
        ScrollMetrics m;
        EXPECT_EQ(painter.getMetrics(c.bar, m), c.ok) << c.bar;
        EXPECT_EQ(m.thickness, c.want.thickness) << c.bar;
        EXPECT_EQ(m.firstArrow, c.want.firstArrow) << c.bar;
        EXPECT_EQ(m.secondArrow, c.want.secondArrow) << c.bar;
        EXPECT_EQ(m.gripWidth, c.want.gripWidth) << c.bar;
        EXPECT_EQ(m.gripHeight, c.want.gripHeight) << c.bar;
        EXPECT_EQ(m.gripSizes, 0) << c.bar;
    }
}

TEST_F(SkinScrollUserTest, AVerticalBarDrawsShaftThumbAndArrowsWhereTheLayoutPutsThem) {
    SkinScrollUser painter("skin", &cache);
    ScrollTrack track = ScrollHook::layout({0, 100, 10, 50, 0}, 200, 16, 16);  // thumb 16 at 83
    auto dc = g2::createMemoryDC(20, 210);
    const ui::Rect at{2, 5, 18, 205};
    const struct {
        // Rows count from the bar's top. The thumb starts at 16 + 83 = 99 and is 16 long: 12 rows
        // of vertThumb, then the 4 rows of vertThumb1, then shaft again from 115.
        int y;
        int pic;
    } rest[] = {{0, 10}, {15, 10}, {50, 7}, {16 + 82, 7}, {16 + 83, 8}, {16 + 83 + 11, 8},
                {16 + 83 + 12, 9}, {16 + 83 + 15, 9}, {16 + 83 + 16, 7}, {184, 12}, {199, 12}};
    painter.drawBar(1, *dc, at, track, 5, 1);
    for (const auto& c : rest) EXPECT_EQ(dc->bitmap()->colourAt(at.left + 3, at.top + c.y), colourOf(c.pic)) << c.y;
    // The pressed arrows show their pushed pictures, and a press holds its picture 200 ms.
    const uint32_t t0 = plat::time::tickMs();
    track.partState = 0;
    painter.drawBar(1, *dc, at, track, 0, 1);
    // The clock is read on both sides of the call, so the hold has to pass before drawBar returns.
    EXPECT_GE(plat::time::tickMs() - t0, SkinScrollUser::kPressHoldMs);
    EXPECT_EQ(dc->bitmap()->colourAt(at.left + 3, at.top + 5), colourOf(11));
    track.partState = 1;
    painter.drawBar(1, *dc, at, track, 5, 1);
    EXPECT_EQ(dc->bitmap()->colourAt(at.left + 3, at.top + 190), colourOf(13));
    EXPECT_EQ(dc->bitmap()->colourAt(at.left + 3, at.top + 5), colourOf(10));
}

TEST_F(SkinScrollUserTest, MissingPicturesDrawNothingAndUnknownBarsAreLeft) {
    writeText("skin/DAT/Menu.ini", "[Scroll]\r\nvertShaft=/bars.bmp,112,0,128,200\r\n");
    // Cleared after the rewrite and before the painter exists, so the shortened ini is what gets
    // read.
    CachedProfile::instance().clear();
    SkinScrollUser painter("skin", &cache);
    auto dc = g2::createMemoryDC(16, 100);
    dc->fillRect({0, 0, 16, 100}, g2::Brush{kNone});
    painter.drawBar(2, *dc, {0, 0, 16, 100}, ScrollTrack{100, 0, 0, 5}, 5, 1);
    EXPECT_EQ(dc->bitmap()->colourAt(4, 50), kNone);
    // Arrows of no length: the shaft fills the bar.
    painter.drawBar(1, *dc, {0, 0, 16, 100}, ScrollHook::layout({0, 100, 10, 0, 0}, 100, 0, 0), 5, 1);
    EXPECT_EQ(dc->bitmap()->colourAt(4, 50), colourOf(7));
    // Position 0 puts the thumb at the top; without a thumb picture the shaft shows there too.
    EXPECT_EQ(dc->bitmap()->colourAt(4, 1), colourOf(7));
}

}  // namespace
