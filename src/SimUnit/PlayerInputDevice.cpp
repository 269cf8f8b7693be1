/*
 * Holds two registered function pointers: one finds the current input device, the other receives
 * action presses. Until they are registered, the device is null and presses are dropped.
 */
#include "SimUnit/PlayerInputDevice.h"

#include <atomic>

namespace {
std::atomic<PlayerInputDevice* (*)()> currentDevice{nullptr};
std::atomic<void (*)(int, intptr_t)> pressReceiver{nullptr};
}  // namespace

void registerActionPressReceiver(void (*receive)(int, intptr_t)) { pressReceiver.store(receive, std::memory_order_release); }

void sendActionPress(int pressCode, intptr_t keyWords) {
    // Loaded once, so the pointer tested is the one called.
    if (void (*receive)(int, intptr_t) = pressReceiver.load(std::memory_order_acquire)) receive(pressCode, keyWords);
}

void registerPlayerInputDevice(PlayerInputDevice* (*current)()) { currentDevice.store(current, std::memory_order_release); }

PlayerInputDevice* playerInputDevice() {
    PlayerInputDevice* (*current)() = currentDevice.load(std::memory_order_acquire);
    return current ? current() : nullptr;
}
