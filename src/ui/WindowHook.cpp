/*
 * Puts hook objects between a window and its procedure. The platform calls hookedProc, which finds
 * the first hook through the window's property and hands it the message; windowProc passes it from
 * hook to hook and finally to the previous procedure. An override that wants the message to go on
 * must call WindowHook::windowProc.
 */
#include "ui/WindowHook.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

g2::DC* WindowHook::wholeDC(ui::Handle w, std::unique_ptr<g2::DC>& kept) {
    g2::BitmapPtr b = g2::wholeWindowBuffer(w);
    if (!b) return nullptr;
    if (!kept) kept = g2::DC::createMemoryDC();
    // The buffer may have been replaced since the last call, so it is selected again only when it
    // differs. Clip and origin are reset below because the context is reused.
    if (kept->bitmap() != b.get()) kept->selectBitmap(std::move(b));
    kept->selectClipRect(nullptr);
    kept->setOrigin(0, 0);
    return kept.get();
}

intptr_t WindowHook::hookedProc(ui::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* hook = static_cast<WindowHook*>(ui::getProp(w, kProperty));
    if (!hook) return ui::defWindowProc(w, message, wParam, lParam);
    return hook->windowProc(message, wParam, lParam);
}

bool WindowHook::attach(ui::Handle window) {
    if (auto* head = static_cast<WindowHook*>(ui::getProp(window, kProperty))) {
        WindowHook* last = head;
        while (last->_next) last = last->_next;
        // A later hook joins at the end, so hooks see messages in the order they were attached. It
        // shares the head's previous procedure and can therefore end the chain itself.
        last->_next = this;
        _window = window;
        _previous = head->_previous;
        return true;
    }
    // Only the first hook of a window gets here, the one that replaces the procedure; a hook still
    // holding a previous procedure is refused.
    if (_previous || !ui::isWindow(window)) return false;
    ui::WindowProc old = ui::setProc(window, &WindowHook::hookedProc);
    // A window without a procedure of its own answers as the platform does.
    _previous = std::make_shared<const ui::WindowProc>(old ? std::move(old) : ui::WindowProc(&ui::defWindowProc));
    ui::setProp(window, kProperty, this);
    _window = window;
    return true;
}

bool WindowHook::detach() {
    if (!_previous || !ui::isWindow(_window)) return false;
    ui::setProc(_window, *_previous);
    ui::removeProp(_window, kProperty);
    _window = nullptr;
    return true;
}

intptr_t WindowHook::windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (_next) return _next->windowProc(message, wParam, lParam);
    if (!_previous) return 0;
    // Held: the procedure may destroy the window and with it this hook.
    const std::shared_ptr<const ui::WindowProc> previous = _previous;
    return (*previous)(_window, message, wParam, lParam);
}

WindowHook::~WindowHook() {
    if (!ui::isWindow(_window)) return;
    auto* head = static_cast<WindowHook*>(ui::getProp(_window, kProperty));
    if (head && head != this) {
        // Another hook heads the chain, so only the link to this one is bypassed: of A, B and C,
        // removing B leaves A followed by C.
        for (WindowHook* h = head; h; h = h->_next)
            if (h->_next == this) {
                h->_next = _next;
                break;
            }
        return;
    }
    if (head == this && _next) {
        // The next hook heads the chain now: the shared procedure stays.
        ui::setProp(_window, kProperty, _next);
        return;
    }
    // No other hook is left, so the window gets its previous procedure back.
    if (_previous) ui::setProc(_window, *_previous);
    ui::removeProp(_window, kProperty);
}
