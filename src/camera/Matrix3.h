#pragma once
// Small 3 x 3 float rotation helpers: nine floats, row-major, a rotation from reference
// (world) axes to body axes.
#include "kernel/Vec3.h"

struct Matrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    float operator()(int row, int column) const { return m[3 * row + column]; }

    // Rows (cos p cos y, cos p sin y, -sin p),
    //      (sin r sin p cos y - cos r sin y, sin r sin p sin y + cos r cos y, sin r cos p),
    //      (cos r sin p cos y + sin r sin y, cos r sin p sin y - sin r cos y, cos r cos p).
    static Matrix3 fromEuler(float roll, float pitch, float yaw);
    // out = M v; out may be v.
    static void transform(const Matrix3& matrix, const float* v, float* out);
    // out = transpose(M) v; out may be v.
    static void transformTransposed(const Matrix3& matrix, const float* v, float* out);
    static Vec3 transform(const Matrix3& matrix, const Vec3& v);
    static Vec3 transformTransposed(const Matrix3& matrix, const Vec3& v);
};
