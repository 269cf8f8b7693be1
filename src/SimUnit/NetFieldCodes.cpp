#include "SimUnit/NetFieldCodes.h"

#include <cmath>

namespace NetFieldCodes {
namespace {
constexpr float kPositionScale = 1.0485755f;
constexpr float kPositionUnit = 0.9536748f;
constexpr float kDegreesPerRadian = 57.295784f;
constexpr float kAngleScale = 1.4194444f;
constexpr float kAngleUnit = 0.704501f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kTimeScale = 167.77216f;
constexpr float kTimeUnit = 0.005960465f;
constexpr float kFractionScale = 51.1f;
constexpr float kFractionUnit = 0.019569471f;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// 2^63: every long double of smaller magnitude converts to int64_t.
constexpr long double kInt64Edge = 9223372036854775808.0L;

uint32_t mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Below 2^29 a whole number of degrees times a single-precision constant is exact in double,
// as is any product of two floats: then double gives every bit the extended precision gives,
// without its slow conversions. NaN fails the test and takes the extended path.
constexpr double kExactInDouble = 536870912.0;
}  // namespace

int32_t signExtend(uint32_t field, int bits) {
    if (bits >= 32) return int32_t(field);
    const uint32_t m = mask(bits);
    field &= m;
    return (field & (1u << (bits - 1))) ? int32_t(field | ~m) : int32_t(field);
}

uint32_t truncateInto(long double value, int bits) {
    if (!std::isfinite(value)) return 0;
    // Within the 64-bit range the conversion truncates toward zero and its two's-complement low
    // bits are that remainder: the common case, without the slow extended-precision fmod.
    if (value > -kInt64Edge && value < kInt64Edge) return uint32_t(uint64_t(static_cast<int64_t>(value))) & mask(bits);
    // The remainder by 2^32 is exact and keeps the low bits of the integer part.
    long double t = std::fmod(std::trunc(value), 4294967296.0L);
    if (t < 0) t += 4294967296.0L;
    return uint32_t(static_cast<uint64_t>(t)) & mask(bits);
}

uint32_t encodePosition(float metres) {
    const double product = double(metres) * double(kPositionScale);
    if (std::fabs(product) < kExactInDouble) return uint32_t(uint64_t(static_cast<int64_t>(product))) & mask(kPositionBits);
    return truncateInto((long double)metres * kPositionScale, kPositionBits);
}

float decodePosition(uint32_t code) {
    return float((long double)signExtend(code, kPositionBits) * kPositionUnit);
}

uint32_t encodeAngle(float radians) {
    if (const double p = double(radians) * double(kDegreesPerRadian); std::fabs(p) < kExactInDouble) {
        const double scaled = double(static_cast<int64_t>(p)) * double(kAngleScale);
        return uint32_t(uint64_t(static_cast<int64_t>(scaled))) & mask(kAngleBits);
    }
    const long double product = (long double)radians * kDegreesPerRadian;
    long double degrees = 0.0L;
    if (product > -kInt64Edge && product < kInt64Edge) degrees = (long double)static_cast<int64_t>(product);
    else if (std::isfinite(product)) degrees = std::trunc(product);
    // Whole degrees far out of range wrap like any other field.
    return truncateInto(degrees * kAngleScale, kAngleBits);
}

float decodeAngle(uint32_t code) {
    // Ten bits times the unit stay far inside the 64-bit range: the conversion truncates.
    const long double degrees = (long double)static_cast<int64_t>((long double)signExtend(code, kAngleBits) * kAngleUnit);
    double a = std::fmod(double(degrees * kRadiansPerDegree), kTwoPi);
    if (a > kPi) a -= kTwoPi;
    if (a <= -kPi) a += kTwoPi;
    return float(a);
}

uint32_t encodeTime(double seconds) { return truncateInto((long double)seconds * kTimeScale, kTimeBits); }

double decodeTime(uint32_t code) { return double((long double)signExtend(code, kTimeBits) * kTimeUnit); }

uint32_t encodeFraction(float value) { return truncateInto((long double)value * kFractionScale, kFractionBits); }

float decodeFraction(uint32_t code) {
    return float((long double)signExtend(code, kFractionBits) * kFractionUnit);
}

uint32_t encodePercent(int percent) {
    return truncateInto((long double)(percent * 0.01) * kFractionScale, kFractionBits);
}
}  // namespace NetFieldCodes
