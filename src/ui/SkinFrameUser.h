#pragma once
// The shell's frame painter: sides, corners, caption and close button from the "Frame" section
// of the menu layout and a title picture from a section the owning window names, copied
// unstretched.
#include <memory>
#include <string>

#include "ui/SkinBitmap.h"
#include "ui/SkinExports.h"

class SkinFrameUser : public CFrameUser {
public:
    enum Pic {
        CaptionActive, CaptionInactive, LeftActive, LeftInactive, RightActive, RightInactive, TopActive, TopInactive,
        BottomActive, BottomInactive, LeftTopActive, LeftTopInactive, LeftBottomActive, LeftBottomInactive,
        RightTopActive, RightTopInactive, RightBottomActive, RightBottomInactive, CloseActiveUp, CloseActiveDown,
        CloseInactiveUp, CloseInactiveDown, TitleActive, TitleInactive, PicCount
    };
    static constexpr int kMinTrackWidth = 200;

    SkinFrameUser() = default;
    // Loads every picture of "<dataFolder>/DAT/Menu.ini" [Frame] through the cache.
    SkinFrameUser(const std::string& dataFolder, BitmapCache* cache);
    void load(const std::string& dataFolder, BitmapCache* cache);
    // "TitleActive" and "TitleInactive" of the section; false when it names neither.
    bool loadTitle(const std::string& layoutFile, const std::string& section);
    bool getMetrics(FrameMetrics& out) override;
    void drawFrame(plat::gfx2d::DC& dc, const plat::ui::Rect& rect, const FrameState& state, int button,
                   int flag) override;
    const SkinBitmap& picture(Pic p) const { return _pics[p]; }

private:
    std::string _dataFolder;
    BitmapCache* _cache = nullptr;
    SkinBitmap _pics[PicCount];
    // Kept while its size fits, so a repaint allocates nothing.
    std::unique_ptr<plat::gfx2d::DC> _mem;
};
