#pragma once
// The look and placement of a scroll bar, with the styles of its two arrow buttons.
#include <memory>
#include <string>

#include "platform/video/ui.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinBitmap.h"

class ScrollBarStyle {
public:
    enum Placement { Left, Right, Top, Bottom };

    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);
    bool vertical() const { return placement == Left || placement == Right; }

    Placement placement = Right;
    bool popup = false;
    plat::ui::Point point{-1, -1};
    int length = -1;
    int marginLT = -1, marginRB = -1;
    SkinBitmap bmpBack, bmpHiliBack, bmpSliderLeft, bmpSliderCenter, bmpSliderRight;
    SkinBitmap bmpSliderLeftMask, bmpSliderCenterMask, bmpSliderRightMask;
    std::unique_ptr<ButtonStyle> leftTopButton, rightBottomButton;
};
