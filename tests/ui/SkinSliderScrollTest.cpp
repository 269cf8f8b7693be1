/*
 * Drives a slider and a scroll bar with mouse messages and checks thumb geometry, the resulting
 * value and what the parent window is told. The fixtures write flat-coloured bitmaps and ini
 * sections, so a pixel's colour shows which picture is in place. Parent messages are recorded as
 * notes, and the scroll bar tests can also set the parent's answer, which feeds back into the
 * bar's position. Repeats are checked by pumping messages for a given time.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/SkinScrollBar.h"
#include "ui/SkinSlider.h"

using namespace uitest;

namespace {

class SkinSliderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Track 200 x 10 (back grey, fill blue), thumb 20 x 10 (white; pressed yellow).
        writeBmp("slider.bmp", 240, 10, [](int x, int) {
            return x < 200 ? g2::rgb(100, 100, 100) : x < 220 ? g2::rgb(255, 255, 255) : g2::rgb(255, 255, 0);
        });
        writeBmp("fill.bmp", 200, 10, [](int, int) { return g2::rgb(0, 0, 255); });
        // Shared by all sections. ActiveRect is the thumb's grab zone, x 2 to 18 inside the
        // 20-wide thumb, so its middle is 10.
        const std::string pics =
            "bmpBack=slider.bmp,0,0,200,10\r\nbmpBackFill=fill.bmp\r\nbmpSlider=slider.bmp,200,0,220,10\r\n"
            "bmpPressedSlider=slider.bmp,220,0,240,10\r\nActiveRect=2 0 18 10\r\n";
        // S60 limits the reachable value below highBound. Swapped, Equal and Zero are the edge
        // cases: reversed bounds, an empty range and a track without width.
        writeText("sliders.ini", "[S60]\r\nRect=0 0 200 10\r\nhighBound=100\r\nhighAvailableBound=60\r\n" + pics +
                                     "[S100]\r\nRect=0 0 200 10\r\nlowBound=0\r\nhighBound=100\r\n" + pics +
                                     "[Swapped]\r\nRect=0 0 200 10\r\nlowBound=100\r\nhighBound=0\r\n" + pics +
                                     "[Equal]\r\nRect=0 0 200 10\r\nlowBound=5\r\nhighBound=5\r\n" + pics +
                                     "[Zero]\r\nRect=0 0 0 10\r\n" + pics);
    }
    std::vector<uintptr_t> sliderNotes() const { return codes(skin::kSliderNotify); }
    // Packs a note as the slider sends it: position in the high 16 bits, code in the low 16.
    static uintptr_t at(int pos, int code) { return (uintptr_t(pos) << 16) + uintptr_t(code); }
};

TEST_F(SkinSliderTest, TheAvailableBoundStopsTheThumb) {
    SkinSlider s;
    ASSERT_TRUE(s.create(top, 7, &cache, "", "sliders.ini", "S60"));
    // Values map over the full 200 of the track, not over the 180 the thumb can travel: 60 of 100
    // gives x = 120.
    EXPECT_EQ(s.maxThumbX(), 120);
    mouse(ui::WM_LBUTTONDOWN, 10, 5);  // on the thumb's grab zone
    mouse(ui::WM_MOUSEMOVE, 300, 5);
    EXPECT_EQ(s.thumbX(), 120);
    mouse(ui::WM_LBUTTONUP, 300, 5);
    EXPECT_EQ(s.pos(), 60);
    EXPECT_EQ(sliderNotes().back(), at(60, skin::kThumbReleased));
    SkinSlider full;
    ASSERT_TRUE(full.create(top, 8, &cache, "", "sliders.ini", "S100"));
    // Moves the second slider down 50 so that it does not cover the first; its mouse rows are
    // therefore at 55.
    ui::setPos(full.window(), nullptr, 0, 50, 0, 0, ui::SWP_NOSIZE);
    mouse(ui::WM_LBUTTONDOWN, 10, 55);
    mouse(ui::WM_LBUTTONUP, 390, 55);
    EXPECT_EQ(full.thumbX(), 180);
    // The thumb stops at 200 - 20 = 180, and 180 * 100 / 200 = 90, so a drag ends at 90 even
    // though the high bound is 100.
    EXPECT_EQ(full.pos(), 90);
}

TEST_F(SkinSliderTest, PressesOnTrackAndThumbSendTheirCodes) {
    SkinSlider s;
    ASSERT_TRUE(s.create(top, 7, &cache, "", "sliders.ini", "S100"));
    // On the track: the grab point (the zone's middle, 10) jumps under the mouse.
    mouse(ui::WM_LBUTTONDOWN, 110, 5);
    // 110 - 10 = 100, which is value 50.
    EXPECT_EQ(s.thumbX(), 100);
    EXPECT_FALSE(s.pressed());
    mouse(ui::WM_LBUTTONUP, 110, 5);
    // Press and release each send code 4 first and then their own code: 0 and 2 on the track, 1
    // and 3 on the thumb.
    EXPECT_EQ(sliderNotes(), (std::vector<uintptr_t>{at(50, 4), at(50, 0), at(50, 4), at(50, 2)}));
    // Left of the thumb the fill shows, right of it the track; the thumb in between.
    EXPECT_EQ(pixel(50, 5), g2::rgb(0, 0, 255));
    EXPECT_EQ(pixel(110, 5), g2::rgb(255, 255, 255));
    EXPECT_EQ(pixel(150, 5), g2::rgb(100, 100, 100));
    notes.clear();
    // The thumb now covers 100 to 120 and its grab zone 102 to 118, so 105 takes hold of it
    // without moving it: the value stays 50.
    mouse(ui::WM_LBUTTONDOWN, 105, 5);
    EXPECT_TRUE(s.pressed());
    EXPECT_EQ(pixel(110, 5), g2::rgb(255, 255, 0));
    mouse(ui::WM_LBUTTONUP, 105, 5);
    EXPECT_EQ(sliderNotes(), (std::vector<uintptr_t>{at(50, 4), at(50, 1), at(50, 4), at(50, 3)}));
}

TEST_F(SkinSliderTest, SetPosClampsAndBoundsFollow) {
    SkinSlider s;
    ASSERT_TRUE(s.create(top, 7, &cache, "", "sliders.ini", "S100"));
    // The return value is not the new position; the clamped value has to be read with pos().
    EXPECT_EQ(s.setPos(150), 0);
    EXPECT_EQ(s.pos(), 100);
    EXPECT_EQ(sliderNotes().back(), at(100, 4));
    // Value 100 would map to x = 200, so x is cut to 180 while the value stays 100.
    EXPECT_EQ(s.thumbX(), 180);  // the right end: the thumb stays inside
    // Lowering the high bound while the available bound equals it lowers both.
    s.setHighBound(50);
    EXPECT_EQ(s.style()->highAvailableBound, 50);
    // The position was 100 and is pulled down to the new bound.
    EXPECT_EQ(s.pos(), 50);
    SkinSlider swapped;
    ASSERT_TRUE(swapped.create(top, 8, &cache, "", "sliders.ini", "Swapped"));
    // Reversed bounds are exchanged on loading, so low <= high holds afterwards.
    EXPECT_EQ(swapped.style()->lowBound, 0);
    EXPECT_EQ(swapped.style()->highBound, 100);
}

TEST_F(SkinSliderTest, EqualBoundsOrNoWidthKeepTheThumbLeftAndTheValueLow) {
    // Neither case offers a usable scale: Equal has a range of 5 - 5 = 0, Zero a track of width 0.
    // The thumb must stay at 0 through setPos, press and release.
    for (const char* section : {"Equal", "Zero"}) {
        SkinSlider s;
        ASSERT_TRUE(s.create(top, 7, &cache, "", "sliders.ini", section)) << section;
        s.setPos(3);
        EXPECT_EQ(s.thumbX(), 0) << section;
        mouse(ui::WM_LBUTTONDOWN, 150, 5);
        mouse(ui::WM_LBUTTONUP, 190, 5);
        EXPECT_EQ(s.thumbX(), 0) << section;
    }
    SkinSlider equal;
    ASSERT_TRUE(equal.create(top, 7, &cache, "", "sliders.ini", "Equal"));
    mouse(ui::WM_LBUTTONDOWN, 150, 5);
    mouse(ui::WM_LBUTTONUP, 190, 5);
    // With both bounds at 5 there is no other value to take, wherever the mouse goes.
    EXPECT_EQ(equal.pos(), 5);
}

class SkinScrollBarTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        writeBmp("bar.bmp", 40, 16, [](int x, int) {
            return x < 16 ? g2::rgb(50, 50, 50) : x < 24 ? g2::rgb(0, 200, 0) : x < 32 ? g2::rgb(0, 150, 0) : g2::rgb(0, 100, 0);
        });
        writeBmp("arrow.bmp", 16, 16, [](int, int) { return g2::rgb(200, 0, 200); });
        // The length 232 is two 16-high arrows plus 200 of track, which keeps the arithmetic in
        // the tests simple.
        writeText("bars.ini",
                  "[Bar]\r\npoint=300,10\r\nlength=232\r\nstyle=right\r\nbmpBack=bar.bmp,0,0,16,16\r\n"
                  "bmpSliderLeft=bar.bmp,16,0,24,8\r\nbmpSliderCenter=bar.bmp,24,0,32,4\r\n"
                  "bmpSliderRight=bar.bmp,32,0,40,8\r\nLeftTopButton=Up\r\nRightBottomButton=Down\r\n"
                  "[Up]\r\nrect=0,0,16,16\r\nbmpUp=arrow.bmp\r\nbmpDown=arrow.bmp\r\n"
                  "[Down]\r\nrect=0,0,16,16\r\nbmpUp=arrow.bmp\r\nbmpDown=arrow.bmp\r\n");
        style.load(&cache, "", "bars.ini", "Bar");
    }
    // A fixture member, so it outlives the bars, which are locals of the tests and are given its
    // address.
    ScrollBarStyle style;
};

TEST_F(SkinScrollBarTest, TheThumbFollowsThePageAndADragGivesItsPosition) {
    SkinScrollBar bar;
    ASSERT_TRUE(bar.createWithStyle(top, 1, &style));
    // Placement right: the right edge at x = 300; the arrows' heights are the margins.
    const ui::Rect r = ui::getWindowRect(bar.window());
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.width(), 16);
    EXPECT_EQ(bar.marginLT(), 16);
    EXPECT_EQ(bar.trackLen(), 200);
    bar.setRange(0, 100);
    bar.setPage(10);
    bar.setPos(45);
    // 200 * 10 / 100 = 20 for the thumb, and 200 * 45 / 100 = 90 for its start, counted from after
    // the upper arrow.
    EXPECT_EQ(bar.thumbLen(), 20);
    EXPECT_EQ(bar.thumbPos(), 16 + 90);
    // Dragging the thumb's start to marginLT + 180 gives 90.
    mouse(ui::WM_LBUTTONDOWN, 290, 10 + 16 + 90 + 2);
    mouse(ui::WM_MOUSEMOVE, 290, 10 + 16 + 180 + 2);
    mouse(ui::WM_LBUTTONUP, 290, 10 + 16 + 180 + 2);
    EXPECT_EQ(bar.pos(), 90);
    // A tiny page never makes the thumb shorter than its two 8-long caps.
    bar.setPage(0);
    bar.setPos(0);
    EXPECT_EQ(bar.thumbLen(), 16);
}

TEST_F(SkinScrollBarTest, HeldZonesAndArrowsRepeatAfter200ThenEvery50) {
    SkinScrollBar bar;
    ASSERT_TRUE(bar.createWithStyle(top, 1, &style));
    bar.setRange(0, 1000);
    bar.setPage(10);
    int pages = 0;
    // Page requests are counted; other requests get back the position they carry in the high 16
    // bits, sign-extended through int16_t.
    answer = [&](uintptr_t wp) -> intptr_t {
        if ((wp & 0xFFFF) == skin::kPageForward) return ++pages;
        return intptr_t(int16_t((wp >> 16) & 0xFFFF));
    };
    bar.setPos(0);
    // A page of 10 in 1000 gives the shortest thumb, 16 long, at y 26 to 42; 200 is well below it.
    mouse(ui::WM_LBUTTONDOWN, 290, 200);  // below the thumb
    EXPECT_EQ(pages, 1);
    // Counted from the press, the repeats fall at 200, 250 and 300 ms: none by 190, one by 210,
    // three by 310, plus the page sent by the press itself.
    pump(190);
    EXPECT_EQ(pages, 1);
    pump(20);
    EXPECT_EQ(pages, 2);
    pump(100);
    EXPECT_EQ(pages, 4);
    // Above the thumb the paging stops without ending the hold.
    ui::setCursorPos({290, 20});
    pump(100);
    EXPECT_EQ(pages, 4);
    mouse(ui::WM_LBUTTONUP, 290, 20);
    // Arrow 2 steps once when pushed, again after 200 ms, then every 50 ms until released.
    answer = nullptr;
    bar.setPos(0);
    // The middle of the lower arrow, 8 above the bar's end.
    mouse(ui::WM_LBUTTONDOWN, 290, 10 + 232 - 8);
    EXPECT_EQ(bar.pos(), 1);
    pump(210);
    EXPECT_EQ(bar.pos(), 2);
    pump(100);
    EXPECT_EQ(bar.pos(), 4);
    mouse(ui::WM_LBUTTONUP, 290, 10 + 232 - 8);
    // Four repeat periods pass after the release without another step.
    pump(200);
    EXPECT_EQ(bar.pos(), 4);
}

TEST_F(SkinScrollBarTest, TheOwnersAnswerIsThePosition) {
    SkinScrollBar bar;
    ASSERT_TRUE(bar.createWithStyle(top, 1, &style));
    bar.setRange(0, 100);
    bar.setPage(10);
    answer = [](uintptr_t wp) -> intptr_t { return std::min<intptr_t>(30, int16_t((wp >> 16) & 0xFFFF)); };
    bar.setPos(80);
    EXPECT_EQ(bar.pos(), 30);
    // The thumb follows the answered 30, not the requested 80: 200 * 30 / 100 = 60.
    EXPECT_EQ(bar.thumbPos(), 16 + 60);
}

}  // namespace
