/*
 * Evaluates a value that moves from a start to a target along an arctangent curve, in closed form,
 * so a query changes no state. Each setter fixes a new start value, target and start time and then
 * calls recompute, because the time constant depends on the size of the step. The value, its rate
 * and its integral all come from those four numbers.
 */
#include "MMotion/SpeedControl.h"

#include <cmath>

#include "MMotion/ProfileTime.h"
#include "kernel/Angle.h"
#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {
const float kHalfPi = Angle::pi().value() / 2.0f;
}

SpeedControl& SpeedControl::operator=(const SpeedControl& o) {
    _startValue = o._startValue;
    _target = o._target;
    _startTime = o._startTime;
    // The copied time constant still reflects the source's time factor; the next recompute here
    // uses the destination's own.
    _timeConstant = o._timeConstant;
    return *this;
}

float SpeedControl::clampValue(float v) const {
    if (v > _maxValue) v = _maxValue;
    if (v < _minValue) v = _minValue;
    return v;
}

// A step from 100 to 140 with a factor of 3 gives 40 * 3 / 20 = 6 seconds. The absolute value
// keeps the constant positive for falling steps too.
void SpeedControl::recompute() { _timeConstant = std::fabs((_target - _startValue) * _timeFactor / 20.0f); }

void SpeedControl::set(float startValue, float target, const SimTime& time, float timeFactor, float maxValue,
                       float minValue, float tolerance) {
    // The factor and limits must be stored first, since setSpeeds clamps and recomputes with them.
    _timeFactor = timeFactor;
    _maxValue = maxValue;
    _minValue = minValue;
    _tolerance = tolerance;
    setSpeeds(time, startValue, target);
}

void SpeedControl::setSpeeds(const SimTime& time, float startValue, float target) {
    _startValue = clampValue(startValue);
    _target = clampValue(target);
    _startTime = static_cast<float>(time.seconds());
    recompute();
}

void SpeedControl::setTargetSpeed(const SimTime& time, float target) {
    // The current value has to be read before the target and start time change; otherwise the
    // curve would jump at the change.
    _startValue = currentSpeed(time);
    _target = clampValue(target);
    _startTime = static_cast<float>(time.seconds());
    recompute();
}

void SpeedControl::increaseTarget(const SimTime& time, float amount) {
    _startValue = currentSpeed(time);
    _target += amount;
    if (_target > _maxValue) _target = _maxValue;
    _startTime = static_cast<float>(time.seconds());
    recompute();
}

void SpeedControl::decreaseTarget(const SimTime& time, float amount) {
    _startValue = currentSpeed(time);
    _target -= amount;
    if (_target < _minValue) _target = _minValue;
    _startTime = static_cast<float>(time.seconds());
    recompute();
}

void SpeedControl::restart(const SimTime& time) {
    _startValue = currentSpeed(time);
    _startTime = static_cast<float>(time.seconds());
    recompute();
}

float SpeedControl::currentSpeed(const SimTime& time) const {
    if (_timeConstant == 0.0f) return _startValue;
    const float e = profileElapsed(time, _startTime);
    // Half the step is done after one time constant: from 100 to 140 with a constant of 6, the
    // value at 6 seconds is 120. The arctangent only nears its limit, so the tolerance below is
    // what lets the target be reached.
    const float v = _startValue + std::atan(e / _timeConstant) * (_target - _startValue) / kHalfPi;
    return std::fabs(v - _target) < _tolerance ? _target : v;
}

float SpeedControl::rateAt(const SimTime& time) const {
    if (_timeConstant == 0.0f) return 0.0f;
    const float x = profileElapsed(time, _startTime) / _timeConstant;
    // The derivative of the curve: steepest at the start and down to half of that after one time
    // constant.
    return (_target - _startValue) / (kHalfPi * _timeConstant) / (x * x + 1.0f);
}

float SpeedControl::distanceCovered(const SimTime& time) const {
    const float e = profileElapsed(time, _startTime);
    if (_timeConstant == 0.0f) return _startValue * e;
    const float c = _timeConstant, x = e / c;
    // The integral of the arctangent curve, without the snap to the target. From 100 to 140 with a
    // constant of 6, the first 6 seconds cover 600 + 67, about 667.
    return _startValue * e + (_target - _startValue) * (e * std::atan(x) - (c / 2.0f) * std::log(1.0f + x * x)) / kHalfPi;
}

void SpeedControl::write(DataStream& s) const {
    s.writeFloat(_startTime).writeFloat(_startValue).writeFloat(_target).writeFloat(_timeConstant);
}

bool SpeedControl::read(DataStream& s) {
    // The order must match write. All four values are read before any is stored, so a refused
    // record cannot leave a half-changed state.
    const float st = s.readFloat(), v = s.readFloat(), t = s.readFloat(), c = s.readFloat();
    if (s.readFailed() || c < 0.0f) {
        plat::dbg::debugOut("SpeedControl: a recorded state was short, mistagged or out of range; kept.\n");
        return false;
    }
    _startTime = st;
    _startValue = v;
    _target = t;
    _timeConstant = c;
    return true;
}
