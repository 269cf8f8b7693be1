/*
 * Turns the three wait results into a bool and logs the failed one; derived classes supply the
 * wait by overriding waitObject.
 */
#include "kernel/WaitableHandle.h"

#include "platform/dbg.h"

bool WaitableHandle::waitFor(uint32_t timeoutMs) {
    switch (waitObject(timeoutMs)) {
    case plat::thread::WaitResult::Signaled:
        return true;
    case plat::thread::WaitResult::Timeout:
        return false;
    case plat::thread::WaitResult::Failed:
        break;
    }
    plat::dbg::debugOut("WaitableHandle: wait failed\n");
    return false;
}

// Without an override, waitFor logs and returns false at once.
plat::thread::WaitResult WaitableHandle::waitObject(uint32_t) { return plat::thread::WaitResult::Failed; }
