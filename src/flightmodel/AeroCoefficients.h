#pragma once
// One aircraft's current values of the 42 tables, re-read only when Mach or altitude have moved
// far enough since the last read.
class AeroTables;

class AeroCoefficients {
public:
    static constexpr float kMachStep = 0.1f;
    static constexpr float kAltitudeStepFt = 1000.0f;

    void refresh(float mach, float altitudeM);

    const AeroTables* tables = nullptr;
    float mach = 0.0f;
    float altitudeFt = 0.0f;
    float lastMach = -2.0f;
    float lastAltitudeFt = -5000.0f;
    float coef[42] = {};
};
