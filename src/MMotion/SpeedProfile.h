#pragma once
// A distance driven by a command on a 0..100 scale around a neutral command: above it the
// motion accelerates, cruises and stops exactly at the upper limit, below it likewise at the
// lower limit, and at the neutral command it brakes to a stop within the stop time.
#include "kernel/SimTime.h"

class DataStream;

class SpeedProfile {
public:
    SpeedProfile() = default;
    SpeedProfile(float startTime, float accelEndTime, float endTime, float startDistance, float startSpeed,
                 float cruiseSpeed, float endDistance, float acceleration, float command, float maxDistance,
                 float minDistance, float neutralCommand, float stopTime, float accelGain, float raiseFactor,
                 float lowerFactor);
    SpeedProfile(const SpeedProfile&) = default;
    // Copies the state and the command (the first nine fields); the limits and factors stay.
    SpeedProfile& operator=(const SpeedProfile& other);

    // Re-plans from the state at the time; the command is clamped to 0..100.
    void setCommand(const SimTime& time, float command);
    // Re-plans from the given distance and the speed at the time.
    void set(const SimTime& time, float distance, float command);
    void raiseCommand(const SimTime& time, float amount) { setCommand(time, _command + amount); }
    void lowerCommand(const SimTime& time, float amount) { setCommand(time, _command - amount); }
    // Holds the distance reached, at the neutral command.
    void stop(const SimTime& time);

    float distanceAt(const SimTime& time) const;
    float speedAt(const SimTime& time) const;
    float accelerationAt(const SimTime& time) const;
    bool isMoving(const SimTime& time) const;
    float command() const { return _command; }

    // The eight state floats; a read that fails keeps the state.
    void write(DataStream& s) const;
    bool read(DataStream& s);

    float startTime = 0.0f;
    float accelEndTime = 0.0f;
    float endTime = 0.0f;
    float startDistance = 0.0f;
    float startSpeed = 0.0f;
    float cruiseSpeed = 0.0f;
    float endDistance = 0.0f;
    float acceleration = 0.0f;

private:
    float rawDistance(float e) const;
    void plan(const SimTime& time, float command);
    void driveToward(float limit, float factor, float offset);

    float _command = 0.0f;
    float _maxDistance = 0.0f;
    float _minDistance = 0.0f;
    float _neutralCommand = 0.0f;
    float _stopTime = 0.0f;
    float _accelGain = 0.0f;
    float _raiseFactor = 0.0f;
    float _lowerFactor = 0.0f;
};
