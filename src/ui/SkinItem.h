#pragma once
// A list item: a text with its own look (five state pictures, three text colours, margins,
// font and an optional tooltip text). The list holds items, it never owns them.
#include <string>

#include "platform/video/gfx2d.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinValues.h"

class SkinItem {
public:
    virtual ~SkinItem() = default;
    // Never fails: keys not given keep their defaults.
    virtual bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
                      const std::string& section);
    void assign(const SkinItem& other);
    virtual void clear();

    std::string text;
    const char* tip = nullptr;       // borrowed
    plat::gfx2d::FontPtr font;       // borrowed look, shared
    skin::Colour colorText = plat::gfx2d::rgb(255, 255, 255);
    skin::Colour colorHighlightedText = plat::gfx2d::rgb(255, 255, 255);
    skin::Colour colorDisabledText = plat::gfx2d::rgb(192, 192, 192);
    int marginL = 0, marginR = 0, marginT = 0;
    SkinBitmap bmpNormal, bmpHighlighted, bmpSelected, bmpDisabled, bmpMask;

protected:
    // One key of the item's section; false when it is not an item key.
    bool loadKey(BitmapCache* cache, const std::string& prefix, const std::string& file, const std::string& section,
                 const std::string& key);
};

// An item with a percentage bar, a count and a second text.
class ProgressItem : public SkinItem {
public:
    // Below this percentage the bar is red.
    static constexpr int kGreenFrom = 20;

    bool load(BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
              const std::string& section) override;
    // The look only: percent, count and subtext stay.
    void assign(const ProgressItem& other);
    void clear() override;
    // Draws at (x, y) with the font of the given context; the y below it.
    int draw(plat::gfx2d::DC& dc, int x, int y, const plat::gfx2d::FontPtr& font) const;

    int percent = 0;
    int count = 0;
    std::string subtext;
    SkinBitmap bmpPercentRed, bmpPercentGreen;
    plat::ui::Rect rectPercent, rectCount, rectSubtext, rectText;
};
