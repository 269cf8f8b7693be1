/*
 * Two window wrappers, one for the frame and one for the scroll bars, that hand drawing to a
 * caller's painter through a hook attached to the window. Copies share one counted hook, and the
 * last user to let go deletes it. While no hook is held, the scroll calls go to the platform's own
 * bars; with one, positions, ranges and visibility are kept in the hook.
 */
#include "ui/FrameHook.h"
#include "ui/ScrollHook.h"

#include <algorithm>

namespace ui = plat::ui;

namespace {
// The shared hook of copies: one user more, one fewer (the last deletes it).
template <class Hook>
Hook* share(Hook* h) {
    if (h) h->addUser();
    return h;
}
template <class Hook>
void drop(Hook*& h) {
    // The pointer is nulled whether or not this was the last user, so a second drop does nothing.
    if (h && h->dropUser()) delete h;
    h = nullptr;
}
void frameChanged(ui::Handle w) {
    ui::setPos(w, nullptr, 0, 0, 0, 0, ui::SWP_FRAMECHANGED | ui::SWP_NOZORDER | ui::SWP_NOMOVE | ui::SWP_NOSIZE);
}
}  // namespace

CFrame::CFrame() : _window(nullptr), _hook(nullptr) {}
CFrame::~CFrame() { drop(_hook); }
CFrame::CFrame(const CFrame& o) : _window(o._window), _hook(share(o._hook)) {}
CFrame& CFrame::operator=(const CFrame& o) {
    if (this == &o) return *this;
    // The new hook is counted before the old one is dropped: when both sides share one hook,
    // dropping first could delete it while it is still needed.
    FrameHook* h = share(o._hook);
    drop(_hook);
    _window = o._window;
    _hook = h;
    return *this;
}

int CFrame::init(ui::Handle window, CFrameUser* painter) {
    _window = window;
    if (!painter) return 1;
    drop(_hook);
    auto* hook = new FrameHook;
    // When attaching fails the hook stays null and init still returns 1, so isCustomized is the
    // way to learn whether the painter is in use.
    if (hook->attach(window)) {
        hook->setPainter(painter);
        _hook = hook;
    } else {
        delete hook;
    }
    frameChanged(window);
    return 1;
}

int CFrame::isCustomized() const { return _hook ? 1 : 0; }

CScroll::CScroll() : _window(nullptr), _hook(nullptr) {}
CScroll::~CScroll() { drop(_hook); }
CScroll::CScroll(const CScroll& o) : _window(o._window), _hook(share(o._hook)) {}
CScroll& CScroll::operator=(const CScroll& o) {
    if (this == &o) return *this;
    ScrollHook* h = share(o._hook);
    drop(_hook);
    _window = o._window;
    _hook = h;
    return *this;
}

int CScroll::init(ui::Handle window, CScrollUser* painter) {
    _window = window;
    if (!painter) return 1;
    drop(_hook);
    auto* hook = new ScrollHook;
    if (hook->attach(window)) {
        hook->setPainter(painter);
        _hook = hook;
    } else {
        delete hook;
    }
    return 1;
}

int CScroll::isCustomized() const { return _hook ? 1 : 0; }

int CScroll::enable(uint32_t bars, uint32_t arrows) {
    if (!_hook) return ui::enableScrollBar(_window, int(bars), arrows) ? 1 : 0;
    return 1;
}

int CScroll::showBar(int bar, int show) {
    if (!_hook) return ui::showScrollBar(_window, bar, show != 0) ? 1 : 0;
    if (bar != ui::SB_HORZ && bar != ui::SB_VERT && bar != ui::SB_BOTH) return 0;
    // Visibility is one number: -1 for no bar, 0 horizontal, 1 vertical, 3 both. Showing the
    // vertical bar while 0 is set gives 3; hiding the horizontal one from 3 leaves 1. Hiding a bar
    // that is not shown changes nothing.
    const int was = _hook->visible();
    int now = was;
    if (show) {
        if (was == 3) now = 3;
        else if ((bar == ui::SB_HORZ && was == 1) || (bar == ui::SB_VERT && was == 0)) now = 3;
        else now = bar;
    } else {
        if (bar == ui::SB_BOTH) now = -1;
        else if (was == 3) now = bar == ui::SB_HORZ ? 1 : 0;
        else if (was == bar) now = -1;
    }
    if (now != was) {
        _hook->setVisible(now);
        frameChanged(_window);
    }
    return 1;
}

int CScroll::setInfo(int bar, const ui::ScrollInfo* info, int redraw) {
    if (!_hook) return info ? ui::setScrollInfo(_window, bar, *info, redraw != 0) : 0;
    ScrollHook::Info& r = _hook->info(bar == ui::SB_HORZ ? 0 : 1);
    if (info) {
        if (info->mask & ui::SIF_RANGE) r.min = info->min, r.max = info->max;
        // The page is unsigned in the request; the cap keeps it from turning negative as an int.
        if (info->mask & ui::SIF_PAGE) r.page = int(std::min<uint32_t>(info->page, 0x7FFFFFFF));
        if (info->mask & ui::SIF_POS) r.pos = info->pos;
        // Worked out in 64 bits because a range over the whole int span would overflow. With range
        // 0 to 99 and page 10 the span is 100 and the last position 90, so a request for 95 is
        // stored as 90.
        const int64_t span = int64_t(r.max) - r.min + 1;
        if (r.page > span) r.page = int(std::max<int64_t>(span, 0));
        const int64_t top = int64_t(r.max) - std::max(r.page - 1, 0);
        // Runs even when only range or page changed, so a shrunken range pulls the old position
        // in. The inner max keeps the upper bound from falling below min when the range is empty.
        r.pos = int(std::clamp<int64_t>(r.pos, r.min, std::max<int64_t>(r.min, top)));
    }
    if (redraw) _hook->redraw(bar == ui::SB_HORZ ? 0 : 1, ScrollHook::NoPart, 1);
    // The position after limiting, which may differ from the one asked for.
    return r.pos;
}

int CScroll::getInfo(int bar, ui::ScrollInfo* info) {
    if (!_hook) return info && ui::getScrollInfo(_window, bar, *info) ? 1 : 0;
    if (!info) return 0;
    const ScrollHook::Info& r = _hook->info(bar == ui::SB_HORZ ? 0 : 1);
    // Only the fields named in the mask are written; the rest of the caller's structure stays as
    // it was.
    if (info->mask & ui::SIF_RANGE) info->min = r.min, info->max = r.max;
    if (info->mask & ui::SIF_PAGE) info->page = uint32_t(std::max(r.page, 0));
    if (info->mask & ui::SIF_POS) info->pos = r.pos;
    if (info->mask & ui::SIF_TRACKPOS) info->trackPos = r.trackPos;
    return 1;
}
