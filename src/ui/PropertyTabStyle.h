#pragma once
// The look of a tab strip: one picture of the whole control per selected tab, one mask per
// tab telling where it is, and each tab's tooltip text.
#include <string>
#include <vector>

#include "platform/video/ui.h"
#include "ui/SkinBitmap.h"

class PropertyTabStyle {
public:
    // Tab counts above this are refused (logged; the tabs held stay).
    static constexpr int kMaxTabs = 256;

    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    plat::ui::Rect rect;
    int total = 0;
    std::vector<SkinBitmap> images, masks;
    std::vector<std::string> tipTexts;
    int wavDown = -1;
};
