/*
 * Runs a clock whose running time is the elapsed real time since _startReal, so setElapsed moves
 * it by shifting that start. Host updates are compared with local time to obtain a correction,
 * which computeTime does not add. A start from the stopped state clears the samples, and the lock
 * covers the fields the methods share.
 */
#include "SimUnit/SlaveSimulationClock.h"

#include <cmath>

#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"

namespace {
constexpr int kHostPlayer = 1;

// A tagged float of the data stream; false when the message holds none or it is not finite.
bool readTimeValue(DataStream& message, float& value) {
    value = message.readFloat();
    return !message.readFailed() && std::isfinite(value);
}
}  // namespace

SlaveSimulationClock::SlaveSimulationClock(RealTimeClock* source) : SimulationClock(source, 0) { _guarded = true; }

void SlaveSimulationClock::increaseScale(double) {}
void SlaveSimulationClock::resetScale() {}

void SlaveSimulationClock::start() {
    SimClockLockGuard lock;
    if (_state != Stopped) return;
    _timeScale = 1.0;
    _correction = 0.0;
    _firstLocal = _lastLocal = _firstPredicted = _lastPredicted = 0.0;
    SimulationClock::start();
}

void SlaveSimulationClock::stop() {
    SimClockLockGuard lock;
    if (_state != Stopped) SimulationClock::stop();
}

void SlaveSimulationClock::setElapsed(double seconds) {
    if (!std::isfinite(seconds)) return;
    SimClockLockGuard lock;
    double now = realNow();
    // With now at 100 and 30 seconds asked for, the start becomes 70.
    _startReal = now - seconds;
    // A paused clock moves its pause moment too, so pause minus start equals the new elapsed time.
    if (_state == Paused) _pauseReal = now;
}

void SlaveSimulationClock::receiveTimeUpdate(DataStream& message, int sender) {
    if (sender != kHostPlayer) return;
    float masterTime = 0.0f;
    float delay = 0.0f;
    // Both values are read before any field changes, so a bad message leaves the previous samples
    // intact.
    if (!readTimeValue(message, masterTime) || !readTimeValue(message, delay)) return;
    double predicted = static_cast<double>(masterTime) + delay;
    SimClockLockGuard lock;
    double local = _elapsedReal;
    _lastLocal = local;
    _lastPredicted = predicted;
    // Zero marks the first sample as unset, which is why start() writes zeros.
    if (_firstLocal == 0.0) {
        _firstLocal = local;
        _firstPredicted = predicted;
    }
    // The first update just sets the baseline; a correction needs a later local time.
    if (_lastLocal == _firstLocal) return;
    _timeScale = 1.0;
    double difference = predicted - local;
    // Predicted 12.5 against local 10 gives 2.5; a difference of 8 keeps the previous correction.
    if (std::fabs(difference) <= kMaxCorrection) _correction = difference;
    debugLog() << "SlaveSimulationClock::receiveTimeUpdate() -"
               << " masterTime: " << masterTime << " trsmtDelay: " << delay
               << " masterPredictedTime: " << predicted << " timeScale: " << _timeScale
               << " timeOffset: " << _correction << " uncorrectedTime: " << local
               << " correctedTime: " << _currentTime << debugEndl;
}

double SlaveSimulationClock::computeTime() {
    SimClockLockGuard lock;
    if (_state == Running) return _elapsedReal;
    return frozenTime();
}

double SlaveSimulationClock::timeCorrection() const {
    SimClockLockGuard lock;
    return _correction;
}

double SlaveSimulationClock::timeScale() const {
    SimClockLockGuard lock;
    return _timeScale;
}
