#pragma once
// A turn rate that ramps linearly to a target and stays there; its integral is the turned
// angle. Targets are fractions of the rate limits.
class TurnRateChannel {
public:
    static constexpr float kDefaultSlope = 1.2566371f;  // 72 deg/s^2
    static constexpr float kDefaultMaxRate = 0.0523599f;  // 3 deg/s

    float rateAt(float t) const;
    float turnAngleAt(float t) const;
    float slopeAt(float t) const;
    float remainingAt(float t) const;

    // Each re-target starts from the rate at t.
    void towardMax(float t, float fraction, float speed);
    void towardMin(float t, float fraction, float speed);
    void toRest(float t);
    void continueFrom(float t);

    float slope = 0.0f;
    float target = 0.0f;
    float startRate = 0.0f;
    float duration = 0.0f;
    float startTime = 0.0f;
    float upSlope = kDefaultSlope;
    float downSlope = kDefaultSlope;
    float maxRate = kDefaultMaxRate;
    float minRate = -kDefaultMaxRate;

private:
    float elapsed(float t) const;
    void retarget(float t, float newSlope, float newTarget);
};
