#pragma once
// Float angle in radians. Every construction from a float and every arithmetic result
// is wrapped: fmod by 2*pi (sign follows the value), then minus 2*pi above pi. The wrap is
// one-sided on purpose: values in (-2*pi, -pi] stay as they are. Copies are not wrapped.
#include <cmath>

#include "kernel/Scalar.h"

namespace kmath {
// fmod of a value smaller than the divisor is the value itself, exactly; most angles are, and
// the library call was a tenth of an aircraft's frame.
inline float wrapRadians(float v) {
    float r = std::fabs(v) < kTwoPi ? v : std::fmod(v, kTwoPi);
    if (r > kPi) r -= kTwoPi;
    return r;
}
inline float wrapDegrees(float v) {
    float r = std::fabs(v) < kFullTurnDegrees ? v : std::fmod(v, kFullTurnDegrees);
    if (r > kHalfTurnDegrees) r -= kFullTurnDegrees;
    return r;
}
}  // namespace kmath

class Angle {
public:
    Angle() = default;
    Angle(float radians) : v_(kmath::wrapRadians(radians)) {}

    float value() const { return v_; }
    void normalize() { v_ = kmath::wrapRadians(v_); }
    Angle negated() const { return Angle(-v_); }
    // Wrapped degrees: 180 * radians / pi, then the degrees wrap.
    float degrees() const { return kmath::wrapDegrees(kmath::kHalfTurnDegrees * v_ / kmath::kPi); }
    void setFromDegrees(float degrees) {
        float r = kmath::kPi * degrees;
        v_ = kmath::wrapRadians(r / kmath::kHalfTurnDegrees);
    }

    static const Angle& pi();
    static const Angle& zero();

    friend Angle operator+(Angle a, Angle b) { return Angle(a.v_ + b.v_); }
    friend Angle operator-(Angle a, Angle b) { return Angle(a.v_ - b.v_); }
    friend Angle operator*(Angle a, float s) { return Angle(a.v_ * s); }
    friend Angle operator*(float s, Angle a) { return Angle(s * a.v_); }
    friend Angle operator/(Angle a, float s) { return Angle(a.v_ / s); }
    Angle operator-() const { return negated(); }
    Angle& operator+=(Angle o) { *this = *this + o; return *this; }
    Angle& operator-=(Angle o) { *this = *this - o; return *this; }

private:
    float v_ = 0.0f;
};

inline float getFloatValue(Angle a) { return a.value(); }
inline float getFloatValue(Scalar s) { return s.value(); }

// atan2(y, x), 0 when both are 0 (called with (dx, dy) it gives a heading from +y towards +x).
inline float safeAtan2(float y, float x) { return (y == 0.0f && x == 0.0f) ? 0.0f : std::atan2(y, x); }

// The difference to - from folded into (-pi, pi]: the one angle operation that also
// corrects the lower side.
inline Angle angleDifference(float from, float to) {
    float d = std::fmod(to - from, kmath::kTwoPi);
    if (d >= 0.0f && d > kmath::kPi) d -= kmath::kTwoPi;
    if (d < 0.0f && d < -kmath::kPi) d += kmath::kTwoPi;
    return Angle(d);
}
inline Angle angleDifference(Angle from, Angle to) { return angleDifference(from.value(), to.value()); }
