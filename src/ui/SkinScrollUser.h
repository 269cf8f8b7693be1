#pragma once
// The shell's scroll-bar painter: shafts, thumbs, arrows and the grip from the "Scroll" section
// of the menu layout, copied unstretched.
#include <memory>
#include <string>

#include "ui/SkinBitmap.h"
#include "ui/SkinExports.h"

class SkinScrollUser : public CScrollUser {
public:
    enum Pic {
        HorzShaft, HorzThumb, HorzThumb1, LeftUp, LeftDown, RightUp, RightDown, VertShaft, VertThumb, VertThumb1,
        UpUp, UpDown, DownUp, DownDown, Grip, PicCount
    };
    // How long a press keeps its pushed picture before the scroll message goes out.
    static constexpr uint32_t kPressHoldMs = 200;

    // Loads every picture of "<dataFolder>/DAT/Menu.ini" [Scroll] through the cache.
    SkinScrollUser(const std::string& dataFolder, BitmapCache* cache);
    bool getMetrics(int bar, ScrollMetrics& out) override;
    void drawBar(int bar, plat::gfx2d::DC& dc, const plat::ui::Rect& rect, const ScrollTrack& track, int part,
                 int flag) override;
    const SkinBitmap& picture(Pic p) const { return _pics[p]; }

private:
    SkinBitmap _pics[PicCount];
    // One per bar (0, 1, the grip 3), kept while its size fits, so a repaint allocates nothing.
    std::unique_ptr<plat::gfx2d::DC> _mem[4];
};
