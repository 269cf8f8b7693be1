#pragma once
// The look and range of a horizontal slider.
#include <string>

#include "platform/video/ui.h"
#include "ui/SkinBitmap.h"

class SliderStyle {
public:
    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    plat::ui::Rect rect;
    plat::ui::Rect activeRect;  // only left and right: offsets from the thumb's left edge
    int lowBound = 0;
    int highBound = 10;
    int highAvailableBound = 10;
    SkinBitmap bmpBack, bmpBackFill, bmpSlider, bmpPressedSlider, bmpSliderMask;
};
