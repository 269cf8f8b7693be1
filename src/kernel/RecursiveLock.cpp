/*
 * Pairs a recursive mutex with a hold count and the owner's thread id, which release and the
 * destructor check before unlocking.
 */
#include "kernel/RecursiveLock.h"

#include "platform/dbg.h"

RecursiveLock::RecursiveLock(bool initiallyLocked) {
    if (initiallyLocked) wait();
}

RecursiveLock::~RecursiveLock() {
    if (holds_.load() <= 0) return;
    // Only the holding thread may leave the section; any other destroyer would corrupt it.
    if (owner_.load() != plat::thread::currentThreadId()) {
        plat::dbg::debugOut("RecursiveLock: destroyed while held by another thread\n");
        return;
    }
    while (holds_.load() > 0) {
        --holds_;
        mutex_.unlock();
    }
}

bool RecursiveLock::wait() {
    mutex_.lock();
    // Only the first hold records the owner; nested ones come from the same thread.
    if (plat::thread::interlockedIncrement(holds_) == 1) owner_.store(plat::thread::currentThreadId());
    return true;
}

bool RecursiveLock::release() {
    if (holds_.load() <= 0 || owner_.load() != plat::thread::currentThreadId()) {
        plat::dbg::debugOut("RecursiveLock: release without a hold\n");
        return false;
    }
    // The owner is cleared before the unlock, since afterwards the next holder may already have
    // stored its own id.
    if (plat::thread::interlockedDecrement(holds_) == 0) owner_.store(0);
    mutex_.unlock();
    return true;
}
