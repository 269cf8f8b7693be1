/*
 * Holds a registered function that finds the current mission and calls it on each request, so no
 * mission pointer is cached.
 */
#include "SimUnit/MissionContext.h"

#include <atomic>

namespace {
std::atomic<MissionContext* (*)()> currentMission{nullptr};
}  // namespace

void registerMissionContext(MissionContext* (*current)()) { currentMission.store(current, std::memory_order_release); }

MissionContext* missionContext() {
    MissionContext* (*current)() = currentMission.load(std::memory_order_acquire);
    return current ? current() : nullptr;
}
