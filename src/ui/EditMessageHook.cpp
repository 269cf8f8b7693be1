/*
 * Runs one counted message hook that links an edit control with the window hosting it, each found
 * from the other by a window property. addUser and dropUser work on one shared state and must be
 * called in pairs. proc first looks for a host: if there is one, the message was meant for the
 * edit control and the host is told of it. Otherwise a left press on a window that has an edit
 * control is passed down to that control.
 */
#include "ui/EditMessageHook.h"

namespace ui = plat::ui;

namespace {
struct HookState {
    uintptr_t id = 0;
    int users = 0;
};
HookState& hook() {
    static HookState h;
    return h;
}
}  // namespace

void EditMessageHook::addUser() {
    HookState& h = hook();
    // If installing gives 0 the user is still counted, and the next addUser tries again.
    if (!h.id) h.id = ui::addGetMessageHook(&EditMessageHook::proc);
    ++h.users;
}

void EditMessageHook::dropUser() {
    HookState& h = hook();
    // A surplus call stops at zero, so the count cannot go negative and upset later pairs.
    if (h.users > 0) --h.users;
    if (h.users == 0 && h.id) {
        ui::removeGetMessageHook(h.id);
        h.id = 0;
    }
}

bool EditMessageHook::installed() { return hook().id != 0; }
int EditMessageHook::users() { return hook().users; }

void EditMessageHook::proc(ui::Message& m) {
    if (!ui::isWindow(m.window)) return;
    if (auto control = static_cast<ui::Handle>(ui::getProp(m.window, kParentProperty))) {
        if (!ui::isWindow(control)) return;
        switch (m.msg) {
            case ui::WM_KEYDOWN:
            case ui::WM_KEYUP:
                ui::send(control, skin::kEditChanged, 0, 0);
                // The general change notice goes out first, then the one for Enter (13) or Escape
                // (27), on key down only.
                if (m.msg == ui::WM_KEYDOWN && m.wParam == 13) ui::send(control, skin::kEditReturn, 0, 0);
                if (m.msg == ui::WM_KEYDOWN && m.wParam == 27) ui::send(control, skin::kEditEscape, 0, 0);
                break;
            case ui::WM_MOUSEMOVE:
            case ui::WM_LBUTTONDOWN:
            case ui::WM_LBUTTONUP:
            case ui::WM_RBUTTONDOWN:
            case ui::WM_RBUTTONUP: {
                // Without the capture the point is left as it came.
                if (ui::getCapture() != m.window) break;
                // The control places its edit above itself; seen from the edit the point lies
                // that much lower.
                const intptr_t origin = ui::send(control, skin::kEditOrigin, 0, 0);
                // The int16_t casts keep the sign: a half of 0xFFFF is -1, not 65535.
                const int top = int16_t((origin >> 16) & 0xFFFF);
                const int x = int16_t(m.lParam & 0xFFFF), y = int16_t((m.lParam >> 16) & 0xFFFF);
                // With a client height of 20 and top 4, y 30 becomes 6 and y 10 becomes -14.
                const int ny = y - (ui::getClientRect(m.window).height() + top);
                // The message is changed in place, so the caller goes on with the corrected point.
                m.lParam = intptr_t((uint32_t(uint16_t(ny)) << 16) | uint16_t(x));
                ui::send(control, skin::kEditChanged, 0, 0);
                break;
            }
            default: break;
        }
        return;
    }
    if (m.msg != ui::WM_LBUTTONDOWN) return;
    if (auto edit = static_cast<ui::Handle>(ui::getProp(m.window, kChildProperty))) {
        if (!ui::isWindow(edit)) return;
        const intptr_t origin = ui::send(m.window, skin::kEditOrigin, 0, 0);
        const int left = int16_t(origin & 0xFFFF), top = int16_t((origin >> 16) & 0xFFFF);
        // From host to edit coordinates: with left 4, x 50 becomes 46.
        const int x = int16_t(m.lParam & 0xFFFF) - left, y = int16_t((m.lParam >> 16) & 0xFFFF) - top;
        ui::send(edit, ui::WM_LBUTTONDOWN, m.wParam, intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)));
    }
}
