/*
 * Computes a value that moves linearly in time from a start value to a target and stays there.
 * Starting, setting and retuning store a new start value and time, and valueAt derives the rest
 * without changing anything.
 */
#include "MMotion/RateRamp.h"

#include <algorithm>
#include <cmath>

#include "kernel/DataStream.h"
#include "platform/dbg.h"

RateRamp::RateRamp(float time, float value, float inputA, float inputB, float maximum, float to, int dir, float g)
    : startTime(time), maxMagnitude(maximum), startValue(value), target(to), rate((inputA + inputB) / 2.0f),
      direction(dir), gain(g) {}

float RateRamp::valueAt(float t) const {
    // With direction 1, rate 2, gain 0.5, start 0 and target 3, the value is 2 after 2 seconds and
    // is held at 3 after 4.
    const float v = float(direction) * rate * gain * (t - startTime) + startValue;
    if ((direction > 0 && v > target) || (direction < 0 && v < target)) return target;
    // On the way to zero, a change of sign counts as arrival whatever the direction.
    if (target == 0.0f && ((v > 0.0f && startValue < 0.0f) || (v < 0.0f && startValue > 0.0f))) return 0.0f;
    return v;
}

void RateRamp::aim(float t, float from, float inputA, float inputB, int newDirection) {
    startValue = from;
    rate = (inputA + inputB) / 2.0f;
    if (newDirection != 0) {
        direction = newDirection > 0 ? 1 : -1;
        // The rate also sets the target, up to the maximum: rate 12 with maximum 10 going down
        // aims at -10, rate 4 at -4.
        const float m = std::min(rate, maxMagnitude);
        target = float(direction) * m;
        // A limit behind the start in the direction of travel holds the value where it is.
        if ((direction > 0 && target < startValue) || (direction < 0 && target > startValue)) target = startValue;
    } else {
        if (startValue > 0.0f) direction = -1;
        else if (startValue < 0.0f) direction = 1;
        target = 0.0f;
    }
    startTime = t;
}

// valueAt runs before aim changes the fields, so the value continues without a jump; set starts
// from a given value instead.
void RateRamp::start(float t, float inputA, float inputB, int dir) { aim(t, valueAt(t), inputA, inputB, dir); }

void RateRamp::set(float t, float value, float inputA, float inputB, int dir) { aim(t, value, inputA, inputB, dir); }

void RateRamp::retune(float t, float inputA, float inputB) {
    // Has to be taken while the old rate and start time still apply. Target and direction stay.
    startValue = valueAt(t);
    rate = (inputA + inputB) / 2.0f;
    startTime = t;
}

void RateRamp::write(DataStream& s) const {
    s.writeFloat(rate).writeFloat(startTime).writeFloat(target).writeInt(direction).writeFloat(startValue);
}

bool RateRamp::read(DataStream& s) {
    const float r = s.readFloat(), st = s.readFloat(), to = s.readFloat();
    const int dir = s.readInt();
    const float v = s.readFloat();
    // Checked before the first assignment, so a refused record leaves the ramp as it was.
    if (s.readFailed() || dir < -1 || dir > 1) {
        plat::dbg::debugOut("RateRamp: a recorded ramp was short, mistagged or out of range; kept.\n");
        return false;
    }
    rate = r;
    startTime = st;
    target = to;
    direction = dir;
    startValue = v;
    return true;
}
