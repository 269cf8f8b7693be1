/*
 * Runs a scroll bar whose position is settled with its notify window. Arrows, shaft clicks and
 * thumb drags become requests sent through ask, and the answer is stored in _pos; only the release
 * of a dragged thumb sets _pos directly. After a request buildThumb sizes and composes the thumb,
 * thumbFromPos or the drag itself places it, and paint draws shaft and thumb. Thumb positions are
 * client pixels along the bar's axis, and _trackLen is the space between the two arrow margins.
 */
#include "ui/SkinScrollBar.h"

#include <algorithm>

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

SkinScrollBar::~SkinScrollBar() { destroy(); }

// The style is borrowed and written to: point, length and unset margins are stored in it. It must
// therefore outlive the window.
bool SkinScrollBar::createWithStyle(ui::Handle parent, int id, ScrollBarStyle* style) {
    if (window() || !style) return false;
    _style = style;
    const bool v = style->vertical();
    const int len = std::max(0, style->length);
    const ui::Rect r{style->point.x, style->point.y, style->point.x + (v ? style->bmpBack.width() : len),
                     style->point.y + (v ? len : style->bmpBack.height())};
    const uint32_t ws = (style->popup ? ui::WS_POPUP : ui::WS_CHILD) | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    if (!createControlWindow(parent, id, ws, r)) {
        _style = nullptr;
        return false;
    }
    // The ids 1 and 2 are how onMessage later tells the arrows apart.
    if (style->leftTopButton && _arrow1.createWithStyle(window(), 1, style->leftTopButton.get())) {
        _arrow1.setNotifyWnd(window());
        const ui::Rect c = ui::getClientRect(_arrow1.window());
        // A margin of -1 asks for the arrow's own size along the axis; the resolved number stays
        // in the style.
        if (style->marginLT == -1) style->marginLT = v ? c.height() : c.width();
    }
    if (style->rightBottomButton && _arrow2.createWithStyle(window(), 2, style->rightBottomButton.get())) {
        _arrow2.setNotifyWnd(window());
        const ui::Rect c = ui::getClientRect(_arrow2.window());
        if (style->marginRB == -1) style->marginRB = v ? c.height() : c.width();
    }
    // Comes last because the track length depends on the margins just resolved.
    place(style->point.x, style->point.y, style->length);
    return true;
}

void SkinScrollBar::place(int x, int y, int len) {
    if (!_style) return;
    _style->point = ui::Point{x, y};
    _style->length = len;
    if (!window()) return;
    const bool v = _style->vertical();
    const ui::Rect c = ui::getClientRect(window());
    const int w = v ? c.width() : len, h = v ? len : c.height();
    if (_arrow1.window()) ui::setPos(_arrow1.window(), nullptr, 0, 0, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    if (_arrow2.window()) {
        const ui::Rect a = ui::getClientRect(_arrow2.window());
        ui::setPos(_arrow2.window(), nullptr, v ? 0 : w - a.width(), v ? h - a.height() : 0, 0, 0,
                   ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    }
    // With Right placement x names the bar's right edge: x 200 and width 16 put the left side at
    // 184. Bottom treats y the same way.
    ui::setPos(window(), nullptr, _style->placement == ScrollBarStyle::Right ? x - w : x,
               _style->placement == ScrollBarStyle::Bottom ? y - h : y, w, h, ui::SWP_NOZORDER);
    // A length of 200 with two margins of 16 leaves a track of 168. A margin still at -1, for want
    // of an arrow, counts as 0.
    _trackLen = (v ? h : w) - std::max(0, _style->marginRB) - std::max(0, _style->marginLT);
    // The order matters: thumbFromPos needs the _thumbLen that buildThumb settles.
    buildThumb();
    thumbFromPos();
    ui::invalidate(window());
}

// An unchanged or reversed range is ignored. Otherwise the page is cut to the new range and the
// current position is proposed again, which also rebuilds the thumb.
void SkinScrollBar::setRange(int min, int max) {
    if ((min == _min && max == _max) || max < min) return;
    _min = min, _max = max;
    _page = std::min(_page, _max - _min);
    setPos(_pos);
}

// The page is limited by the range in force, so the range has to be set first. The thumb keeps its
// old length until something rebuilds it, such as setPos or place.
void SkinScrollBar::setPage(int page) {
    if (page == _page) return;
    _page = std::clamp(page, 0, std::max(0, _max - _min));
}

int SkinScrollBar::ask(uintptr_t wParam) { return int(notify(skin::kScrollNotify, wParam)); }

// Returns the position before the call, not the one adopted. The proposal carries 16 bits: 300
// goes out as 0x012C0000.
int SkinScrollBar::setPos(int p) {
    const int old = _pos;
    _pos = ask(uintptr_t(uint32_t(p) & 0xFFFF) << 16);
    buildThumb();
    // While the mouse is captured the thumb belongs to the drag or to pageBy; moving it here would
    // pull it from under the pointer.
    if (window() && ui::getCapture() != window()) {
        thumbFromPos();
        ui::invalidate(window());
    }
    return old;
}

void SkinScrollBar::buildThumb() {
    if (!_style) return;
    const bool v = _style->vertical();
    // The thumb takes the page's share of the track: track 168, page 10 and range 0 to 40 give 42.
    // An empty range fills the track, which also avoids dividing by zero. The 64-bit product
    // cannot overflow.
    _thumbLen = _max == _min ? _trackLen : int(int64_t(_trackLen) * _page / (_max - _min));
    const SkinBitmap &l = _style->bmpSliderLeft, &ce = _style->bmpSliderCenter, &r = _style->bmpSliderRight;
    int w = l ? l.width() : 0, h = l ? l.height() : 0;
    if (r) (v ? h : w) += v ? r.height() : r.width();
    const ui::Rect c = window() ? ui::getClientRect(window()) : ui::Rect{};
    if (v) w = std::max(w, c.width()), h = std::max(h, _thumbLen);
    else w = std::max(w, _thumbLen), h = std::max(h, c.height());
    // The end slices may have made the thumb longer than its share, so the drawn length is taken
    // over; placing, dragging and hit tests must use the same number.
    _thumbLen = v ? h : w;
    // Without a usable size there is no thumb picture, and paint then shows the shaft alone.
    if (w <= 0 || h <= 0 || w > kMaxRectSide || h > kMaxRectSide) {
        _thumbBitmap.reset(), _thumbMask.reset();
        return;
    }
    if (!_thumbBitmap || _thumbBitmap->width() != w || _thumbBitmap->height() != h)
        _thumbBitmap = std::make_shared<g2::Bitmap>(w, h, 24);
    // One slice with a mask is enough to need a mask for the whole thumb.
    const bool masked = _style->bmpSliderLeftMask || _style->bmpSliderCenterMask || _style->bmpSliderRightMask;
    if (masked && (!_thumbMask || _thumbMask->width() != w || _thumbMask->height() != h))
        _thumbMask = std::make_shared<g2::Bitmap>(w, h, 24);
    if (!masked) _thumbMask.reset();
    auto dc = g2::DC::forBitmap(_thumbBitmap);
    auto mdc = _thumbMask ? g2::DC::forBitmap(_thumbMask) : nullptr;
    // Draws a slice and its mask at the same offset along the axis, so both composed bitmaps stay
    // aligned.
    const auto put = [&](const SkinBitmap& b, const SkinBitmap& m, int at, int len) {
        const int x = v ? 0 : at, y = v ? at : 0;
        const int cw = v ? b.width() : len, ch = v ? len : b.height();
        drawSlice(*dc, b, x, y, cw, ch);
        if (mdc) drawSlice(*mdc, m, x, y, v ? m.width() : len, v ? len : m.height());
    };
    int fill = 0;
    if (l && l.width() > 0 && l.height() > 0) {
        put(l, _style->bmpSliderLeftMask, 0, v ? l.height() : l.width());
        fill = v ? l.height() : l.width();
    }
    int end = _thumbLen;
    if (r) {
        const int rl = v ? r.height() : r.width();
        // The last slice never starts before the first one ends, even in a very short thumb.
        end = std::max(fill, _thumbLen - rl);
        put(r, _style->bmpSliderRightMask, end, rl);
    }
    const int tile = ce ? (v ? ce.height() : ce.width()) : 0;
    // The centre fills what lies between the ends, its last tile shortened. From 5 to 37 with
    // tiles of 10 the pieces start at 5, 15, 25 and 35, the last one 2 long.
    if (tile > 0)
        for (int at = fill; at < end; at += tile) put(ce, _style->bmpSliderCenterMask, at, std::min(tile, end - at));
}

void SkinScrollBar::thumbFromPos() {
    const int lt = std::max(0, _style->marginLT);
    _thumbPos = lt;
    // The span is the number of positions the thumb can travel over. With range 0 to 40, page 10,
    // track 168, thumb 42 and margin 16, position 15 gives 16 + 126 * 15 / 30 = 79.
    const int span = _max - _page - _min;
    if (_max != _min && span != 0) _thumbPos += int(int64_t(_trackLen - _thumbLen) * _pos / span);
    _thumbPos = std::min(_thumbPos, lt + _trackLen - _thumbLen);
}

int SkinScrollBar::posFromThumb() const {
    if (_max == _min) return _min;
    if (_trackLen == _thumbLen) return 0;
    // The inverse of thumbFromPos, rounded because that one truncates. With the same numbers
    // position 1 lies 4 pixels along the track; 30 * 4 / 126 is 0.95, and adding 0.5 brings back
    // 1.
    return int(double(_max - _page - _min) * (_thumbPos - std::max(0, _style->marginLT)) / (_trackLen - _thumbLen) + 0.5);
}

// Sends only the direction; how far a page goes is for the notify window to answer. Unlike setPos
// it moves the thumb while the mouse is captured, as it is during paging.
void SkinScrollBar::pageBy(int code) {
    _pos = ask(uintptr_t(code));
    buildThumb();
    thumbFromPos();
    paint();
}

void SkinScrollBar::paint() {
    if (!window() || !_style) return;
    g2::DC* dc = windowDC();
    if (!dc) return;
    const bool v = _style->vertical();
    const ui::Rect c = ui::getClientRect(window());
    const int total = v ? c.height() : c.width();
    const bool held = ui::getCapture() == window();
    const SkinBitmap& cap = _style->bmpSliderLeft;
    // The shaft changes picture just behind the thumb's first slice, so a highlighted zone ends
    // underneath the thumb.
    const int split = _thumbPos + (cap ? (v ? cap.height() : cap.width()) : 0);
    const auto tileFrom = [&](int from, int to, const SkinBitmap& b) {
        const int tile = b ? (v ? b.height() : b.width()) : 0;
        if (tile <= 0) return from;
        int at = from;
        for (; at < to; at += tile) drawSlice(*dc, b, v ? 0 : at, v ? at : 0, v ? c.width() : tile, v ? tile : c.height());
        // Returns where the next tile belongs, so the second half continues the pattern. With
        // tiles of 10 and a split at 84 it starts at 90.
        return at;
    };
    const int next = tileFrom(0, split, held && _drag == -1 ? _style->bmpHiliBack : _style->bmpBack);
    tileFrom(next, total, held && _drag == -2 ? _style->bmpHiliBack : _style->bmpBack);
    if (_thumbBitmap) {
        const int x = v ? 0 : _thumbPos, y = v ? _thumbPos : 0;
        if (_thumbMask) {
            // The AND keeps the shaft where the mask is white and blackens it where the mask is
            // black; the OR then adds the thumb. The thumb picture must be black outside its shape
            // for this to work.
            dc->blit(x, y, _thumbMask->width(), _thumbMask->height(), *_thumbMask, 0, 0, g2::SRCAND);
            dc->blit(x, y, _thumbBitmap->width(), _thumbBitmap->height(), *_thumbBitmap, 0, 0, g2::SRCPAINT);
        } else {
            dc->blit(x, y, _thumbBitmap->width(), _thumbBitmap->height(), *_thumbBitmap, 0, 0, g2::SRCCOPY);
        }
    }
}

intptr_t SkinScrollBar::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    // Past this point only WM_DESTROY can meet a null style, so the other cases use it unchecked.
    if (!_style && message != int(ui::WM_DESTROY)) return DefWindowProc(message, wParam, lParam);
    switch (message) {
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            if (ui::getCapture() == window()) ui::releaseCapture();
            _thumbBitmap.reset(), _thumbMask.reset();
            _style = nullptr;  // bars share their style, never own it
            _notifyWnd = nullptr;
            return 0;
        case int(ui::WM_ERASEBKGND): return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_LBUTTONDOWN): {
            const int a = axis(x, y), lt = std::max(0, _style->marginLT);
            if (a < lt || a > lt + _trackLen) return 0;
            const bool v = _style->vertical();
            const int thumbEnd = _thumbPos + (_thumbBitmap ? (v ? _thumbBitmap->height() : _thumbBitmap->width()) : 0);
            const bool onThumb = _thumbPos <= a && a <= thumbEnd;
            if (onThumb && _thumbMask) {
                const int mx = v ? x : a - _thumbPos, my = v ? a - _thumbPos : y;
                // A pixel that is not black in the mask lies outside the thumb's shape; the click
                // is dropped and does not page either.
                if (mx >= 0 && my >= 0 && mx < _thumbMask->width() && my < _thumbMask->height() &&
                    _thumbMask->colourAt(mx, my) != 0)
                    return 0;
            }
            ui::setCapture(window());
            if (onThumb) {
                // From 0 upwards _drag is the grab point inside the thumb: pressing at 90 on a
                // thumb at 79 stores 11. The values -1 and -2 mean paging back and forward.
                _drag = a - _thumbPos;
                return 0;
            }
            _drag = a < _thumbPos ? -1 : -2;
            pageBy(_drag == -1 ? skin::kPageBack : skin::kPageForward);
            ui::setTimer(window(), _drag == -1 ? kPageBackTimer : kPageForwardTimer, kFirstRepeatMs);
            return 0;
        }
        case int(ui::WM_MOUSEMOVE): {
            if (ui::getCapture() != window() || _drag < 0) return 0;
            const int lt = std::max(0, _style->marginLT);
            _thumbPos = std::min(std::max(axis(x, y) - _drag, lt), lt + _trackLen - _thumbLen);
            const int p = posFromThumb();
            // Asks only when the pixel move reaches another position. The thumb itself keeps
            // following the pointer.
            if (p != _pos) {
                _pos = ask(uintptr_t(uint32_t(p) & 0xFFFF) << 16);
                buildThumb();
            }
            paint();
            return 0;
        }
        case int(ui::WM_LBUTTONUP):
            if (ui::getCapture() != window()) return 0;
            if (_drag < 0) {
                ui::killTimer(window(), _drag == -1 ? kPageBackTimer : kPageForwardTimer);
                // Ticks already queued would page once more after the release.
                ui::removeMessages(window(), ui::WM_TIMER);
            } else {
                // The thumb snaps from the pointer to the exact pixel of the nearest position.
                _pos = posFromThumb();
                thumbFromPos();
            }
            _drag = 0;
            // Released before painting, since paint highlights a zone only while the capture is
            // held.
            ui::releaseCapture();
            paint();
            return 0;
        case int(skin::kButtonNotify): {
            const int arrow = ui::getId(ui::Handle(lParam));
            if (arrow != 1 && arrow != 2) return 0;
            if (wParam == skin::kPushed) {
                setPos(arrow == 1 ? _pos - 1 : _pos + 1);
                ui::setTimer(window(), arrow == 1 ? kArrow1Timer : kArrow2Timer, kFirstRepeatMs);
            } else if (wParam == skin::kReleased) {
                ui::killTimer(window(), arrow == 1 ? kArrow1Timer : kArrow2Timer);
                ui::removeMessages(window(), ui::WM_TIMER);
            }
            return 0;
        }
        case int(ui::WM_TIMER): {
            const uintptr_t id = uintptr_t(wParam);
            // Stopped first and set again after the work, which also turns the first 200 ms wait
            // into the 50 ms rhythm.
            ui::killTimer(window(), id);
            if (id == kArrow1Timer || id == kArrow2Timer) {
                setPos(id == kArrow1Timer ? _pos - 1 : _pos + 1);
                ui::setTimer(window(), id, kRepeatMs);
            } else if (id == kPageBackTimer || id == kPageForwardTimer) {
                const ui::Point c = cursorInClient();
                const ui::Rect cr = ui::getClientRect(window());
                const int a = axis(c.x, c.y);
                // Paging pauses once the thumb reaches the pointer or the pointer leaves the bar.
                // The timer runs on, so paging resumes when the pointer is back beyond the thumb.
                const bool inside = c.x >= 0 && c.y >= 0 && c.x < cr.width() && c.y < cr.height();
                if (inside && id == kPageBackTimer && a < _thumbPos) pageBy(skin::kPageBack);
                if (inside && id == kPageForwardTimer && a > _thumbPos + _thumbLen) pageBy(skin::kPageForward);
                ui::setTimer(window(), id, kRepeatMs);
            }
            // Ticks that piled up during a slow answer are dropped, or the bar would run on.
            ui::removeMessages(window(), ui::WM_TIMER);
            return 0;
        }
        default: return DefWindowProc(message, wParam, lParam);
    }
}
