#pragma once
// The look of a button: rectangle, six state pictures, hot zone and region pictures, push
// animation frames, sounds and radio group, read from a layout section.
#include <string>
#include <vector>

#include "platform/video/ui.h"
#include "ui/SkinBitmap.h"

class ButtonStyle {
public:
    enum Kind { Push, Check, Radio };
    enum Look { BmpUp, BmpDown, BmpHiLiUp, BmpHiLiDown, BmpDisUp, BmpDisDown, BmpHotZone, BmpRegion, LookCount };
    // Frame counts above this are refused (logged; the frames held stay).
    static constexpr int kMaxFrames = 256;

    // Never fails: keys not given keep their defaults.
    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    Kind kind = Push;
    plat::ui::Rect rect;
    int groupId = 0;
    bool popup = false;
    SkinBitmap looks[LookCount];
    std::vector<SkinBitmap> pushFrames;
    std::vector<SkinBitmap> disFrames;
    int animPushTotal = 0, animDisTotal = 0;
    int wavUp = -1, wavDown = -1, wavHiLi = -1;
    std::string iniFile;
    std::string tipSection;
};
