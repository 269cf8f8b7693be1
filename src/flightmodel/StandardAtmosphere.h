#pragma once
// The standard atmosphere the flight model flies in.

struct AtmosphereSample {
    float mach = 0.0f;
    float density = 0.0f;       // kg/m^3
    float densityRatio = 0.0f;  // to sea level
};

// Height in metres (held to -500 .. 20000), true airspeed in m/s, temperature offset in K.
AtmosphereSample standardAtmosphere(float height, float airspeed, float temperatureOffset);
