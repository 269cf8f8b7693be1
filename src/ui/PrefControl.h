#pragma once
// A control a preference page binds to one of its dialog items; its handle tells the page's
// senders apart until the pages are windows of their own.
#include <cstdint>

class PrefControl {
public:
    PrefControl();
    virtual ~PrefControl() = default;
    PrefControl(const PrefControl&) = delete;
    PrefControl& operator=(const PrefControl&) = delete;
    uintptr_t handle() const { return _handle; }

private:
    uintptr_t _handle;
};
