/*
 * Turns mouse and non-client messages into working scroll bars beside a window's client area. A
 * press records its bar in _captured and its action in _code; mouse moves, repeat ticks and loss
 * of capture then act on those two. redraw() computes the thumb from the window's Info and stores
 * it in the bar's track, which hit tests and drags read, so a bar must be laid out before it can
 * be pressed. Bar 0 is horizontal, 1 vertical and 3 both or, for metrics and painting, the corner
 * grip.
 */
#include "ui/ScrollHook.h"

#include <algorithm>

#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
int room(int length, int a1, int a2) { return std::max(0, length - a1 - a2); }
// The int16_t casts keep the sign, which points left of or above the origin need: a low word of
// 0xFFF6 is x -10.
ui::Point pointOf(intptr_t l) { return ui::Point{int16_t(l & 0xFFFF), int16_t((l >> 16) & 0xFFFF)}; }
bool inside(const ui::Rect& r, ui::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

struct RepeatSlot {
    ScrollHook* hook = nullptr;
    uintptr_t id = 0;
};
RepeatSlot& slot() {
    static RepeatSlot s;
    return s;
}
}  // namespace

ScrollTrack ScrollHook::layout(const Info& info, int length, int a1, int a2) {
    ScrollTrack t;
    t.length = length;
    const int shaft = room(length, a1, a2);
    const int64_t span = int64_t(info.max) - info.min + 1;
    const int64_t travel = span - info.page;
    // Zero (or less) has no layout to divide by: the page covers everything.
    if (span <= 0 || travel <= 0) {
        t.thumbSize = shaft;
        t.thumbPos = 0;
        return t;
    }
    // With length 232, arrows of 16, range 0 to 99, page 20 and pos 40: shaft 200, span 100,
    // travel 80, so the thumb is 200 * 20 / 100 = 40 long and starts at 160 * 40 / 80 = 80. The
    // last position, 80, puts it at 160, flush with the shaft's end.
    t.thumbSize = int(int64_t(shaft) * info.page / span);
    t.thumbPos = int(int64_t(shaft - t.thumbSize) * (int64_t(info.pos) - info.min) / travel);
    return t;
}

ScrollHook::Part ScrollHook::partAlong(const ScrollTrack& t, int along, int a1, int a2) {
    if (along >= 0 && along < a1) return FirstArrow;
    if (along >= t.length - a2 && along < t.length) return SecondArrow;
    // thumbPos counts from the end of the first arrow, along from the start of the bar: with
    // arrows of 16, a thumb at 80 and 40 long covers 96 to 135.
    const int start = a1 + t.thumbPos, end = start + t.thumbSize;
    if (along >= start && along < end) return Thumb;
    if (along >= a1 && along < start) return ShaftBefore;
    if (along >= end && along < t.length - a2) return ShaftAfter;
    return NoPart;
}

int ScrollHook::dragPosition(const Info& info, ScrollTrack& t, int a1, int a2, int along, int dragOffset,
                             bool inside, int startPosition) {
    const int available = std::max(0, t.length - t.thumbSize - a1 - a2);
    t.thumbPos = std::clamp(along - dragOffset, 0, available);
    if (!inside) return startPosition;
    if (available == 0) return info.min;
    // The inverse of layout(): for range 0 to 99, page 20 and 160 pixels to move in, thumbPos 100
    // gives 80 * 100 / 160 = 50. The test for zero must come before this division.
    return int(info.min + (int64_t(info.max) - info.page - info.min + 1) * t.thumbPos / available);
}

ScrollHook::~ScrollHook() {
    // A repeat that serves another hook goes on; one that serves this hook must end, or its next
    // tick would call a destroyed object.
    if (slot().hook == this) RepeatTimer::stop();
}

bool ScrollHook::barBox(int bar, ui::Rect& box, ScrollMetrics& m) {
    if (!_painter || !_painter->getMetrics(bar, m)) return false;
    const ui::Rect c = ui::getClientRect(_window);
    box = bar == 0 ? ui::Rect{0, c.bottom, c.right, c.bottom + m.thickness}
                   : ui::Rect{c.right, 0, c.right + m.thickness, c.bottom};
    return true;
}

bool ScrollHook::barAt(ui::Point screen, int& bar) {
    bar = -1;
    const ui::Point o = ui::clientToScreen(_window, ui::Point{0, 0});
    const ui::Point p{screen.x - o.x, screen.y - o.y};
    for (int b = 0; b < 2; ++b) {
        ui::Rect box;
        ScrollMetrics m;
        if (shows(b) && barBox(b, box, m) && inside(box, p)) {
            bar = b;
            return true;
        }
    }
    return false;
}

bool ScrollHook::gripAt(ui::Point screen) {
    if (_visible != 3 || !_painter) return false;
    ScrollMetrics h, v;
    if (!_painter->getMetrics(0, h) || !_painter->getMetrics(1, v)) return false;
    const ui::Rect c = ui::getClientRect(_window);
    const ui::Point o = ui::clientToScreen(_window, ui::Point{0, 0});
    return inside(ui::Rect{c.right, c.bottom, c.right + v.thickness, c.bottom + h.thickness},
                  ui::Point{screen.x - o.x, screen.y - o.y});
}

bool ScrollHook::partAt(ui::Point screen, int& part, int& bar) {
    part = NoPart;
    if (!barAt(screen, bar)) return false;
    ScrollMetrics m;
    if (!_painter->getMetrics(bar, m)) return false;
    const ui::Point o = ui::clientToScreen(_window, ui::Point{0, 0});
    const int along = bar == 0 ? screen.x - o.x : screen.y - o.y;
    // The track is as the last redraw() left it, so a point past its stored length matches no
    // part, and bar goes back to -1 although barAt() found one.
    part = partAlong(trackOf(bar), along, m.firstArrow, m.secondArrow);
    if (part == NoPart) {
        bar = -1;
        return false;
    }
    return true;
}

void ScrollHook::paintBar(int bar, int part, int flag) {
    ui::Rect box;
    ScrollMetrics m;
    if (!barBox(bar, box, m)) return;
    g2::DC* dc = wholeDC(_window, _dc);
    if (!dc) return;
    // Client coordinates to the whole window's.
    const ui::Rect in = ui::clientInsets(_window);
    const ui::Rect r{box.left + in.left, box.top + in.top, box.right + in.left, box.bottom + in.top};
    _painter->drawBar(bar, *dc, r, trackOf(bar), part, flag);
}

void ScrollHook::redraw(int bar, int part, int flag) {
    for (int b = 0; b < 2; ++b) {
        if ((bar != b && bar != 3) || !shows(b)) continue;
        ScrollMetrics m;
        if (!_painter || !_painter->getMetrics(b, m)) continue;
        const ui::Rect c = ui::getClientRect(_window);
        ScrollTrack& t = trackOf(b);
        const ScrollTrack laid = layout(info(b), b == 0 ? c.right : c.bottom, m.firstArrow, m.secondArrow);
        // Only the geometry is copied; assigning the whole track would wipe partState, the pressed
        // part.
        t.length = laid.length, t.thumbPos = laid.thumbPos, t.thumbSize = laid.thumbSize;
        paintBar(b, part, flag);
    }
}

void ScrollHook::paintGrip() {
    ScrollMetrics g, h, v;
    if (!_painter || !_painter->getMetrics(3, g) || !_painter->getMetrics(0, h) || !_painter->getMetrics(1, v)) return;
    g2::DC* dc = wholeDC(_window, _dc);
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(_window);
    const ui::Rect in = ui::clientInsets(_window);
    const ui::Rect box{c.right + in.left, c.bottom + in.top, c.right + in.left + g.gripWidth, c.bottom + in.top + g.gripHeight};
    _painter->drawBar(3, *dc, box, ScrollTrack{}, NoPart, 1);
}

// As in the standard messages, only the low 16 bits of the position fit: 70000 arrives as 4464.
// During a drag Info::trackPos holds the full value.
void ScrollHook::notify(int bar, int code, int position) {
    ui::send(_window, bar == 0 ? ui::WM_HSCROLL : ui::WM_VSCROLL,
             uintptr_t((uint32_t(uint16_t(position)) << 16) | uint16_t(code)), 0);
}

void ScrollHook::onTimer() {
    RepeatTimer::stop();
    if (_captured < 0) return;
    // Arrow steps are paused by WM_MOUSEMOVE instead. With the cursor off the bar partAt() fails
    // and paging goes on.
    if (_code == ui::SB_PAGEUP || _code == ui::SB_PAGEDOWN) {
        ui::Point at;
        int part = NoPart, bar = -1;
        // The page repeat ends when the thumb reaches the cursor.
        if (ui::getCursorPos(at) && partAt(at, part, bar) && bar == _captured && part == Thumb) return;
    }
    // Restarted before the window is told, because its handler may end the capture or destroy this
    // hook. Both stop the timer, and a start after them would bring it back.
    RepeatTimer::start(this, 0);
    redraw(_captured, NoPart, 1);
    notify(_captured, _code, _startPosition);
}

intptr_t ScrollHook::windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case ui::WM_NCCALCSIZE:
            // The window rectangle comes first at lParam in either form of this message, so one
            // cast serves both. It shrinks before the base class sees it, leaving room for the
            // bars.
            if (lParam && _painter) {
                auto* r = reinterpret_cast<ui::Rect*>(lParam);
                ScrollMetrics m;
                if (shows(0) && _painter->getMetrics(0, m)) r->bottom -= m.thickness;
                if (shows(1) && _painter->getMetrics(1, m)) r->right -= m.thickness;
            }
            break;
        case ui::WM_NCHITTEST: {
            int bar = -1;
            const ui::Point p = pointOf(lParam);
            if (barAt(p, bar)) return bar == 0 ? ui::HTHSCROLL : ui::HTVSCROLL;
            ScrollMetrics g;
            if (gripAt(p) && _painter->getMetrics(3, g) && g.gripSizes) return ui::HTBOTTOMRIGHT;
            break;
        }
        case ui::WM_NCPAINT:
            if (shows(0)) redraw(0, NoPart, 1);
            if (shows(1)) redraw(1, NoPart, 1);
            if (_visible == 3) paintGrip();
            break;
        case ui::WM_NCLBUTTONDOWN:
        case ui::WM_NCLBUTTONDBLCLK: {
            if (intptr_t(wParam) != ui::HTHSCROLL && intptr_t(wParam) != ui::HTVSCROLL) break;
            int part = NoPart, bar = -1;
            if (!partAt(pointOf(lParam), part, bar)) return 0;  // a click outside every part is swallowed
            ui::setCapture(_window);
            _captured = bar;
            Info& in = info(bar);
            // Parts 0 to 3 have the same numbers as SB_LINEUP, SB_LINEDOWN, SB_PAGEUP and
            // SB_PAGEDOWN, so the part serves as the scroll code. Renumbering Part would break
            // this and the comparison of part with _code during moves.
            if (part <= ShaftAfter) {
                _code = part;
                _startPosition = 0;
                RepeatTimer::start(this, kFirstRepeatMs);
            } else {
                _code = ui::SB_THUMBTRACK;
                in.trackPos = in.pos;
                _startPosition = in.pos;
                const ui::Point o = ui::clientToScreen(_window, ui::Point{0, 0});
                const ui::Point p = pointOf(lParam);
                // The offset includes the first arrow, as thumbPos does not: a press at 100 on a
                // thumb at 80 stores 20, and moving to 120 then gives thumbPos 100.
                _dragOffset = (bar == 0 ? p.x - o.x : p.y - o.y) - trackOf(bar).thumbPos;
            }
            trackOf(bar).partState = part;
            redraw(bar, part, 1);
            notify(bar, _code, _startPosition);
            return 0;
        }
        case ui::WM_MOUSEMOVE: {
            if (_captured < 0) break;
            ScrollMetrics m;
            if (!_painter || !_painter->getMetrics(_captured, m)) break;
            const int bar = _captured;
            const ui::Point c = pointOf(lParam);
            ScrollTrack& t = trackOf(bar);
            if (_code == ui::SB_LINEUP || _code == ui::SB_LINEDOWN) {
                int part = NoPart, under = -1;
                const bool on = partAt(ui::clientToScreen(_window, c), part, under) && under == bar && part == _code;
                if (on) {
                    // A running timer doubles as the sign that the arrow is shown pressed, so
                    // moves within the arrow do nothing. Coming back onto it repeats at once,
                    // without the first delay.
                    if (!RepeatTimer::isRunning()) {
                        t.partState = _code;
                        redraw(bar, _code, 1);
                        RepeatTimer::start(this, 0);
                    }
                } else if (RepeatTimer::isRunning()) {
                    RepeatTimer::stop();
                    t.partState = NoPart;
                    redraw(bar, part, 0);
                }
            } else if (_code == ui::SB_THUMBTRACK) {
                ui::Rect box;
                barBox(bar, box, m);
                const ui::Rect slack{box.left - kDragSlack, box.top - kDragSlack, box.right + kDragSlack,
                                     box.bottom + kDragSlack};
                const bool in = inside(slack, c);
                Info& inf = info(bar);
                const int t2 = dragPosition(inf, t, m.firstArrow, m.secondArrow, bar == 0 ? c.x : c.y, _dragOffset, in,
                                            _startPosition);
                const int state = in ? Thumb : NoPart;
                if (t2 != inf.trackPos || t.partState != state) {
                    t.partState = state;
                    // redraw() would lay the thumb out again from Info::pos and undo the drag, so
                    // only the painting half is called.
                    paintBar(bar, NoPart, 1);
                }
                if (t2 != inf.trackPos) {
                    inf.trackPos = t2;
                    notify(bar, ui::SB_THUMBTRACK, t2);
                }
            }
            return 0;
        }
        case ui::WM_LBUTTONUP: {
            if (_captured < 0) break;
            const int bar = _captured;
            // Local copies, because releaseCapture() brings WM_CAPTURECHANGED, which resets
            // _captured, and a handler may destroy the window and this hook. Nothing of the object
            // is used after that call.
            const ui::Handle w = _window;
            ui::releaseCapture();
            if (ui::isWindow(w)) ui::send(w, bar == 0 ? ui::WM_HSCROLL : ui::WM_VSCROLL, uintptr_t(ui::SB_ENDSCROLL), 0);
            return 0;
        }
        case ui::WM_CAPTURECHANGED:
            if (_captured < 0) break;
            if (RepeatTimer::isRunning()) RepeatTimer::stop();
            trackOf(_captured).partState = NoPart;
            // This puts a dragged thumb back where Info::pos has it. It needs _captured, which is
            // therefore cleared last.
            redraw(_captured, NoPart, 1);
            _captured = -1;
            return 0;
        default: break;
    }
    return WindowHook::windowProc(message, wParam, lParam);
}

void RepeatTimer::start(ScrollHook* hook, uint32_t delayMs) {
    RepeatSlot& s = slot();
    if (s.id) ui::killTimer(nullptr, s.id);
    s.hook = hook;
    // The tick looks the hook up when it fires, so one arriving after stop() finds null and does
    // nothing.
    s.id = ui::setThreadTimer(delayMs, [](uintptr_t) {
        if (ScrollHook* h = slot().hook) h->onTimer();
    });
}

void RepeatTimer::stop() {
    RepeatSlot& s = slot();
    s.hook = nullptr;
    if (s.id) ui::killTimer(nullptr, s.id);
    s.id = 0;
}

bool RepeatTimer::isRunning() { return slot().hook != nullptr; }
ScrollHook* RepeatTimer::served() { return slot().hook; }
