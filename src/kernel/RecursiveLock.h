#pragma once
// A recursive critical section with a count of acquisitions not yet released. The count
// tells whether some thread holds the lock, not which one. Every acquisition needs its
// release; lock()/unlock() make it usable with std::lock_guard.
#include <atomic>
#include <cstdint>

#include "kernel/WaitableHandle.h"

class RecursiveLock : public WaitableHandle {
public:
    explicit RecursiveLock(bool initiallyLocked = false);
    // Leaves the section as many times as the destroying thread still holds it.
    ~RecursiveLock() override;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Acquires; the time-out is ignored.
    bool waitFor(uint32_t) override { return wait(); }
    bool wait() override;
    bool release() override;
    bool isHeld() const override { return holds_.load() > 0; }

    void lock() { wait(); }
    void unlock() { release(); }
    int32_t holdCount() const { return holds_.load(); }

private:
    plat::thread::RecursiveMutex mutex_;
    std::atomic<int32_t> holds_{0};
    std::atomic<uint64_t> owner_{0};
};
