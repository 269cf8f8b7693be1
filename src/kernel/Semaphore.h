#pragma once
// A counting semaphore with a known maximum. count() mirrors the units available: a caller
// that obtains a unit with waitFor()/wait() subtracts it with takeUnit(), or uses acquire().
#include <atomic>
#include <cstdint>

#include "kernel/WaitableHandle.h"

class Semaphore : public WaitableHandle {
public:
    Semaphore(int32_t initial, int32_t maximum);
    // Gives back one unit first when count is below the maximum.
    ~Semaphore() override;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // One unit back when count is below the maximum; false (nothing changed) at the maximum.
    bool release() override;
    bool isHeld() const override { return count_.load() != max_; }

    // wait() plus takeUnit() on success.
    bool acquire(uint32_t timeoutMs = plat::thread::kInfinite);
    void takeUnit() { --count_; }
    int32_t count() const { return count_.load(); }
    int32_t maximum() const { return max_; }

protected:
    plat::thread::WaitResult waitObject(uint32_t timeoutMs) override { return sem_.wait(timeoutMs); }

private:
    plat::thread::Semaphore sem_;
    std::atomic<int32_t> count_;
    const int32_t max_;
};
