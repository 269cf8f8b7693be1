/*
 * Evaluates a scalar in closed form from a start time, three points and two time coefficients, so
 * no state advances between queries and times can be asked in any order. The setters only rewrite
 * those parameters; retarget() and restart() first sample the old curve, which gives the new one
 * its starting value. A profile can also be saved and restored as a flat run of floats.
 */
#include "MMotion/IntermediatePointProfile.h"

#include <cmath>

#include "MMotion/ProfileTime.h"
#include "kernel/Angle.h"
#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"
#include "platform/dbg.h"

namespace {
// The limit of atan, used as the divisor so that each stage's fraction runs from 0 towards 1.
const float kHalfPi = Angle::pi().value() / 2.0f;
}

IntermediatePointProfile::IntermediatePointProfile(float startPoint, float intermediatePoint, float finalPoint,
                                                   float intermediateTime, float coefToIntermediate, float coefToFinal,
                                                   float maxPoint, float minPoint, float tolerance)
    : _startPoint(startPoint),
      _intermediatePoint(intermediatePoint),
      _finalPoint(finalPoint),
      _timeCoefToIntermidPt(coefToIntermediate),
      _timeCoefToFinal(coefToFinal),
      _intermediateTime(intermediateTime),
      _maxPoint(maxPoint),
      _minPoint(minPoint),
      _tolerance(tolerance) {}

float IntermediatePointProfile::clampPoint(float v) const {
    // While both limits hold their default of 0 each point becomes 0, so real limits have to come
    // from the constructor or read() before set() is of use.
    if (v > _maxPoint) v = _maxPoint;
    if (v < _minPoint) v = _minPoint;
    return v;
}

void IntermediatePointProfile::set(const SimTime& time, float start, float intermediate, float final,
                                   float intermediateTime) {
    _startPoint = clampPoint(start);
    _intermediatePoint = clampPoint(intermediate);
    _finalPoint = clampPoint(final);
    _intermediateTime = intermediateTime;
    _startTime = static_cast<float>(time.seconds());
}

void IntermediatePointProfile::setAll(const SimTime& time, float start, float intermediate, float final,
                                      float intermediateTime, float coefToIntermediate, float coefToFinal) {
    set(time, start, intermediate, final, intermediateTime);
    _timeCoefToIntermidPt = coefToIntermediate;
    _timeCoefToFinal = coefToFinal;
}

void IntermediatePointProfile::retarget(const SimTime& time, float intermediate, float final, float intermediateTime) {
    const float e = profileElapsed(time, _startTime);
    // Zero counts as the same sign. With 5 in force and its time passed, a new intermediate of 8
    // gives 40 and is replaced by the final point; -8 gives -40 and is kept.
    if (intermediate * _intermediatePoint >= 0.0f && e > _intermediateTime) intermediate = final;
    // Sampled while the old points and start time are still in place; after the assignments below
    // it would describe a mixture of two curves.
    _startPoint = getCurrentPoint(time);
    _intermediatePoint = clampPoint(intermediate);
    _intermediateTime = intermediateTime;
    _finalPoint = clampPoint(final);
    _startTime = static_cast<float>(time.seconds());
}

void IntermediatePointProfile::restart(const SimTime& time) {
    _startPoint = getCurrentPoint(time);
    _startTime = static_cast<float>(time.seconds());
}

float IntermediatePointProfile::getCurrentPoint(const SimTime& time) const {
    const float e = profileElapsed(time, _startTime);
    float a = _startPoint;
    // A zero coefficient would divide by zero, so the first stage then stays at the start point;
    // the second can still run from there.
    if (_timeCoefToIntermidPt != 0.0f)
        a = _startPoint + (_intermediatePoint - _startPoint) * std::atan(e / _timeCoefToIntermidPt) / kHalfPi;
    else
        debugLog() << "getCurrentPoint - _timeCoefToIntermidPt == 0.0f " << debugEndl;
    // With start 0, intermediate 10, final 20, coefficients 2 and 1 and an intermediate time of 2,
    // an elapsed 2 gives atan(1) / kHalfPi = 0.5, so a = 5; at 3, a is about 6.26 and b about
    // 13.13.
    float b = a;
    if (e > _intermediateTime && _timeCoefToFinal != 0.0f)
        b = a + (_finalPoint - a) * std::atan((e - _intermediateTime) / _timeCoefToFinal) / kHalfPi;
    debugLog() << "time: " << time.seconds() << " distToIntermidPt=" << a << " distToFinalPoint=" << b << debugEndl;
    // An arctangent only approaches its limit; the snap yields exactly _finalPoint, which
    // isMoving() compares for equality.
    return std::fabs(_finalPoint - b) < _tolerance ? _finalPoint : b;
}

float IntermediatePointProfile::rateAt(const SimTime& time) const {
    const float e = profileElapsed(time, _startTime);
    return (_finalPoint - _intermediatePoint) / (e * e * _timeCoefToFinal + 1.0f);
}

void IntermediatePointProfile::write(DataStream& s) const {
    s.writeFloat(_startTime).writeFloat(_startPoint).writeFloat(_intermediatePoint).writeFloat(_finalPoint);
    s.writeFloat(_timeCoefToIntermidPt).writeFloat(_timeCoefToFinal).writeFloat(_maxPoint).writeFloat(_minPoint);
    s.writeFloat(_tolerance);
}

bool IntermediatePointProfile::read(DataStream& s) {
    float v[9];
    // All nine values go into a local array and are assigned only after the failure check. The
    // indices below follow the order of write(), so the two must change together.
    for (float& f : v) f = s.readFloat();
    if (s.readFailed()) {
        plat::dbg::debugOut("IntermediatePointProfile: a recorded state was short, mistagged or not finite; kept.\n");
        return false;
    }
    _startTime = v[0];
    _startPoint = v[1];
    _intermediatePoint = v[2];
    _finalPoint = v[3];
    _timeCoefToIntermidPt = v[4];
    _timeCoefToFinal = v[5];
    _maxPoint = v[6];
    _minPoint = v[7];
    _tolerance = v[8];
    return true;
}
