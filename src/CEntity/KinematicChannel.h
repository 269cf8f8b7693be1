#pragma once
// One scalar of an extrapolated state: value, rate and acceleration at a reference time,
// projected at most 6 s ahead (and without bound backwards).
#include <cstdint>

class KinematicChannel {
public:
    static constexpr double kMaxElapsed = 6.0;

    // t minus the reference time, at most 6.
    double elapsed(double t) const {
        double d = t - referenceTime;
        return d >= kMaxElapsed ? kMaxElapsed : d;
    }
    // The value at t; frozen channels answer their value unchanged.
    float valueAt(double t, bool wrapAllowed) const {
        if (frozen) return value;
        double d = elapsed(t);
        float v = static_cast<float>(value + d * (rate + d * acceleration * 0.5));
        return (wrapAllowed && wrapFlag) ? wrap(v) : v;
    }
    // The rate at t; extrapolated even when frozen.
    float rateAt(double t) const { return static_cast<float>(rate + acceleration * elapsed(t)); }
    // One fold each way into [minimum, maximum].
    float wrap(float v) const {
        if (v > maximum) v = v - maximum + minimum;
        if (v < minimum) v = maximum - (minimum - v);
        return v;
    }

    // Starts the channel again at a value, time and rate, with no acceleration.
    void restart(float v, double time, float r) {
        value = v;
        referenceTime = time;
        rate = r;
        acceleration = 0.0f;
    }
    void setRange(float lo, float hi, bool wraps) {
        minimum = lo;
        maximum = hi;
        rangeFlag = 1;
        wrapFlag = wraps ? 1 : 0;
    }

    float value = 0.0f;
    double referenceTime = 0.0;
    float rate = 0.0f;
    float acceleration = 0.0f;
    float minimum = 0.0f, maximum = 0.0f;
    uint8_t wrapFlag = 0;
    uint8_t rangeFlag = 0;
    uint8_t frozen = 0;
};
