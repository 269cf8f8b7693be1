/*
 * Replaces a window's standard frame with one drawn by a painter object, which also supplies the
 * metrics. windowProc is the entry: it shrinks the client area, answers hit tests through buttonAt
 * and borderAt, and follows a caption button from press to release. The press lives in _state,
 * which is changed before each repaint because the painter draws from it. Messages not settled
 * here go on to WindowHook, and without a painter no metrics are found and the frame is neither
 * measured nor drawn.
 */
#include "ui/FrameHook.h"

#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
// Each half is sign-extended, since screen points left of or above the primary monitor are
// negative: 0xFFF6 gives -10.
ui::Point screenPoint(intptr_t lParam) { return ui::Point{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)}; }
// Right and bottom edges lie outside, so adjoining boxes never both claim a point.
bool inside(const ui::Rect& r, ui::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
constexpr uint32_t kCaption = ui::WS_CAPTION;
}  // namespace

// Off the strip the result is false with kFrameNoButton; on bare caption it is true with 0.
// Callers have to tell these two apart.
bool FrameHook::buttonAt(ui::Point p, int& code) {
    code = kFrameNoButton;
    FrameMetrics m;
    if (!_painter || !_painter->getMetrics(m) || !(uint32_t(m.style) & kCaption)) return false;
    const ui::Rect w = ui::getWindowRect(_window);
    const ui::Rect strip{w.left + m.borderLeft, w.top + m.borderTop, w.right - m.borderRight,
                         w.top + m.borderTop + m.captionHeight};
    if (!inside(strip, p)) return false;
    code = 0;
    const int W = w.width();
    const int D = W - m.borderRight;
    const struct {
        uint32_t bit;
        const ui::Rect* box;
        int code;
    } buttons[] = {{ui::WS_SYSMENU, &m.closeButton, kFrameClose},
                   {ui::WS_MAXIMIZEBOX, &m.maxButton, kFrameMaximize},
                   {ui::WS_MINIMIZEBOX, &m.minButton, kFrameMinimize}};
    for (const auto& b : buttons) {
        if (!(uint32_t(m.style) & b.bit) || D <= 0) continue;
        // A negative left counts from the inner edge of the right border. With a width of 200 and
        // a right border of 4, D is 196 and left -20 gives 176, while left 10 stays 10. The second
        // remainder keeps the result from going negative when left is below -D.
        const int left = w.left + ((D + b.box->left) % D + D) % D;
        const ui::Rect box{left, w.top + m.borderTop + b.box->top, left + b.box->right - b.box->left,
                           w.top + m.borderTop + b.box->bottom};
        // The first hit wins, so close goes before maximize and minimize where boxes overlap.
        if (inside(box, p)) {
            code = b.code;
            break;
        }
    }
    return true;
}

bool FrameHook::borderAt(ui::Point p, int& side) {
    FrameMetrics m;
    if (!_painter || !_painter->getMetrics(m)) return false;
    const ui::Rect w = ui::getWindowRect(_window);
    const int L = w.left, T = w.top, R = w.right, B = w.bottom, c = m.cornerSize;
    // A corner is an L made of two boxes: with cornerSize 16 and borders of 4, the top-left one is
    // 4 wide by 16 high plus 16 wide by 4 high. Plain sides have an empty second box, which
    // matches no point.
    const struct {
        int side;
        ui::Rect a, b;
    } boxes[] = {
        {1, {L, T + c, L + m.borderLeft, B - c}, {}},
        {2, {L + c, T, R - c, T + m.borderTop}, {}},
        {3, {R - m.borderRight, T + c, R, B - c}, {}},
        {4, {L + c, B - m.borderBottom, R - c, B}, {}},
        {5, {L, T, L + m.borderLeft, T + c}, {L, T, L + c, T + m.borderTop}},
        {7, {R - m.borderRight, T, R, T + c}, {R - c, T, R, T + m.borderTop}},
        {6, {L, B - c, L + m.borderLeft, B}, {L, B - m.borderBottom, L + c, B}},
        {8, {R - m.borderRight, B - c, R, B}, {R - c, B - m.borderBottom, R, B}},
    };
    for (const auto& b : boxes)
        if (inside(b.a, p) || inside(b.b, p)) {
            side = b.side;
            return true;
        }
    return false;
}

// Caption before border; 0 means neither, and windowProc then leaves the answer to the base class.
intptr_t FrameHook::hitTest(ui::Point p) {
    int code = 0;
    if (buttonAt(p, code)) {
        switch (code) {
            case kFrameClose: return ui::HTSYSMENU;
            case kFrameMaximize: return ui::HTMAXBUTTON;
            case kFrameMinimize: return ui::HTMINBUTTON;
            default: return ui::HTCAPTION;
        }
    }
    int side = 0;
    if (borderAt(p, side)) {
        FrameMetrics m;
        // The result needs no check here: borderAt has just succeeded, which takes a painter that
        // gives metrics.
        _painter->getMetrics(m);
        // A window without a sizing frame reports a plain border, so its edges offer no resizing.
        if (!(uint32_t(m.style) & ui::WS_THICKFRAME)) return ui::HTBORDER;
        // Indexed by borderAt's side number, so the order must match its table; entry 0 is a
        // filler, as sides run from 1 to 8.
        static constexpr intptr_t kSides[] = {0,         ui::HTLEFT,       ui::HTTOP,      ui::HTRIGHT,      ui::HTBOTTOM,
                                              ui::HTTOPLEFT, ui::HTBOTTOMLEFT, ui::HTTOPRIGHT, ui::HTBOTTOMRIGHT};
        return kSides[side];
    }
    return 0;
}

// The button chooses only the clip region; which button looks hot or pressed reaches the painter
// through _state.
void FrameHook::repaint(int button, int flag) {
    (void)flag;
    FrameMetrics m;
    if (!_painter || !_painter->getMetrics(m)) return;
    g2::DC* dc = wholeDC(_window, _dc);
    if (!dc) return;
    const ui::Rect wr = ui::getWindowRect(_window);
    const ui::Rect r{0, 0, wr.width(), wr.height()};
    // The DC outlives this call, so the clip must be put back or it would narrow the next paint.
    dc->saveClip();
    if (button != kFrameNoButton) {
        const ui::Rect strip{m.borderLeft, m.borderTop, r.right - m.borderRight, m.borderTop + m.captionHeight};
        dc->selectClipRect(&strip);
    } else {
        // The frame ring only: a painter filling its whole rectangle leaves the client area be.
        dc->excludeClipRect(ui::Rect{m.borderLeft, m.borderTop + m.captionHeight, r.right - m.borderRight,
                                     r.bottom - m.borderBottom});
    }
    _painter->drawFrame(*dc, r, _state, kFrameNoButton, 1);
    dc->restoreClip();
}

intptr_t FrameHook::windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    FrameMetrics m;
    switch (message) {
        case ui::WM_SETTEXT: return 0;  // the frame's title is a picture
        case ui::WM_GETMINMAXINFO:
            // Only the smallest tracking size is set; the other limits stay as they came.
            if (_painter && _painter->getMetrics(m) && lParam) {
                auto* mm = reinterpret_cast<ui::MinMaxInfo*>(lParam);
                mm->minTrackSize = ui::Point{m.minTrackWidth, m.minTrackHeight};
            }
            return 0;
        case ui::WM_NCCALCSIZE:
            if (_painter && _painter->getMetrics(m) && lParam) {
                auto* r = reinterpret_cast<ui::Rect*>(lParam);
                // With borders of 4 and a caption of 20, a 300 by 200 window is left a client area
                // of 292 by 172. The reduced rectangle then goes on to the base class.
                r->left += m.borderLeft;
                r->top += m.borderTop + m.captionHeight;
                r->right -= m.borderRight;
                r->bottom -= m.borderBottom;
            }
            break;
        case ui::WM_NCHITTEST:
            if (const intptr_t hit = hitTest(screenPoint(lParam))) return hit;
            break;
        case ui::WM_NCPAINT: repaint(kFrameNoButton, 1); break;
        case ui::WM_NCACTIVATE:
            _state.active = wParam != 0;
            repaint(kFrameNoButton, 1);
            break;
        case ui::WM_NCLBUTTONDOWN: {
            int code = 0;
            if (buttonAt(screenPoint(lParam), code) && code >= kFrameClose && code <= kFrameMinimize) {
                // The capture keeps moves and the release coming here even when the mouse leaves
                // the window; the two cases below depend on that.
                ui::setCapture(_window);
                _state.hot = _state.pressed = code;
                repaint(code, 1);
                return 0;
            }
            break;
        }
        case ui::WM_NCLBUTTONDBLCLK:
            if (intptr_t(wParam) == ui::HTCAPTION && _painter && _painter->getMetrics(m)) {
                // A zoomed or minimized window is restored first; otherwise maximizing is
                // preferred, and minimizing is used only when there is no maximize box.
                if (ui::isZoomed(_window) || ui::isIconic(_window)) ui::show(_window, ui::SW_RESTORE);
                else if (uint32_t(m.style) & ui::WS_MAXIMIZEBOX) ui::show(_window, ui::SW_SHOWMAXIMIZED);
                else if (uint32_t(m.style) & ui::WS_MINIMIZEBOX) ui::show(_window, ui::SW_SHOWMINIMIZED);
                return 0;
            }
            break;
        case ui::WM_MOUSEMOVE:
            if (_state.pressed != kFrameNoButton) {
                const ui::Point c{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
                int code = 0;
                // Captured moves carry client coordinates, while buttonAt wants screen ones.
                buttonAt(ui::clientToScreen(_window, c), code);
                // Bare caption counts the same as being off the strip: no button is under the
                // mouse.
                if (code == 0) code = kFrameNoButton;
                // The pressed button lights up only while the mouse is over it, and a repaint
                // happens only when that changes.
                if (code == _state.pressed) {
                    if (_state.hot != code) {
                        _state.hot = code;
                        repaint(code, 1);
                    }
                } else if (_state.hot == _state.pressed) {
                    _state.hot = kFrameNoButton;
                    repaint(code, 0);
                }
                return 0;
            }
            break;
        case ui::WM_LBUTTONUP:
            if (_state.pressed != kFrameNoButton) {
                // Saved before the capture goes, because the release can bring WM_CAPTURECHANGED,
                // whose case clears _state.pressed.
                const int pressed = _state.pressed;
                const ui::Handle w = _window;
                ui::releaseCapture();
                const ui::Point c{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
                int code = 0;
                // The button acts only if the mouse is let go over the one that was pressed;
                // sliding off cancels the click.
                if (ui::isWindow(w) && buttonAt(ui::clientToScreen(w, c), code) && code == pressed) {
                    const ui::Placement pl = ui::getPlacement(w);
                    if (code == kFrameClose) {
                        // Posted, not sent, so that closing starts after this handler has
                        // returned.
                        ui::post(w, ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
                    } else if (code == kFrameMaximize) {
                        ui::show(w, pl.showCmd == ui::SW_SHOWMAXIMIZED ? ui::SW_RESTORE : ui::SW_SHOWMAXIMIZED);
                    } else {
                        ui::post(w, ui::WM_SYSCOMMAND, pl.showCmd == ui::SW_SHOWMINIMIZED ? ui::SC_RESTORE : ui::SC_MINIMIZE,
                                 0);
                    }
                }
                return 0;
            }
            break;
        case ui::WM_CAPTURECHANGED:
            // Losing the capture for whatever reason ends the press, so no button stays drawn as
            // pressed.
            if (_state.pressed != kFrameNoButton) {
                _state.hot = _state.pressed = kFrameNoButton;
                repaint(kFrameNoButton, 1);
                return 0;
            }
            break;
        default: break;
    }
    return WindowHook::windowProc(message, wParam, lParam);
}
