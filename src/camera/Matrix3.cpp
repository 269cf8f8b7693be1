/*
 * Builds a rotation from three angles in radians and applies it forwards or backwards. The
 * transpose of a rotation is its inverse, so transformTransposed undoes transform without a second
 * matrix. The Vec3 forms pass through the array forms, which hold the only arithmetic.
 */
#include "camera/Matrix3.h"

#include <cmath>

// Yaw is applied first, then pitch, then roll; at yaw 90 degrees with the others 0, the world
// vector (0, 1, 0) becomes (1, 0, 0) in body axes.
Matrix3 Matrix3::fromEuler(float roll, float pitch, float yaw) {
    const float cr = std::cos(roll), sr = std::sin(roll);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    Matrix3 r;
    r.m[0] = cp * cy;
    r.m[1] = cp * sy;
    r.m[2] = -sp;
    r.m[3] = sr * sp * cy - cr * sy;
    r.m[4] = sr * sp * sy + cr * cy;
    r.m[5] = sr * cp;
    r.m[6] = cr * sp * cy + sr * sy;
    r.m[7] = cr * sp * sy - sr * cy;
    r.m[8] = cr * cp;
    return r;
}

void Matrix3::transform(const Matrix3& a, const float* v, float* out) {
    const float x = v[0], y = v[1], z = v[2];
    out[0] = a.m[0] * x + a.m[1] * y + a.m[2] * z;
    out[1] = a.m[3] * x + a.m[4] * y + a.m[5] * z;
    out[2] = a.m[6] * x + a.m[7] * y + a.m[8] * z;
}

void Matrix3::transformTransposed(const Matrix3& a, const float* v, float* out) {
    // Copying the input first is what allows out to be the same array as v.
    const float x = v[0], y = v[1], z = v[2];
    out[0] = a.m[0] * x + a.m[3] * y + a.m[6] * z;
    out[1] = a.m[1] * x + a.m[4] * y + a.m[7] * z;
    out[2] = a.m[2] * x + a.m[5] * y + a.m[8] * z;
}

Vec3 Matrix3::transform(const Matrix3& a, const Vec3& v) {
    const float in[3] = {v.x, v.y, v.z};
    float out[3];
    transform(a, in, out);
    return Vec3(out[0], out[1], out[2]);
}

Vec3 Matrix3::transformTransposed(const Matrix3& a, const Vec3& v) {
    const float in[3] = {v.x, v.y, v.z};
    float out[3];
    transformTransposed(a, in, out);
    return Vec3(out[0], out[1], out[2]);
}
