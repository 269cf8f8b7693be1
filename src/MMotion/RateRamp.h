#pragma once
// A value that ramps linearly toward a signed limit, at a slope proportional to the mean of two
// input magnitudes, and stops there; a ramp back to 0 stops at 0 instead of crossing it.
class DataStream;

class RateRamp {
public:
    RateRamp() = default;
    RateRamp(float time, float startValue, float inputA, float inputB, float maxMagnitude, float target, int direction,
             float gain);

    float valueAt(float t) const;
    // From the value at t: direction +1/-1 ramps toward that side's limit, 0 back to rest.
    void start(float t, float inputA, float inputB, int direction);
    // The same from a given value.
    void set(float t, float value, float inputA, float inputB, int direction);
    // A new slope from the value at t; direction and target stay.
    void retune(float t, float inputA, float inputB);

    // rate, startTime, target, direction, startValue; a read that fails keeps the ramp.
    void write(DataStream& s) const;
    bool read(DataStream& s);

    float startTime = 0.0f;
    float maxMagnitude = 0.0f;
    float startValue = 0.0f;
    float target = 0.0f;
    float rate = 0.0f;
    int direction = 0;
    float gain = 0.0f;

private:
    void aim(float t, float from, float inputA, float inputB, int newDirection);
};
