#pragma once
// Shared float constants of the math value types and the unwrapped float wrapper.
// pi is the float nearest to pi (bits 0x40490FDB); the others are derived from that float
// so that every wrap in the program uses the very same numbers.

namespace kmath {
inline constexpr float kPi = 3.14159274f;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = kPi / 2.0f;
inline constexpr float kHalfTurnDegrees = 180.0f;
inline constexpr float kFullTurnDegrees = 2.0f * kHalfTurnDegrees;
}  // namespace kmath

// A single float with no wrapping.
class Scalar {
public:
    constexpr Scalar() = default;
    constexpr Scalar(float v) : v_(v) {}
    constexpr Scalar& assign(float v) { v_ = v; return *this; }
    constexpr float value() const { return v_; }
    constexpr operator float() const { return v_; }

    static const Scalar& pi();
    static const Scalar& twoPi();
    static const Scalar& halfPi();

private:
    float v_ = 0.0f;
};
