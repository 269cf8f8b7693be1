/*
 * Works out temperature and pressure ratio for a height, with linear cooling below 11 km
 * geopotential and constant temperature above, and derives density and Mach number from them.
 */
#include "flightmodel/StandardAtmosphere.h"

#include <cmath>

AtmosphereSample standardAtmosphere(float height, float airspeed, float temperatureOffset) {
    if (!(height >= -500.0f)) height = -500.0f;
    if (height > 20000.0f) height = 20000.0f;
    const float h = (1.0f - 1.573127e-7f * height) * height;  // geopotential
    const float t0 = 288.15f + temperatureOffset;
    float t, pressureRatio;
    if (h < 11000.0f) {
        t = t0 - 0.0065f * h;
        pressureRatio = std::pow(t / t0, 5.255876f);
    } else {
        t = 216.65f + temperatureOffset;
        pressureRatio = std::pow(t / t0, 5.255876f) * std::exp(-0.03404f * (h - 11000.0f) / t);
    }
    AtmosphereSample s;
    // A temperature offset that reaches absolute zero has no air to speak of.
    if (!(t > 0.0f) || !(t0 > 0.0f)) return s;
    // The root is the speed of sound: 340.3 m/s at 288.15 K, so 170 m/s gives Mach 0.5.
    s.mach = airspeed / std::sqrt(401.8743f * t);
    s.densityRatio = pressureRatio * 10332.27f * 0.000096784155f / (t / t0);
    s.density = s.densityRatio * 1.225f;
    return s;
}
