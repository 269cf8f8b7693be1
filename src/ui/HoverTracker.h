#pragma once
// Tells windows of the main thread when the mouse has left them (1375, and 1376 up their
// parents) and when a tooltip is due (1377 after 600 ms of rest) or over (1378), from a mouse
// hook and two thread timers.
#include <cstdint>

#include "platform/video/ui.h"

class HoverTracker {
public:
    static constexpr uint32_t kTipDelayMs = 600;
    static constexpr uint32_t kLeavePollMs = 50;

    static HoverTracker& instance();
    // Counted: the hook goes on with the first installation and off with the last removal.
    void install();
    void remove();
    int users() const { return _users; }
    plat::ui::Handle lastWindow() const { return _last.window; }

    // The hook's work for one mouse message (public for the benchmark).
    void onMouse(uint32_t msg, const plat::ui::MouseHookInfo& info);

private:
    void leave(plat::ui::Handle w);
    void onLeaveTimer();
    void killTip();

    uintptr_t _hook = 0;
    int _users = 0;
    plat::ui::MouseHookInfo _last;
    bool _haveLast = false;
    uintptr_t _tipTimer = 0;
    uintptr_t _leaveTimer = 0;
};
