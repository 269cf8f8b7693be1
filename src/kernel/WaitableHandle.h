#pragma once
// Base of the kernel's synchronisation objects. A wait answers true when the object was
// obtained; a time-out and a failed wait both answer false (a failure is also logged).
#include <cstdint>

#include "platform/thread.h"

class WaitableHandle {
public:
    virtual ~WaitableHandle() = default;
    virtual bool waitFor(uint32_t timeoutMs);
    virtual bool wait() { return waitFor(plat::thread::kInfinite); }
    virtual bool release() = 0;
    virtual bool isHeld() const = 0;

protected:
    // The kernel object behind the handle; a class without one reports a failure.
    virtual plat::thread::WaitResult waitObject(uint32_t timeoutMs);
};
