#include <gtest/gtest.h>

#include "ui/ScrollHook.h"

namespace {

TEST(ScrollHookLayout, ThumbSizeAndPlaceIncludingTheDegenerateRanges) {
    const struct {
        int min, max, page, pos, length;
        int thumbSize, thumbPos;
    } cases[] = {
        {0, 100, 10, 50, 200, 16, 83},   // the worked example
        {0, 100, 10, 0, 200, 16, 0},
        {0, 100, 10, 91, 200, 16, 152},  // last position: the thumb touches the second arrow
        {0, 9, 10, 0, 200, 168, 0},      // the page covers the range: no divisor
        {5, 4, 0, 5, 200, 168, 0},       // a range of no width
        {0, 100, 10, 50, 20, 0, 0},      // narrower than its arrows: no room
    };
    for (const auto& c : cases) {
        const ScrollTrack t = ScrollHook::layout({c.min, c.max, c.page, c.pos, 0}, c.length, 16, 16);
        EXPECT_EQ(t.thumbSize, c.thumbSize) << c.max << " " << c.page << " " << c.pos;
        EXPECT_EQ(t.thumbPos, c.thumbPos) << c.max << " " << c.page << " " << c.pos;
        EXPECT_EQ(t.length, c.length);
    }
}

TEST(ScrollHookLayout, PartsAlongTheBar) {
    const ScrollTrack t = ScrollHook::layout({0, 100, 10, 50, 0}, 200, 16, 16);  // thumb 99..115
    const struct {
        int along;
        ScrollHook::Part part;
    } cases[] = {{0, ScrollHook::FirstArrow},   {15, ScrollHook::FirstArrow},  {16, ScrollHook::ShaftBefore},
                 {98, ScrollHook::ShaftBefore}, {99, ScrollHook::Thumb},       {114, ScrollHook::Thumb},
                 {115, ScrollHook::ShaftAfter}, {183, ScrollHook::ShaftAfter}, {184, ScrollHook::SecondArrow},
                 {199, ScrollHook::SecondArrow}, {200, ScrollHook::NoPart},    {-1, ScrollHook::NoPart}};
    for (const auto& c : cases) EXPECT_EQ(ScrollHook::partAlong(t, c.along, 16, 16), c.part) << c.along;
}

TEST(ScrollHookDrag, ThePositionUnderTheThumbTheStartOffTheSlackAndMinWithoutRoom) {
    const ScrollHook::Info info{0, 100, 10, 50, 50};
    ScrollTrack t = ScrollHook::layout(info, 200, 16, 16);
    // Pressed at 5 into the thumb; the thumb's start dragged to 76 reports 45.
    EXPECT_EQ(ScrollHook::dragPosition(info, t, 16, 16, 81, 5, true, 50), 45);
    EXPECT_EQ(t.thumbPos, 76);
    // Past either end the thumb stops at the shaft's ends.
    EXPECT_EQ(ScrollHook::dragPosition(info, t, 16, 16, 1000, 5, true, 50), 91);
    EXPECT_EQ(t.thumbPos, 152);
    EXPECT_EQ(ScrollHook::dragPosition(info, t, 16, 16, -40, 5, true, 50), 0);
    EXPECT_EQ(t.thumbPos, 0);
    // Off the slack the thumb still follows, but the start position is reported.
    EXPECT_EQ(ScrollHook::dragPosition(info, t, 16, 16, 81, 5, false, 50), 50);
    EXPECT_EQ(t.thumbPos, 76);
    // A page covering the range leaves no room: min, never a division by zero.
    const ScrollHook::Info whole{3, 12, 10, 3, 3};
    ScrollTrack w = ScrollHook::layout(whole, 200, 16, 16);
    EXPECT_EQ(ScrollHook::dragPosition(whole, w, 16, 16, 120, 5, true, 3), 3);
    EXPECT_EQ(w.thumbPos, 0);
}

}  // namespace
