#pragma once
// The look of a two-part toggle: its rectangle, one picture per display state and enable state,
// the window shape, the push and highlight animations of its five transitions, the three
// hot-zone masks and its sounds, read from a layout section.
#include <string>
#include <vector>

#include "platform/video/ui.h"
#include "ui/SkinBitmap.h"

class DualToggleStyle {
public:
    static constexpr int kAnimations = 5;
    // Frame counts above this are refused (logged; the frames held stay).
    static constexpr int kMaxFrames = 256;
    // The animations' names as the frame keys spell them.
    static const char* const kAnimationNames[kAnimations];

    // Never fails: keys not given keep their defaults.
    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    plat::ui::Rect rect;
    // Index: display state + 4 x enable state (0 normal, 1 highlighted, 2 disabled).
    SkinBitmap states[12];
    SkinBitmap region;
    // Zone 0 left, 1 middle, 2 right.
    SkinBitmap hotZones[3];
    int animPushTotal = 0, animHiLiTotal = 0;
    std::vector<SkinBitmap> pushFrames[kAnimations];
    std::vector<SkinBitmap> hiLiFrames[kAnimations];
    int wavUp = -1, wavDown = -1, wavHiLi = -1;
};
