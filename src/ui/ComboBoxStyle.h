#pragma once
// The look of a combo box: its rectangle, where the chosen text shows, two backgrounds and the
// styles of its three parts (drop-down list, opening button, edit field).
#include <memory>
#include <string>

#include "platform/video/ui.h"
#include "ui/ButtonStyle.h"
#include "ui/EditStyle.h"
#include "ui/ListBoxStyle.h"
#include "ui/SkinBitmap.h"

class ComboBoxStyle {
public:
    // Never fails: keys not given keep their values.
    void load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);

    plat::ui::Rect rect;
    plat::ui::Rect rectItem;
    SkinBitmap bmpBack, bmpBackDis;
    std::unique_ptr<ListBoxStyle> listStyle;
    std::unique_ptr<ButtonStyle> buttonStyle;
    std::unique_ptr<EditStyle> editStyle;
    bool shadowText = true;
};
