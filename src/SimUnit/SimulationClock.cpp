/*
 * Turns readings of the real-time source into simulation time. start() sets the origin, pause()
 * and resume() shift it, and each tick() measures the elapsed real time and stores what the
 * derived class's computeTime() returns. getTime() only hands back that stored value, so time
 * moves when tick() runs. Freezing works one level lower, in realNow(), and leaves the run state
 * alone.
 */
#include "SimUnit/SimulationClock.h"

#include "SimUnit/RealTimeClock.h"
#include "kernel/RecursiveLock.h"

SimulationClock* theSimulationClock = nullptr;

namespace {
// Lives for the whole program: the network thread may still reach it during shut-down.
RecursiveLock& clockLock() {
    static RecursiveLock* lock = new RecursiveLock;
    return *lock;
}
}  // namespace

void lockSimClock() { clockLock().lock(); }
void unlockSimClock() { clockLock().unlock(); }

SimulationClock::SimulationClock(RealTimeClock* source, int isMaster) : _source(source), _isMaster(isMaster) {}
SimulationClock::~SimulationClock() = default;

double SimulationClock::realNow() const {
    // Frozen at 10 and unfrozen at 14, _frozenFor grows by 4, so a source reading of 15 gives 11.
    const double source = _frozen ? _frozenAt : (_source ? _source->get() : 0.0);
    return source - _frozenFor;
}

void SimulationClock::freeze() {
    // A second freeze must not move _frozenAt, or the time already frozen would count as passed.
    if (_state != Running || _frozen) return;
    _frozenAt = _source ? _source->get() : 0.0;
    _frozen = true;
}

void SimulationClock::unfreeze() {
    if (!_frozen) return;
    _frozenFor += (_source ? _source->get() : 0.0) - _frozenAt;
    _frozen = false;
}

double SimulationClock::getTime() const { return _currentTime; }
bool SimulationClock::isReversed() const { return false; }
void SimulationClock::beginReverse() {}
void SimulationClock::endReverse() {}
void SimulationClock::setPlaybackFlag(int) {}
bool SimulationClock::getPlaybackFlag() const { return false; }
void SimulationClock::advance(double) {}
double SimulationClock::mapTime(double time) const { return time; }
void SimulationClock::setElapsed(double) {}
void SimulationClock::receiveTimeUpdate(DataStream&, int) {}
double SimulationClock::getCurrentTime() const { return _currentTime + _timeOffset; }
bool SimulationClock::isScaled() const { return false; }
double SimulationClock::getScale() const { return 1.0; }
int SimulationClock::getScaleInt() const { return 0; }

void SimulationClock::start() {
    if (_state != Stopped) return;
    // realNow() uses the frozen fields, so they are cleared before it sets the origin.
    _frozen = false;
    _frozenFor = 0.0;
    _pauseReal = 0.0;
    _startReal = realNow();
    _elapsedReal = 0.0;
    _frameCount = 0;
    _state = Running;
    _currentTime = computeTime();
}

void SimulationClock::pause() {
    if (_state != Running) return;
    _pauseReal = realNow();
    _state = Paused;
}

void SimulationClock::resume() {
    if (_state != Paused) return;
    double now = realNow();
    // Moves the origin past the pause: started at 100, paused at 130 and resumed at 150, it
    // becomes 120, and elapsed time continues from 30.
    _startReal = now - (_pauseReal - _startReal);
    _state = Running;
    _pauseReal = 0.0;
}

void SimulationClock::stop() {
    pause();
    _state = Stopped;
    _frozen = false;
    _startReal = _pauseReal = _elapsedReal = _currentTime = _frozenFor = 0.0;
    _frameCount = 0;
}

void SimulationClock::tick() {
    if (_guarded) lockSimClock();
    // Elapsed time and the frame count go on even while paused; only computeTime() can hold the
    // clock time still.
    _elapsedReal = realNow() - _startReal;
    ++_frameCount;
    _currentTime = computeTime();
    if (_guarded) unlockSimClock();
}
