#pragma once
// The look of a list box, with the style of its scroll bar.
#include <memory>
#include <string>

#include "platform/video/ui.h"
#include "ui/ScrollBarStyle.h"
#include "ui/SkinBitmap.h"

class ListBoxStyle {
public:
    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    bool dropDown = false;
    plat::ui::Rect rect;
    plat::ui::Rect rectItems;
    SkinBitmap bmpBack, bmpBackDis;
    int wavDown = -1, wavHili = -1;
    bool shadowText = true;
    std::unique_ptr<ScrollBarStyle> scrollBar;
    std::string iniFile;
    std::string tipSection;
};
