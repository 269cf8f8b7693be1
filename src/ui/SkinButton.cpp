/*
 * Runs a picture button of push, check or radio kind: mouse messages are tested against the hot
 * zone, and the changes they cause are painted and reported through notify(). Two values are kept
 * apart: _checked is the settled one, _pushedLook is what is shown, and a press moves the look
 * first. While the window holds the mouse capture a press is under way; otherwise moves only drive
 * the hover state. The style may be owned or borrowed, and dropStyle() must run before another
 * takes its place.
 */
#include "ui/SkinButton.h"

#include "platform/time.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

SkinButton::~SkinButton() {
    // The window goes first, so that messages this causes still find a whole object. dropStyle()
    // then covers a style that was set without a window.
    destroy();
    dropStyle();
}

void SkinButton::dropStyle() {
    if (_ownsStyle) delete _style;
    _style = nullptr;
    _ownsStyle = false;
}

bool SkinButton::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                        const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    auto style = std::make_unique<ButtonStyle>();
    style->load(cache, prefix, iniFile, section);
    dropStyle();
    _style = style.release();
    _ownsStyle = true;
    if (!createButtonWindow(parent, id)) {
        dropStyle();
        return false;
    }
    return true;
}

bool SkinButton::createWithStyle(ui::Handle parent, int id, ButtonStyle* style) {
    if (window() || !style) return false;
    dropStyle();
    // dropStyle() has cleared _ownsStyle, so the style stays the caller's and must outlive its use
    // here.
    _style = style;
    return createButtonWindow(parent, id);
}

bool SkinButton::createButtonWindow(ui::Handle parent, int id) {
    const uint32_t ws = ui::WS_VISIBLE | (_style->popup ? ui::WS_POPUP : ui::WS_CHILD) |
                        (_state == Disabled ? ui::WS_DISABLED : 0);
    if (!createControlWindow(parent, id, ws, _style->rect)) return false;
    if (!_style->tipSection.empty()) _toolTip.loadStyle(_style->iniFile, _style->tipSection);
    const SkinBitmap& region = _style->looks[ButtonStyle::BmpRegion];
    if (makeRegionFromBitmap(region.bitmap(), region.getRect())) ui::setWindowRegion(window(), _region);
    paint();
    return true;
}

void SkinButton::setStyle(ButtonStyle* style, bool owned) {
    // The same pointer must stop here, as dropStyle() could delete the very style about to be
    // stored. The ownership flag then stays as it was.
    if (style == _style) return;
    dropStyle();
    _style = style;
    _ownsStyle = owned;
    if (!_style) return;
    const SkinBitmap& region = _style->looks[ButtonStyle::BmpRegion];
    if (makeRegionFromBitmap(region.bitmap(), region.getRect()) && window()) ui::setWindowRegion(window(), _region);
    paint();
}

// True disables. _state is set before ui::enable(), so the WM_ENABLE that follows comes back here
// and stops at the first test. When the window was disabled from outside, isEnabled() already
// agrees and no second call is made.
bool SkinButton::enable(bool disable) {
    if (disable == (_state == Disabled)) return false;
    _state = disable ? Disabled : Normal;
    if (window() && ui::isEnabled(window()) == disable) ui::enable(window(), !disable);
    paint();
    return true;
}

void SkinButton::paint() {
    if (!window() || !_style) return;
    int look = _state == Hot ? ButtonStyle::BmpHiLiUp : _state == Disabled ? ButtonStyle::BmpDisUp : ButtonStyle::BmpUp;
    // The pushed look must come right after its unpushed one in ButtonStyle's numbering.
    if (_pushedLook) ++look;
    g2::DC* dc = windowDC();
    if (dc) drawSlice(*dc, _style->looks[look], 0, 0, _style->rect.width(), _style->rect.height());
}

bool SkinButton::hitTest(int x, int y) const {
    if (!_style) return false;
    if (x < 0 || y < 0 || x >= _style->rect.width() || y >= _style->rect.height()) return false;
    const SkinBitmap& zone = _style->looks[ButtonStyle::BmpHotZone];
    if (!zone) return true;
    // Black marks the hot area. A point outside the zone's bitmap reads as ~0 and so misses.
    return zone.colourAt(x, y) == 0;
}

void SkinButton::stopHoverTimer() {
    if (!_hoverTimer) return;
    ui::killTimer(window(), _hoverTimer);
    // Killing a timer leaves a tick that is already queued, which could be taken for one of the
    // next hover.
    ui::removeMessages(window(), ui::WM_TIMER);
    _hoverTimer = 0;
}

bool SkinButton::setHot(bool hot) {
    if (!hot) stopHoverTimer();
    if (_style && _style->kind == ButtonStyle::Radio && hot && _checked) return false;
    if (_state == Normal && hot) {
        if (_style) play(_style->wavHiLi);
        _state = Hot;
        if (window()) {
            paint();
            // The timer serves one tick per hover: WM_TIMER stops it and reports kRested if the
            // cursor is still on the button.
            _hoverTimer = ui::setTimer(window(), kHoverTimer, uint32_t(_hoverDelay));
            notify(skin::kButtonNotify, skin::kHighlighted);
        }
        return true;
    }
    if (_state == Hot && !hot) {
        _state = Normal;
        if (window()) {
            paint();
            notify(skin::kButtonNotify, skin::kHighlightEnded);
        }
        return true;
    }
    return false;
}

void SkinButton::drawFrames(bool forward) {
    g2::DC* dc = windowDC();
    if (!dc || !_style) return;
    const int w = _style->rect.width(), h = _style->rect.height();
    const int n = int(_style->pushFrames.size());
    if (n == 0) {
        drawSlice(*dc, _style->looks[forward ? ButtonStyle::BmpDown : ButtonStyle::BmpUp], 0, 0, w, h);
        return;
    }
    for (int k = 0; k < n; ++k) {
        // Release plays the frames backwards: with 4 frames, k 0 shows frame 3.
        const SkinBitmap& f = _style->pushFrames[size_t(forward ? k : n - 1 - k)];
        if (!f) continue;  // a missing frame costs no pause
        plat::time::sleepMs(uint32_t(_frameInterval));
        drawSlice(*dc, f, 0, 0, w, h);
        ui::presentGdi(true);
    }
}

void SkinButton::setPushed(bool pushed, bool sound, bool doNotify) {
    // A disabled button takes the new look with no sound, animation or notification.
    if (_state == Disabled) {
        _pushedLook = pushed;
        paint();
        return;
    }
    if (pushed == _pushedLook || !_style) return;
    // Spreads the animation over the sound: 400 ms with 8 steps gives a pause of 50 ms per frame.
    // This is why play() comes before drawFrames(). With no sound length the previous interval
    // stays.
    const auto interval = [this](int length) {
        if (length > 0 && _style->animPushTotal > 0) _frameInterval = length / _style->animPushTotal;
    };
    if (pushed) {
        if (doNotify) notify(skin::kButtonNotify, skin::kAboutToPush);
        if (sound && feedback()) interval(play(_style->wavDown));
        drawFrames(true);
        _pushedLook = true;
        if (doNotify) notify(skin::kButtonNotify, skin::kPushed);
    } else {
        if (doNotify) notify(skin::kButtonNotify, skin::kAboutToRelease);
        if (sound && feedback() && _style->kind != ButtonStyle::Radio) interval(play(_style->wavUp));
        drawFrames(false);
        _pushedLook = false;
        if (doNotify) notify(skin::kButtonNotify, skin::kReleased);
    }
}

void SkinButton::setCheck(int check, bool doNotify) {
    // Without a window or style, value and look are only stored for a later paint(); nothing is
    // reported and no radio group is cleared.
    if (!window() || !_style) {
        _checked = _pushedLook = check != 0;
        return;
    }
    switch (_style->kind) {
        case ButtonStyle::Check:
            _checked = check > 0;
            // After a click the press has already set this look, so setPushed() returns at once
            // and the push is not reported twice.
            setPushed(_checked, false, doNotify);
            if (doNotify) notify(skin::kButtonNotify, check != 0 ? skin::kChecked : skin::kUnchecked);
            break;
        case ButtonStyle::Radio:
            if (check > 0) {
                _checked = true;
                setPushed(true, false, doNotify);
                const int id = ui::getId(window());
                // The walk starts beside this button, so it does not clear itself. Siblings of
                // other groups get the message too, which is why the receiver compares the group
                // id.
                for (ui::Handle s = ui::getNextSibling(window()); s; s = ui::getNextSibling(s))
                    ui::send(s, skin::kRadioGroupClear, uintptr_t(_style->groupId), id);
                for (ui::Handle s = ui::getPrevSibling(window()); s; s = ui::getPrevSibling(s))
                    ui::send(s, skin::kRadioGroupClear, uintptr_t(_style->groupId), id);
                if (doNotify) notify(skin::kButtonNotify, skin::kChecked);
            } else {
                _checked = false;
                setPushed(false, false, doNotify);
            }
            break;
        case ButtonStyle::Push: break;
    }
}

void SkinButton::onButtonDown(int x, int y) {
    if (!hitTest(x, y)) return;
    ui::setCapture(window());
    switch (_style->kind) {
        case ButtonStyle::Push: setPushed(true, true, true); break;
        // The press shows the opposite of _checked, which itself changes only on release over the
        // button.
        case ButtonStyle::Check: setPushed(!_checked, true, true); break;
        case ButtonStyle::Radio:
            // A radio button is checked on the press, so later moves and the release no longer
            // change its look.
            if (_checked) break;
            setPushed(true, true, true);
            setCheck(1, true);
            break;
    }
}

void SkinButton::onMouseMove(int x, int y) {
    const bool hit = hitTest(x, y);
    if (ui::getCapture() != window()) {
        setHot(hit);
        return;
    }
    switch (_style->kind) {
        case ButtonStyle::Push: setPushed(hit, true, true); break;
        // Off the button the look falls back to the settled value: a checked button shows released
        // on a hit and pushed on a miss.
        case ButtonStyle::Check: setPushed(_checked ? !hit : hit, true, true); break;
        case ButtonStyle::Radio:
            if (!_checked) setPushed(hit, true, true);
            break;
    }
}

void SkinButton::onButtonUp(int x, int y) {
    if (ui::getCapture() != window()) return;
    ui::releaseCapture();
    const bool hit = hitTest(x, y);
    switch (_style->kind) {
        case ButtonStyle::Push: setPushed(false, true, true); break;
        case ButtonStyle::Check:
            if (hit) setCheck(_checked ? 0 : 1, true);
            break;
        case ButtonStyle::Radio: break;
    }
    // Posted rather than sent, so the owner handles the click after this method is done. Handlers
    // of the notifications above may have destroyed the window, hence the tests of _notifyWnd and
    // window().
    if (hit && _notifyWnd) ui::post(_notifyWnd, skin::kButtonNotify, skin::kClicked, intptr_t(window()));
    if (window()) setHot(hit);
}

intptr_t SkinButton::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            stopHoverTimer();
            dropStyle();
            _notifyWnd = nullptr;
            // Disabled is kept, unlike Hot, and gives the next window WS_DISABLED.
            if (_state == Hot) _state = Normal;
            return 0;
        case int(ui::WM_ERASEBKGND): return 0;
        case int(ui::WM_ENABLE): enable(wParam == 0); return 0;
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_TIMER):
            if (uintptr_t(wParam) == kHoverTimer && _hoverTimer) {
                stopHoverTimer();
                const ui::Point c = cursorInClient();
                if (hitTest(c.x, c.y)) notify(skin::kButtonNotify, skin::kRested);
            }
            return 0;
        case int(ui::WM_MOUSEMOVE): if (_style) onMouseMove(x, y); return 0;
        case int(ui::WM_LBUTTONDOWN): if (_style) onButtonDown(x, y); return 0;
        case int(ui::WM_LBUTTONUP): if (_style) onButtonUp(x, y); return 0;
        case int(skin::kMouseLeft): setHot(false); return 0;
        case int(skin::kRadioGroupClear):
            if (_style && _style->kind == ButtonStyle::Radio && _style->groupId == int(wParam) && _checked) {
                _checked = false;
                setPushed(false, false, true);
            }
            return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
