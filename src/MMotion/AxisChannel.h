#pragma once
// A speed along one body axis driven by stick steps: a constant acceleration per step toward
// the axis limit, or a 4 s run-down to rest when the stick is centred.
class AxisChannel {
public:
    static constexpr float kNoTarget = 1e8f;
    static constexpr float kRunDownTime = 4.0f;

    AxisChannel() = default;
    AxisChannel(float gain, float minimum, float maximum) : gainPerStep(gain), maxSpeed(maximum), minSpeed(minimum) {}

    float speedAt(float t) const;
    float distanceAt(float t) const;
    float accelerationAt(float t) const;
    float remainingAt(float t) const;
    float target() const { return targetSpeed; }

    // Steps beyond +-5 act as 5.
    void setStep(float t, int step);
    void rebase(float t);

    float acceleration = 0.0f;
    float gainPerStep = 0.0f;
    float targetSpeed = 0.0f;
    float startSpeed = 0.0f;
    float maxSpeed = 0.0f;
    float minSpeed = 0.0f;
    float timeToTarget = kNoTarget;
    float startTime = 0.0f;

private:
    float elapsed(float t) const;
};
