#include "SimUnit/PlayerInputDevice.h"

#include <atomic>

namespace {
std::atomic<PlayerInputDevice* (*)()> currentDevice{nullptr};
}  // namespace

void registerPlayerInputDevice(PlayerInputDevice* (*current)()) { currentDevice.store(current, std::memory_order_release); }

PlayerInputDevice* playerInputDevice() {
    PlayerInputDevice* (*current)() = currentDevice.load(std::memory_order_acquire);
    return current ? current() : nullptr;
}
