#pragma once
// The look of a fill bar: its place, its bounds and the empty and full pictures.
#include <string>

#include "platform/video/ui.h"
#include "ui/SkinBitmap.h"

class FillBarStyle {
public:
    // Visits every key of the section; false when the section has none.
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    plat::ui::Rect rect;
    int lowBound = 0;
    int highBound = 100;
    SkinBitmap bmpBack, bmpBackFill;
    std::string tipSection;
    std::string iniFile;
};
