#include "ui/ScrollHook.h"

#include <algorithm>

namespace {
int room(int length, int a1, int a2) { return std::max(0, length - a1 - a2); }
}  // namespace

ScrollTrack ScrollHook::layout(const Info& info, int length, int a1, int a2) {
    ScrollTrack t;
    t.length = length;
    const int shaft = room(length, a1, a2);
    const int64_t span = int64_t(info.max) - info.min + 1;
    const int64_t travel = span - info.page;
    // Zero (or less) has no layout to divide by: the page covers everything.
    if (span <= 0 || travel <= 0) {
        t.thumbSize = shaft;
        t.thumbPos = 0;
        return t;
    }
    t.thumbSize = int(int64_t(shaft) * info.page / span);
    t.thumbPos = int(int64_t(shaft - t.thumbSize) * (int64_t(info.pos) - info.min) / travel);
    return t;
}

ScrollHook::Part ScrollHook::partAlong(const ScrollTrack& t, int along, int a1, int a2) {
    if (along >= 0 && along < a1) return FirstArrow;
    if (along >= t.length - a2 && along < t.length) return SecondArrow;
    const int start = a1 + t.thumbPos, end = start + t.thumbSize;
    if (along >= start && along < end) return Thumb;
    if (along >= a1 && along < start) return ShaftBefore;
    if (along >= end && along < t.length - a2) return ShaftAfter;
    return NoPart;
}

int ScrollHook::dragPosition(const Info& info, ScrollTrack& t, int a1, int a2, int along, int dragOffset,
                             bool inside, int startPosition) {
    const int available = std::max(0, t.length - t.thumbSize - a1 - a2);
    t.thumbPos = std::clamp(along - dragOffset, 0, available);
    if (!inside) return startPosition;
    if (available == 0) return info.min;
    return int(info.min + (int64_t(info.max) - info.page - info.min + 1) * t.thumbPos / available);
}
