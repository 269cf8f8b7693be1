#pragma once
// The fixed-point codes in which game messages carry positions (22 bits), angles (10 bits),
// times (25 bits) and fractions (10 bits). Pure functions: peers and recordings depend on
// every bit, so the constants are single precision, the products are formed in extended
// precision and truncated toward zero, and a value outside a field's range wraps within the
// field's bits rather than being clamped. A value that is not finite encodes as 0, so no NaN
// ever crosses the wire.
#include <cstdint>

namespace NetFieldCodes {
constexpr int kPositionBits = 22;
constexpr int kAngleBits = 10;
constexpr int kTimeBits = 25;
constexpr int kFractionBits = 10;

// The low `bits` bits of the field read as a two's complement number.
int32_t signExtend(uint32_t field, int bits);
// The integer toward zero of the value, wrapped into `bits` bits; 0 for NaN and infinities.
uint32_t truncateInto(long double value, int bits);

uint32_t encodePosition(float metres);
float decodePosition(uint32_t code);
// Radians in, whole degrees twice on the way: less than two degrees lost, toward zero.
uint32_t encodeAngle(float radians);
// Whole degrees as radians, wrapped into (-pi, pi].
float decodeAngle(uint32_t code);
uint32_t encodeTime(double seconds);
double decodeTime(uint32_t code);
uint32_t encodeFraction(float value);
float decodeFraction(uint32_t code);
// A percentage as the fraction code (the 0.01 is double precision).
uint32_t encodePercent(int percent);
}  // namespace NetFieldCodes
