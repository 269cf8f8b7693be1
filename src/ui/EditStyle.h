#pragma once
// The look of an edit field: background, text area and colour, the selection picture, the
// line and input modes, and the style of its vertical scroll bar.
#include <memory>
#include <string>

#include "platform/video/ui.h"
#include "ui/ScrollBarStyle.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinValues.h"

class EditStyle {
public:
    // Never fails: keys not given keep their values.
    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile, const std::string& section);
    // Releases the pictures and the scroll bar's style.
    void clear();

    plat::ui::Rect rect;
    SkinBitmap bmpBack;
    skin::Colour colorText = 0;
    plat::ui::Rect rectEdit;
    SkinBitmap bmpEditBack;  // kept for layouts that name it; the field does not draw it
    SkinBitmap bmpEditHighlightBack;
    bool multiline = false;
    bool readOnly = false;
    bool shadowText = true;
    bool scrollBack = false;  // kept; the field does not use it
    std::unique_ptr<ScrollBarStyle> scrollBar;
};
