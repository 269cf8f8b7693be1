/*
 * Rotates points by Rodrigues' formula, either with matrices prepared once per axis or directly
 * for a single vector. Both need an axis of unit length and turn the same way: 90 degrees about +z
 * takes +x to +y.
 */
#include "kernel/AxisRotation.h"

#include <cmath>

AxisRotation::AxisRotation(const Vec3& ax) {
    const float a = ax.x, b = ax.y, c = ax.z;
    // This is the cross-product matrix of the axis with its signs reversed, which is why the
    // rotation subtracts the sine term.
    const float kk[3][3] = {{0.0f, c, -b}, {-c, 0.0f, a}, {b, -a, 0.0f}};
    const float v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            k[i][j] = kk[i][j];
            o[i][j] = v[i] * v[j];
        }
}

void AxisRotation::rotationFromAxisAngle(float step, const Vec3& pivot, Vec3& point, float count) const {
    const float angle = count * step;
    const float c = std::cos(angle), s = std::sin(angle), e = 1.0f - c;
    const Vec3 v = point - pivot;
    float r[3];
    for (int i = 0; i < 3; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j) {
            float mij = e * o[i][j] - s * k[i][j] + (i == j ? c : 0.0f);
            sum += mij * v[j];
        }
        r[i] = sum;
    }
    // The offset was rotated about the origin, so the pivot is added back.
    point = Vec3(pivot.x + r[0], pivot.y + r[1], pivot.z + r[2]);
}

void rotateAboutAxis(Vec3& out, const Vec3& v, const Vec3& k, float angle) {
    // The part of v along the axis stays unchanged; only the rest turns.
    const float b = v.dot(k);
    const Vec3 bk = k * b;
    const float c = std::cos(angle), s = std::sin(angle);
    out = bk + (v - bk) * c + k.cross(v) * s;
}
