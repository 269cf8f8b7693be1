#pragma once
// Angle constants and small helpers shared by the control loops.
#include <cmath>

#include "kernel/Angle.h"

namespace apmath {

inline constexpr float kPi = kmath::kPi;
inline constexpr float kDeg1 = 0.0174533f;
inline constexpr float kDeg1_8 = 0.0314159f;
inline constexpr float kDeg3_6 = 0.0628319f;
inline constexpr float kDeg5 = 0.0872665f;
inline constexpr float kDeg15 = 0.2617994f;
inline constexpr float kDeg20 = 0.3490659f;
inline constexpr float kDeg30 = 0.5235988f;
inline constexpr float kRadiansPerDegree = kPi / 180.0f;

inline float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The bearing of (dx, dy): from +y towards +x, 0 for the zero vector.
inline float bearing(float dx, float dy) { return angleDifference(0.0f, safeAtan2(dx, dy)).value(); }
// to - from folded into (-pi, pi].
inline float wrapDiff(float from, float to) { return angleDifference(from, to).value(); }
inline float degrees(float radians) { return kmath::wrapDegrees(radians * 180.0f / kPi); }

}  // namespace apmath
