/*
 * Keeps time as a stored value while stopped and as an offset from the tick while running.
 */
#include "SimUnit/RealTimeClock.h"

#include "platform/time.h"

RealTimeClock* theRealTimeClock = nullptr;

RealTimeClock::RealTimeClock() : _originTick(plat::time::tickMs()) {}
RealTimeClock::~RealTimeClock() = default;

double RealTimeClock::now() const {
    // The 32-bit cast survives a wrap: from origin 4294967000 to tick 704 it gives 1000 ms, so 1.0
    // s.
    return static_cast<uint32_t>(plat::time::tickMs() - _originTick) * 0.001;
}

void RealTimeClock::reset(double value) {
    // stop writes _value, so it must come before the assignment.
    stop();
    _value = value;
}

void RealTimeClock::start() {
    if (_running) return;
    _base = now() - _value;
    _running = true;
}

void RealTimeClock::stop() {
    if (!_running) return;
    _value = get();
    _running = false;
}

void RealTimeClock::set(double value) {
    if (_running)
        _base = now() - value;
    else
        _value = value;
}

double RealTimeClock::get() const { return _running ? now() - _base : _value; }

bool RealTimeClock::isRunning() const { return _running; }
