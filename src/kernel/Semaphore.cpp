/*
 * Keeps count_ beside the platform semaphore; a successful waitFor alone leaves it unchanged until
 * takeUnit.
 */
#include "kernel/Semaphore.h"

Semaphore::Semaphore(int32_t initial, int32_t maximum) : sem_(initial, maximum), count_(initial), max_(maximum) {}

Semaphore::~Semaphore() {
    if (count_.load() < max_) release();
}

bool Semaphore::release() {
    if (count_.load() >= max_) return false;
    if (!sem_.release(1)) return false;
    // Counted only after the platform release succeeded, so a failure changes nothing.
    ++count_;
    return true;
}

bool Semaphore::acquire(uint32_t timeoutMs) {
    if (!waitFor(timeoutMs)) return false;
    takeUnit();
    return true;
}
