/*
 * Reports scaled time minus an offset, and mirrors it about the turning point while reversed.
 */
#include "multiplayer/PlaybackClock.h"

#include <cmath>

PlaybackClock::PlaybackClock(RealTimeClock* source) : ScaledSimulationClock(source) {}

double PlaybackClock::computeTime() {
    // Stopped time stands still, whatever the scale.
    if (_state == Running) _scaled = _elapsedReal * _scale + _scaleOffset;
    return _reversed ? (_turningPoint - _offset) - (_scaled - _turningPoint) : _scaled - _offset;
}

void PlaybackClock::beginReverse() {
    if (_reversed) return;
    _turningPoint = _scaled;
    _reversed = true;
}

// Turned at 100, offset 0: at scaled 130 the clock reports 70. The offset grows by 60, and 130 -
// 60 is 70 again.
void PlaybackClock::endReverse() {
    if (!_reversed) return;
    _offset += 2.0 * (_scaled - _turningPoint);
    _reversed = false;
}

void PlaybackClock::advance(double t) {
    const double distance = std::fabs(getTime() - t);
    _scaleOffset += distance;
    // A clock that is not running leaves _scaled alone in computeTime, so the jump is added here.
    if (_state != Running) _scaled += distance;
    tick();
}

double PlaybackClock::mapTime(double t) const {
    return _reversed ? _turningPoint - _offset + _turningPoint - t : t + _offset;
}

void PlaybackClock::start() {
    if (_state != Stopped) return;
    _turningPoint = _offset = _scaled = 0.0;
    _reversed = _flag = false;
    ScaledSimulationClock::start();
}

void PlaybackClock::stop() {
    _turningPoint = _offset = _scaled = 0.0;
    _reversed = _flag = false;
    SimulationClock::stop();
}
