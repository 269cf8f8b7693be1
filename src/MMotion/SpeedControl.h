#pragma once
// A value that approaches a target along an arctangent curve whose time constant grows with
// the size of the step; it snaps to the target within a tolerance.
#include "kernel/SimTime.h"

class DataStream;

class SpeedControl {
public:
    SpeedControl() = default;
    SpeedControl(const SpeedControl&) = default;
    // Copies the state only (start value, target, start time, time constant); the limits,
    // tolerance and time factor of the destination stay.
    SpeedControl& operator=(const SpeedControl& other);

    // Both values clamped to the limits (maximum first).
    void set(float startValue, float target, const SimTime& time, float timeFactor, float maxValue, float minValue,
             float tolerance);
    void setSpeeds(const SimTime& time, float startValue, float target);
    void setTargetSpeed(const SimTime& time, float target);
    // The target moves by the amount, clamped on the side of the change only.
    void increaseTarget(const SimTime& time, float amount);
    void decreaseTarget(const SimTime& time, float amount);
    void restart(const SimTime& time);

    float currentSpeed(const SimTime& time) const;
    float rateAt(const SimTime& time) const;
    // The integral of the value since the start.
    float distanceCovered(const SimTime& time) const;
    // True in every case: the motions combine it with their own speed test.
    bool isSettled(const SimTime&) const { return true; }
    float target() const { return _target; }

    // Start time, start value, target, time constant; a read that fails keeps the state.
    void write(DataStream& s) const;
    bool read(DataStream& s);

    float startValue() const { return _startValue; }
    float startTime() const { return _startTime; }
    float timeConstant() const { return _timeConstant; }

private:
    float clampValue(float v) const;
    void recompute();

    float _startValue = 0.0f;
    float _target = 0.0f;
    float _startTime = 0.0f;
    float _timeConstant = 0.0f;
    float _maxValue = 0.0f;
    float _minValue = 0.0f;
    float _tolerance = 0.0f;
    // Seconds of time constant per 20 units of step.
    float _timeFactor = 0.0f;
};
