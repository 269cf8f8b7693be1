#pragma once
// A hook on a window's procedure. Hooks of one window form a chain kept in its "Hook object"
// property: the first replaces the procedure, every message goes down the chain until a hook
// handles it or the window's previous procedure gets it.
#include <cstdint>
#include <memory>

#include "platform/video/ui.h"
#include "ui/SkinExports.h"

class VEXA_SKIN_EXPORT WindowHook {
public:
    static constexpr const char* kProperty = "Hook object";
    WindowHook() = default;
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;
    // Unhooks: unlinked from the chain, or the previous procedure put back when it heads it.
    virtual ~WindowHook();
    virtual bool attach(plat::ui::Handle window);
    virtual bool detach();
    virtual intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

    plat::ui::Handle window() const { return _window; }
    WindowHook* next() const { return _next; }
    // Copies of a handle share the hook; the last one deletes it.
    void addUser() { ++_users; }
    bool dropUser() { return --_users <= 0; }

protected:
    // A context over the window's whole picture, kept in `kept` (null without a window).
    static plat::gfx2d::DC* wholeDC(plat::ui::Handle w, std::unique_ptr<plat::gfx2d::DC>& kept);
    // The shared procedure of every hooked window.
    static intptr_t hookedProc(plat::ui::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam);

    plat::ui::Handle _window = nullptr;
    // Shared, so a call keeps it alive without copying the procedure.
    std::shared_ptr<const plat::ui::WindowProc> _previous;
    WindowHook* _next = nullptr;
    int _users = 1;
};
