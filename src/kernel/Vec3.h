/*
 * Provides a small value type for positions and directions. The named methods and the operators
 * share one implementation where they overlap: the operators call addInPlace, negated and equals,
 * and the free functions go through the operators. Lengths build on lengthSquared, and normalizing
 * on inverseLength.
 */
#pragma once
// Three floats x, y, z (z up). All operations are component-wise float arithmetic.
#include <cmath>

class Vec3 {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    Vec3& assign(float ax, float ay, float az) { x = ax; y = ay; z = az; return *this; }
    // Component i: 0 x, 1 y, 2 z; no check.
    float& at(int i) { return i == 0 ? x : (i == 1 ? y : z); }
    // An index other than 0 or 1 yields z. This overload returns a copy, so a const vector cannot
    // be changed through it.
    float at(int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return at(i); }
    float operator[](int i) const { return at(i); }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    // 1 / length, or 1 for the zero vector (so normalizing it keeps it zero).
    float inverseLength() const {
        float l = length();
        // The test avoids a division by zero; it also applies when the squares underflow to 0.
        return l == 0.0f ? 1.0f : 1.0f / l;
    }
    Vec3 normalized() const { float k = inverseLength(); return Vec3(x * k, y * k, z * k); }

    float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1). Swapping the operands flips the sign.
    Vec3 cross(const Vec3& o) const { return Vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    // The product is complete before out is written, so out may be this vector or o.
    void cross(Vec3& out, const Vec3& o) const { out = cross(o); }
    Vec3& addInPlace(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& scaleInPlace(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3 negated() const { return Vec3(-x, -y, -z); }
    // No check for a zero divisor.
    Vec3 divide(float s) const { return Vec3(x / s, y / s, z / s); }
    // Exact float comparison.
    bool equals(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }

    friend Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend Vec3 operator*(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
    friend Vec3 operator*(float s, const Vec3& v) { return Vec3(s * v.x, s * v.y, s * v.z); }
    Vec3 operator-() const { return negated(); }
    Vec3& operator+=(const Vec3& o) { return addInPlace(o); }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    // Follows float rules: 0 equals -0, and a vector holding a NaN does not equal itself.
    friend bool operator==(const Vec3& a, const Vec3& b) { return a.equals(b); }
};

// The shared zero vector.
const Vec3& zeroVector();

// As in the next two functions, the result is built before the assignment, so out may be one of
// the operands.
inline void vectorSum(Vec3& out, const Vec3& a, const Vec3& b) { out = a + b; }
inline void vectorTimesScalar(Vec3& out, const Vec3& v, float s) { out = v * s; }
inline void scalarTimesVector(Vec3& out, float s, const Vec3& v) { out = s * v; }
inline Vec3 vec3Subtract(const Vec3& a, const Vec3& b) { return a - b; }
// Saves the square root when distances are just compared: (0, 0, 0) and (3, 4, 0) give 25 here and
// 5 from vec3Distance.
inline float squaredDistance(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
inline float vec3Distance(const Vec3& a, const Vec3& b) { return (a - b).length(); }
