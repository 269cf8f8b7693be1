/*
 * Forwards pause and resume requests to the registered functions, and answers false when there is
 * none.
 */
#include "SimUnit/SimulationPause.h"

#include <atomic>

#include "platform/log.h"

namespace {
constinit std::atomic<bool (*)()> pauseCall{nullptr};
constinit std::atomic<bool (*)()> resumeCall{nullptr};
std::atomic<bool> missingReported{false};

bool call(const std::atomic<bool (*)()>& f) {
    if (bool (*g)() = f.load(std::memory_order_acquire)) return g();
    // The exchange lets one caller through, and both requests share the flag, so a missing pause
    // and a missing resume together log one line.
    if (!missingReported.exchange(true))
        plat::log::error("SimulationPause: no pause calls were registered; the in-flight window cannot pause "
                         "the simulation");
    return false;
}
}  // namespace

void registerSimulationPauseCalls(const SimulationPauseCalls& calls) {
    pauseCall.store(calls.pause, std::memory_order_release);
    resumeCall.store(calls.resume, std::memory_order_release);
}

bool requestSimulationPause() { return call(pauseCall); }
bool requestSimulationResume() { return call(resumeCall); }
