#pragma once
// A value that moves along an arctangent curve toward an intermediate point and, once the
// intermediate time has passed, on toward a final point; the second stage starts from the
// moving first-stage value, so the two laws blend.
#include "kernel/SimTime.h"

class DataStream;

class IntermediatePointProfile {
public:
    IntermediatePointProfile() = default;
    // The points are not clamped here; the start time is 0.
    IntermediatePointProfile(float startPoint, float intermediatePoint, float finalPoint, float intermediateTime,
                             float coefToIntermediate, float coefToFinal, float maxPoint, float minPoint,
                             float tolerance);

    // The three points clamped into [minPoint, maxPoint].
    void set(const SimTime& time, float start, float intermediate, float final, float intermediateTime);
    void setAll(const SimTime& time, float start, float intermediate, float final, float intermediateTime,
                float coefToIntermediate, float coefToFinal);
    // From the current value; an intermediate of the present one's sign, once the present
    // intermediate time has passed, is replaced by the final point.
    void retarget(const SimTime& time, float intermediate, float final, float intermediateTime);
    void restart(const SimTime& time);

    float getCurrentPoint(const SimTime& time) const;
    float rateAt(const SimTime& time) const;
    bool isMoving(const SimTime& time) const { return getCurrentPoint(time) != _finalPoint; }
    float finalPoint() const { return _finalPoint; }
    float intermediatePoint() const { return _intermediatePoint; }

    // Nine floats; the intermediate time is not recorded and keeps its value on a read. A read
    // that fails keeps the state.
    void write(DataStream& s) const;
    bool read(DataStream& s);

private:
    float clampPoint(float v) const;

    float _startTime = 0.0f;
    float _startPoint = 0.0f;
    float _intermediatePoint = 0.0f;
    float _finalPoint = 0.0f;
    float _timeCoefToIntermidPt = 0.0f;
    float _timeCoefToFinal = 0.0f;
    float _intermediateTime = 0.0f;
    float _maxPoint = 0.0f;
    float _minPoint = 0.0f;
    float _tolerance = 0.0f;
};
