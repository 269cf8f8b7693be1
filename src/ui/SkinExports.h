#pragma once
// The skinning interface other code links against: the painters a window hands to its frame
// and scroll-bar hooks, and the records they exchange. Member order is part of the interface.
#include <cstdint>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

#define VEXA_SKIN_EXPORT __attribute__((visibility("default")))

struct ScrollMetrics {
    int32_t thickness = 0;    // height of a horizontal bar, width of a vertical one
    int32_t firstArrow = 0;   // left or up
    int32_t secondArrow = 0;  // right or down
    int32_t unused = 0;
    int32_t gripWidth = 0, gripHeight = 0;
    uint8_t gripSizes = 0;    // the grip is a sizing handle
};

// The layout of one bar as the hook keeps it.
struct ScrollTrack {
    int32_t length = 0;
    int32_t thumbPos = 0;  // after the first arrow
    int32_t thumbSize = 0;
    int32_t partState = 5;  // 0 first arrow, 1 second arrow, 2/3 shaft before/after, 4 thumb, 5 none
};

class VEXA_SKIN_EXPORT CScrollUser {
public:
    CScrollUser() = default;
    CScrollUser(const CScrollUser&) = default;
    CScrollUser& operator=(const CScrollUser&) { return *this; }
    virtual ~CScrollUser() = default;
    // Bar 0 horizontal, 1 vertical: the first three fields; 3 the size grip: its size and flag.
    virtual bool getMetrics(int bar, ScrollMetrics& out) = 0;
    // Draws one bar (or the grip) completely into the rectangle, in window coordinates.
    virtual void drawBar(int bar, plat::gfx2d::DC& dc, const plat::ui::Rect& rect, const ScrollTrack& track, int part,
                         int flag) = 0;
};
