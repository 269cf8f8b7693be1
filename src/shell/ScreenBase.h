#pragma once
// The base of every shell screen. A screen is no window of its own: its controls are children
// of the shell window, which routes their notifications and the application messages to it.
#include <cstdint>
#include <string>

#include "platform/video/gfx2d.h"

class ShellWnd;

class ScreenBase {
public:
    explicit ScreenBase(ShellWnd& shell);
    virtual ~ScreenBase() = default;
    ScreenBase(const ScreenBase&) = delete;
    ScreenBase& operator=(const ScreenBase&) = delete;

    virtual bool activate() { return true; }
    virtual void update() {}
    virtual void draw(plat::gfx2d::DC& dc) { (void)dc; }
    // False stops the shell's own handling (its Back and quit-session buttons).
    virtual bool onButton(int id, int code) { return (void)id, (void)code, true; }
    virtual bool onListSelect(int id, int code) { return (void)id, (void)code, true; }
    virtual bool onSlider(int id, int code, int position) { return (void)id, (void)code, (void)position, true; }
    virtual bool onTab(int id, int tab) { return (void)id, (void)tab, true; }
    // False consumes the message.
    virtual bool onAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        return (void)message, (void)wParam, (void)lParam, true;
    }
    virtual bool onComboSelect(int id, int code, int index) { return (void)id, (void)code, (void)index, true; }
    virtual bool onNotify1337(int id, int low, int high) { return (void)id, (void)low, (void)high, true; }
    // True: the shell comes back to this screen after a flight.
    virtual bool isReturnTarget() { return false; }

    int getScreenId() const { return screenId; }
    ShellWnd& shellWnd() const { return shell; }

protected:
    ShellWnd& shell;
    std::string layoutPath;
    int screenId = 32;
};
