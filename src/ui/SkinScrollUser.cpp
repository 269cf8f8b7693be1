/*
 * Paints scroll bars from a set of pictures named in the menu layout. The constructor loads them,
 * getMetrics derives the bar's sizes from them, and drawBar uses those sizes to compose shaft,
 * thumb and arrows in memory before copying the result out. Bar 0 is horizontal, 1 vertical and 3
 * the grip in the corner.
 */
#include "ui/SkinScrollUser.h"

#include <algorithm>

#include "platform/time.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// The order must follow the Pic enum, which indexes the same positions. The assertion below checks
// only the count, so two swapped names would compile.
const char* const kKeys[] = {"horzShaft", "horzThumb", "horzThumb1", "leftUp", "leftDown",  "rightUp", "rightDown", "vertShaft",
                             "vertThumb", "vertThumb1", "upUp",      "upDown", "downUp",    "downDown", "grip"};
static_assert(std::size(kKeys) == SkinScrollUser::PicCount);

void copy(g2::DC& dc, const SkinBitmap& b, int x, int y, int w, int h) {
    if (!b || w <= 0 || h <= 0) return;
    const ui::Rect r = b.getRect();
    // Clips to the smaller of space and picture: 100 pixels asked of a picture 40 wide copy 40.
    dc.blit(x, y, std::min(w, r.width()), std::min(h, r.height()), *b.bitmap(), r.left, r.top, g2::SRCCOPY);
}
}  // namespace

SkinScrollUser::SkinScrollUser(const std::string& dataFolder, BitmapCache* cache) {
    const std::string ini = dataFolder + "/DAT/Menu.ini";
    for (int i = 0; i < PicCount; ++i) {
        const std::string v = skin::readValue(ini, "Scroll", kKeys[i], 260);
        // The value is appended directly to the folder, so it has to bring its own leading
        // separator. A missing entry leaves the picture empty, and copy skips it.
        if (!v.empty()) _pics[i].load(cache, dataFolder + v);
    }
}

bool SkinScrollUser::getMetrics(int bar, ScrollMetrics& out) {
    switch (bar) {
        case 0:
            out.thickness = _pics[HorzShaft].height();
            out.firstArrow = _pics[LeftUp].width();
            out.secondArrow = _pics[RightUp].width();
            return true;
        case 1:
            out.thickness = _pics[VertShaft].width();
            out.firstArrow = _pics[UpUp].height();
            out.secondArrow = _pics[DownUp].height();
            return true;
        case 3:
            out.gripWidth = _pics[VertShaft].width();
            out.gripHeight = _pics[HorzShaft].height();
            out.gripSizes = 0;
            return true;
        default: return false;
    }
}

void SkinScrollUser::drawBar(int bar, g2::DC& dc, const ui::Rect& rect, const ScrollTrack& track, int part, int) {
    ScrollMetrics m;
    // Also guards the array below: only 0, 1 and 3 get past this, all valid indices of _mem.
    if (!getMetrics(bar, m)) return;
    const int W = rect.width(), H = rect.height();
    if (W <= 0 || H <= 0) return;
    // Composed off screen and copied once, so a bar never shows half drawn.
    std::unique_ptr<g2::DC>& kept = _mem[bar];
    if (!kept || kept->bitmap()->width() != W || kept->bitmap()->height() != H) kept = g2::createMemoryDC(W, H);
    g2::DC* mem = kept.get();
    // As a new bitmap would be: what no picture covers stays black.
    mem->fillRect(ui::Rect{0, 0, W, H}, g2::Brush{0});
    if (bar == 3) {
        copy(*mem, _pics[Grip], 0, 0, m.gripWidth, m.gripHeight);
    } else {
        const bool h = bar == 0;
        const int T = m.thickness, A1 = m.firstArrow, A2 = m.secondArrow;
        const auto along = [&](const SkinBitmap& b) { return h ? b.width() : b.height(); };
        const auto put = [&](const SkinBitmap& b, int at, int len) {
            if (h) copy(*mem, b, at, 0, len, T);
            else copy(*mem, b, 0, at, T, len);
        };
        const SkinBitmap& shaft = _pics[h ? HorzShaft : VertShaft];
        const SkinBitmap& body = _pics[h ? HorzThumb : VertThumb];
        const SkinBitmap& end = _pics[h ? HorzThumb1 : VertThumb1];
        // Laid down first because thumb and arrows are drawn over it. It is copied once, not
        // tiled, so a track longer than the picture stays black beyond it.
        put(shaft, 0, std::min(track.length, along(shaft)));
        put(body, A1 + track.thumbPos, std::min(track.thumbSize, along(body)));
        // The end piece is aligned to the thumb's far edge and covers the body there: arrow 16,
        // position 30, size 50 and an end of 6 put it at 90.
        put(end, A1 + track.thumbPos + track.thumbSize - along(end), along(end));
        // A partState of 0 shows the first arrow pushed, 1 the second; other values leave both up.
        put(_pics[h ? (track.partState == 0 ? LeftDown : LeftUp) : (track.partState == 0 ? UpDown : UpUp)], 0, A1);
        put(_pics[h ? (track.partState == 1 ? RightDown : RightUp) : (track.partState == 1 ? DownDown : DownUp)],
            track.length - A2, A2);
    }
    dc.blit(rect.left, rect.top, W, H, *mem->bitmap(), 0, 0, g2::SRCCOPY);
    // This blocks the calling thread for the hold time; part 5 returns at once.
    if (part != 5) plat::time::sleepMs(kPressHoldMs);
}
