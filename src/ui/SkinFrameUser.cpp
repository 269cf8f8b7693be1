/*
 * Paints a window frame out of bitmap slices named in layout files. load fills the picture table
 * and remembers the data folder and cache, which loadTitle needs, so load comes first. getMetrics
 * derives the frame's measures from the picture sizes, and drawFrame asks it again on each paint,
 * so layout and drawing agree. The frame is composed off screen and reaches the target in one
 * blit.
 */
#include "ui/SkinFrameUser.h"

#include <algorithm>

#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Indexed by SkinFrameUser::Pic, so the order must match the enum; the assert below checks the
// count only.
const char* const kKeys[] = {"CaptionActive",    "CaptionInactive",   "LeftActive",          "LeftInactive",
                             "RightActive",      "RightInactive",     "TopActive",           "TopInactive",
                             "BottomActive",     "BottomInactive",    "LeftTopActive",       "LeftTopInactive",
                             "LeftBottomActive", "LeftBottomInactive", "RightTopActive",     "RightTopInactive",
                             "RightBottomActive", "RightBottomInactive", "CloseActiveUp",    "CloseActiveDown",
                             "CloseInactiveUp",  "CloseInactiveDown"};
static_assert(std::size(kKeys) == SkinFrameUser::TitleActive);

// Copies w x h from the slice's (ox, oy) to (x, y), within the slice.
void copy(g2::DC& dc, const SkinBitmap& b, int x, int y, int w, int h, int ox = 0, int oy = 0) {
    if (!b) return;
    const ui::Rect r = b.getRect();
    // Kept inside the slice so that neighbouring pixels of its bitmap are not copied: from a slice
    // 10 wide, ox 4 and w 20 give 6.
    w = std::min(w, r.width() - ox), h = std::min(h, r.height() - oy);
    if (w <= 0 || h <= 0) return;
    dc.blit(x, y, w, h, *b.bitmap(), r.left + ox, r.top + oy, g2::SRCCOPY);
}
}  // namespace

SkinFrameUser::SkinFrameUser(const std::string& dataFolder, BitmapCache* cache) { load(dataFolder, cache); }

void SkinFrameUser::load(const std::string& dataFolder, BitmapCache* cache) {
    _dataFolder = dataFolder;
    _cache = cache;
    const std::string ini = dataFolder + "/DAT/Menu.ini";
    for (int i = 0; i < TitleActive; ++i) {
        const std::string v = skin::readValue(ini, "Frame", kKeys[i], 260);
        // An empty value drops the picture an earlier load left here.
        if (v.empty()) _pics[i].release();
        else _pics[i].load(cache, dataFolder + v);
    }
}

bool SkinFrameUser::loadTitle(const std::string& layoutFile, const std::string& section) {
    bool any = false;
    const char* keys[] = {"TitleActive", "TitleInactive"};
    for (int i = 0; i < 2; ++i) {
        const std::string v = skin::readValue(layoutFile, section, keys[i], 260);
        // The load stands before any, or a first success would skip the second picture. An empty
        // value keeps the title already there.
        if (!v.empty()) any = _pics[TitleActive + i].load(_cache, _dataFolder + v) || any;
    }
    return any;
}

bool SkinFrameUser::getMetrics(FrameMetrics& m) {
    m.style = int32_t(ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME);
    m.cornerSize = m.captionHeight = _pics[CaptionActive].height();
    m.borderLeft = _pics[LeftActive].width();
    m.borderTop = _pics[TopActive].height();
    m.borderRight = _pics[RightActive].width();
    m.borderBottom = _pics[BottomActive].height();
    const int w = _pics[CloseActiveUp].width(), h = _pics[CloseActiveUp].height();
    // Flush with the right border: the negative left counts back from its inner edge.
    m.closeButton = ui::Rect{-w, 0, 0, h};
    m.maxButton = m.minButton = ui::Rect{};
    m.minTrackWidth = kMinTrackWidth;
    m.minTrackHeight = m.borderTop + m.borderBottom + m.captionHeight;
    return true;
}

void SkinFrameUser::drawFrame(g2::DC& dc, const ui::Rect& rect, const FrameState& state, int, int) {
    FrameMetrics m;
    getMetrics(m);
    const int W = rect.width(), H = rect.height();
    if (W <= 0 || H <= 0) return;
    if (!_mem || _mem->bitmap()->width() != W || _mem->bitmap()->height() != H) _mem = g2::createMemoryDC(W, H);
    g2::DC& mem = *_mem;
    // The buffer is reused, so without this the gaps between unstretched pictures would show the
    // previous frame.
    mem.fillRect(ui::Rect{0, 0, W, H}, g2::Brush{0});
    const SkinBitmap& right = _pics[RightActive];
    const SkinBitmap& top = _pics[TopActive];
    copy(mem, _pics[LeftActive], 0, 0, m.borderLeft, H);
    // The right side from its slice's bottom rows, the top from its last columns.
    copy(mem, right, W - m.borderRight, 0, m.borderRight, H, 0, std::max(0, right.height() - H));
    // A top 1000 wide over a window 300 wide starts at column 700; a narrower one starts at 0 and
    // leaves the rest cleared.
    copy(mem, top, 0, 0, std::min(W, top.width()), m.borderTop, std::max(0, top.width() - W), 0);
    copy(mem, _pics[BottomActive], 0, H - m.borderBottom, std::min(W, _pics[BottomActive].width()), m.borderBottom);
    // Corners cover the ends of the sides, so they come after them.
    const SkinBitmap& lt = _pics[LeftTopActive];
    const SkinBitmap& lb = _pics[LeftBottomActive];
    const SkinBitmap& rt = _pics[RightTopActive];
    const SkinBitmap& rb = _pics[RightBottomActive];
    copy(mem, lt, 0, 0, lt.width(), lt.height());
    copy(mem, lb, 0, H - lb.height(), lb.width(), lb.height());
    copy(mem, rt, W - rt.width(), 0, rt.width(), rt.height());
    copy(mem, rb, W - rb.width(), H - rb.height(), rb.width(), rb.height());
    copy(mem, _pics[CaptionActive], m.borderLeft, m.borderTop,
         std::min(W - m.borderLeft - m.borderRight, _pics[CaptionActive].width()), m.captionHeight);
    const SkinBitmap& title = _pics[state.active ? TitleActive : TitleInactive];
    copy(mem, title, m.borderLeft, m.borderTop, title.width(), m.captionHeight);
    const SkinBitmap& close = _pics[state.hot == kFrameClose ? CloseActiveDown : CloseActiveUp];
    // With W 400, borders of 4 and a button 20 wide this gives 4 + 392 - 20 = 376.
    const int left = m.closeButton.left > 0 ? m.closeButton.left
                                            : m.borderLeft + (W - m.borderLeft - m.borderRight) + m.closeButton.left;
    copy(mem, close, left, m.borderTop + m.closeButton.top, close.width(), close.height());
    // Only here does the frame move to rect's position; the buffer counts from (0, 0).
    dc.blit(rect.left, rect.top, W, H, *mem.bitmap(), 0, 0, g2::SRCCOPY);
}
