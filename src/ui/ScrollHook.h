#pragma once
// The scroll bars a hooked window draws in its non-client area: the layout of a bar's thumb
// from the window's range, page and position, the part under a point along the bar, and the
// position a thumb drag reports.
#include <cstdint>

#include "ui/SkinExports.h"

class ScrollHook {
public:
    // Parts along a bar.
    enum Part { FirstArrow = 0, SecondArrow = 1, ShaftBefore = 2, ShaftAfter = 3, Thumb = 4, NoPart = 5 };
    // A bar's range, page and position, as the window keeps them.
    struct Info {
        int min = 0, max = 100, page = 0, pos = 0, trackPos = 0;
    };
    // How far a drag may leave the bar's box and still track.
    static constexpr int kDragSlack = 30;

    // The thumb of a bar of that length with arrows a1 and a2. A page covering the whole range
    // (or a range of no width) gives the thumb the whole shaft at its start; a shaft shorter
    // than the arrows has no room.
    static ScrollTrack layout(const Info& info, int length, int a1, int a2);
    // The part at a distance along the bar, tested first arrow, second arrow, thumb, shaft.
    static Part partAlong(const ScrollTrack& track, int along, int a1, int a2);
    // The thumb dragged to the cursor at `along` (clamped to the shaft) and the position it
    // reports: inside the slack the position under the thumb, off it the drag's start position.
    // No room to move reports min.
    static int dragPosition(const Info& info, ScrollTrack& track, int a1, int a2, int along, int dragOffset,
                            bool inside, int startPosition);
};
