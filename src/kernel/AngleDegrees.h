/*
 * Wraps the value on construction, so 270 becomes -90 while -270 stays as it is. Conversions to
 * and from radians go through the constructor of the target type, so their results are wrapped as
 * well.
 */
#pragma once
// Float angle in degrees with the same one-sided wrap as Angle, on 360 and 180.
#include "kernel/Angle.h"

class AngleDegrees {
public:
    AngleDegrees() = default;
    AngleDegrees(float degrees) : v_(kmath::wrapDegrees(degrees)) {}

    float value() const { return v_; }
    void wrap() { v_ = kmath::wrapDegrees(v_); }
    static const Scalar& halfTurn();
    Angle toRadians() const { return Angle(kmath::kPi * v_ / kmath::kHalfTurnDegrees); }
    void toRadians(Angle& out) const { out = toRadians(); }
    static AngleDegrees fromRadians(float radians) {
        return AngleDegrees(kmath::kHalfTurnDegrees * radians / kmath::kPi);
    }
    static AngleDegrees fromRadians(Angle a) { return fromRadians(a.value()); }

private:
    float v_ = 0.0f;
};

inline float getFloatValue(AngleDegrees a) { return a.value(); }
