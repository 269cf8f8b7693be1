/*
 * Runs a clock on unscaled elapsed time and sends its time to the other players when it starts in
 * a multiplayer session. Sending goes through a registered function, held atomically so that
 * registration and use may be on different threads.
 */
#include "SimUnit/MasterSimulationClock.h"

#include <atomic>
#include <cmath>

#include "SimUnit/MultiplayerSession.h"
#include "kernel/DataStream.h"

namespace {
std::atomic<MasterSimulationClock::TimeSender> timeSender{nullptr};
}  // namespace

MasterSimulationClock::MasterSimulationClock(RealTimeClock* source) : SimulationClock(source, 1) {}

double MasterSimulationClock::computeTime() {
    if (_state == Running) return _elapsedReal;
    return frozenTime();
}

void MasterSimulationClock::increaseScale(double) {}
void MasterSimulationClock::resetScale() {}

void MasterSimulationClock::start() {
    if (_state != Stopped) return;
    // Sent before the base class start, while the state is still Stopped.
    if (isMultiplayerSession()) sendTime(17);
    SimulationClock::start();
}

void MasterSimulationClock::stop() {
    if (_state != Stopped) SimulationClock::stop();
}

// The float is read only to move the stream past it; this clock's time stays unchanged.
void MasterSimulationClock::receiveTimeUpdate(DataStream& message, int) { message.readFloat(); }

int32_t MasterSimulationClock::toNetworkMs(double seconds) {
    double ms = std::trunc(seconds * 1000.0);
    // The negated tests also catch NaN, which ends here as INT32_MIN. 2147484 seconds is past the
    // range and gives INT32_MAX.
    if (!(ms > -2147483648.0)) return INT32_MIN;
    if (!(ms < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(ms);
}

void MasterSimulationClock::setTimeSender(TimeSender send) { timeSender.store(send, std::memory_order_release); }

void MasterSimulationClock::sendTime(int destination) {
    TimeSender send = timeSender.load(std::memory_order_acquire);
    if (send) send(toNetworkMs(getTime()), destination);
}
