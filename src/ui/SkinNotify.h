#pragma once
// The toolkit's notification messages: lParam the sender's window unless told otherwise.
#include <cstdint>

namespace skin {
enum Notify : uint32_t {
    kButtonNotify = 1325,      // wParam: ButtonCode
    kScrollNotify = 1326,      // low word 0 and the proposed position high, or 1 page back, 2 page forward
    kListNotify = 1327,        // low word ListCode, high word the index (-1 as 0xFFFF)
    kComboCommitNotify = 1328,
    kEditNotify = 1329,
    kTabNotify = 1334,         // tab << 16
    kSliderNotify = 1335,      // (position << 16) + SliderCode
    kMouseLeft = 1375,
    kMouseLeftDescendant = 1376,  // wParam: the receiver's child on the way to the window left
    kShowToolTip = 1377,
    kHideToolTip = 1378,
    kRadioGroupClear = 1379,   // wParam the group, lParam the sender's control id
};
enum ButtonCode : int {
    kHighlighted = 0, kRested = 1, kHighlightEnded = 2, kAboutToPush = 3, kPushed = 4, kAboutToRelease = 5,
    kReleased = 6, kClicked = 7, kChecked = 8, kUnchecked = 9,
};
enum ListCode : int { kHotChanged = 0, kSelectionChanged = 1, kDropClosed = 2, kDoubleClicked = 3 };
enum SliderCode : int { kTrackPressed = 0, kThumbGrabbed = 1, kTrackReleased = 2, kThumbReleased = 3, kPositionChanged = 4 };
enum ScrollCode : int { kScrollTo = 0, kPageBack = 1, kPageForward = 2 };
}  // namespace skin
