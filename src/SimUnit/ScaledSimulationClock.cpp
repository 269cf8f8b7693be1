/*
 * Simulation time is elapsed real time times a factor plus an offset, and each change of factor
 * recomputes the offset so that time does not jump.
 */
#include "SimUnit/ScaledSimulationClock.h"

ScaledSimulationClock::ScaledSimulationClock(RealTimeClock* source) : SimulationClock(source, 0) {}

double ScaledSimulationClock::computeTime() {
    if (_state == Running) return _elapsedReal * _scale + _scaleOffset;
    return frozenTime();
}

void ScaledSimulationClock::setScale(double scale) {
    // Going from 1 to 2 at time 10 with 10 s elapsed gives 10 - 2 * 10 = -10, and 10 * 2 - 10 is
    // still 10.
    _scaleOffset = scaledTime() - scale * _elapsedReal;
    _scale = scale;
}

void ScaledSimulationClock::increaseScale(double delta) {
    if (_scale + delta < _maxScale) setScale(_scale + delta);
}

void ScaledSimulationClock::resetScale() {
    if (_scale != 1.0) setScale(1.0);
}

void ScaledSimulationClock::start() {
    if (_state != Stopped) return;
    _scale = 1.0;
    _scaleOffset = 0.0;
    SimulationClock::start();
}

bool ScaledSimulationClock::isScaled() const { return _scale != 0.0; }
double ScaledSimulationClock::getScale() const { return _scale; }
int ScaledSimulationClock::getScaleInt() const { return static_cast<int>(_scale); }
