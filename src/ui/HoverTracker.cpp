/*
 * Follows the mouse through a hook and sends windows their leave and tooltip messages. onMouse
 * handles each hook message: it hides the old tip, restarts the rest timer and, on a change of
 * window, starts a poll that onLeaveTimer serves. Both timers and the hook share _last, the latest
 * known mouse position and window.
 */
#include "ui/HoverTracker.h"

#include "ui/SkinNotify.h"

namespace ui = plat::ui;

HoverTracker& HoverTracker::instance() {
    static HoverTracker t;
    return t;
}

void HoverTracker::install() {
    if (_hook) {
        ++_users;
        return;
    }
    _hook = ui::addMouseHook([this](uint32_t msg, const ui::MouseHookInfo& info) { onMouse(msg, info); });
    // A failed hook leaves the count at 0, and the next install tries again.
    if (_hook) _users = 1;
}

void HoverTracker::remove() {
    if (_users > 1) {
        --_users;
        return;
    }
    if (_hook) ui::removeMouseHook(_hook);
    _hook = 0;
    _users = 0;
    killTip();
    if (_leaveTimer) ui::killTimer(nullptr, _leaveTimer);
    _leaveTimer = 0;
    _haveLast = false;
    _last = {};
}

void HoverTracker::killTip() {
    if (_tipTimer) ui::killTimer(nullptr, _tipTimer);
    _tipTimer = 0;
}

void HoverTracker::leave(ui::Handle w) {
    if (!ui::isWindow(w)) return;
    ui::send(w, skin::kMouseLeft, 0, 0);
    ui::Handle child = w;
    // Each ancestor gets its own direct child on the path: for a button in a panel in a frame, the
    // panel is told of the button and the frame of the panel.
    for (ui::Handle p = ui::getParent(w); p; child = p, p = ui::getParent(p))
        ui::send(p, skin::kMouseLeftDescendant, uintptr_t(child), 0);
}

void HoverTracker::onMouse(uint32_t msg, const ui::MouseHookInfo& info) {
    // A repeated move at the same spot must not restart the tip timer, or the tip might never come
    // due.
    if (msg == ui::WM_MOUSEMOVE && _haveLast && info == _last) return;
    if (_last.window) ui::send(_last.window, skin::kHideToolTip, 0, 0);
    killTip();
    if (msg == ui::WM_MOUSEMOVE) {
        _tipTimer = ui::setThreadTimer(kTipDelayMs, [this](uintptr_t) {
            // Stopping the timer first makes the tip a single event.
            killTip();
            if (_last.window) ui::send(_last.window, skin::kShowToolTip, 0, 0);
        });
    }
    if (info.window != _last.window) {
        // A running timer means the old window has not yet been told; if the poll already did so,
        // no second notice is sent.
        if (_leaveTimer) {
            ui::killTimer(nullptr, _leaveTimer);
            _leaveTimer = 0;
            leave(_last.window);
        }
        _leaveTimer = ui::setThreadTimer(kLeavePollMs, [this](uintptr_t) { onLeaveTimer(); });
    }
    // Stored last, since the steps above need the previous window.
    _last = info;
    _haveLast = true;
}

void HoverTracker::onLeaveTimer() {
    // The poll notices a departure that brings no mouse message here.
    ui::Point p;
    ui::Handle under = ui::getCursorPos(p) ? ui::windowFromPoint(p) : nullptr;
    if (under == _last.window) return;
    ui::Handle last = _last.window;
    if (last) ui::send(last, skin::kHideToolTip, 0, 0);
    killTip();
    leave(last);
    _last.window = under;
    if (_leaveTimer) ui::killTimer(nullptr, _leaveTimer);
    _leaveTimer = 0;
}
