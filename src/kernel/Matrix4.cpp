/*
 * Builds row-vector transforms by changing the rows in place, and converts between them, poses and
 * viewing directions. Each rotation mixes two of the rows 0 to 2 and leaves the translation in row
 * 3 alone. A later call works along the axes the earlier calls have already turned, so the order
 * of calls is part of the result.
 */
#include "kernel/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace {
// dst_row <- c*dst_row + s*other_row, other_row <- c*other_row - s*dst_row (from the old rows).
void mixRows(float* m, int a, int b, float c, float s) {
    for (int j = 0; j < 4; ++j) {
        // Both old values are read first, because the second assignment still needs ra after row a
        // is overwritten.
        float ra = m[4 * a + j], rb = m[4 * b + j];
        m[4 * a + j] = c * ra + s * rb;
        m[4 * b + j] = c * rb - s * ra;
    }
}
float clampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }
}  // namespace

void Matrix4::setIdentity() {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix4::translateLocalXYZ(float x, float y, float z) {
    for (int j = 0; j < 4; ++j) m[12 + j] += x * m[j] + y * m[4 + j] + z * m[8 + j];
}

void Matrix4::rotateAboutZ(Angle a) {
    mixRows(m, 0, 1, std::cos(a.value()), std::sin(a.value()));
}

void Matrix4::rotateAboutX(Angle a) {
    mixRows(m, 1, 2, std::cos(a.value()), std::sin(a.value()));
}

void Matrix4::rotateAboutY(Angle a) {
    // row0 <- c*row0 - s*row2; row2 <- c*row2 + s*row0
    mixRows(m, 0, 2, std::cos(a.value()), -std::sin(a.value()));
}

// Takes the yaw as it stands, while fromPose negates it, so the two turn opposite ways for the
// same angles.
void Matrix4::rotateEuler(const EulerAngles& a) {
    rotateAboutZ(a.yaw);
    rotateAboutX(a.pitch);
    rotateAboutY(a.roll);
}

Matrix4 Matrix4::fromPose(const Pose& pose) {
    return fromPose(pose.position, pose.angles.yaw, pose.angles.pitch, pose.angles.roll);
}

Matrix4 Matrix4::fromPose(const Vec3& position, Angle yaw, Angle pitch, Angle roll) {
    Matrix4 r;
    // The move comes while the axes are still the identity, so row 3 becomes the position itself;
    // after the turns it would run along the turned axes.
    r.translateLocal(position);
    r.rotateAboutZ(yaw.negated());
    r.rotateAboutX(pitch);
    r.rotateAboutY(roll);
    return r;
}

Pose Matrix4::toPose() const {
    Pose p;
    p.position = Vec3(m[12], m[13], m[14]);
    p.angles.pitch = Angle(safeAtan2(m[6], m[10]));
    // Rounding can push the element just past 1, where asin would give NaN.
    p.angles.roll = Angle(std::asin(clampUnit(-m[2])));
    p.angles.yaw = Angle(safeAtan2(m[1], m[0]));
    return p;
}

void Matrix4::multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
            r[4 * i + j] = s;
        }
    std::copy(r, r + 16, out.m);
}

void Matrix4::transpose() {
    // Starting j above the diagonal swaps each pair once; a full loop would swap it back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(m[4 * i + j], m[4 * j + i]);
}

void transformPoint(Vec3& out, const Vec3& p, const Matrix4& mat) {
    const float* m = mat.m;
    // The result is built apart from out, so out may be the same object as p.
    Vec3 r(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
           p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
           p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    out = r;
}

Vec3 forwardVector(const EulerAngles& attitude) {
    Matrix4 r;
    r.rotateAboutZ(attitude.yaw.negated());
    r.rotateAboutX(attitude.pitch);
    r.rotateAboutY(attitude.roll);
    return Vec3(r.m[4], r.m[5], r.m[6]);
}

// Pitch and yaw follow from dir alone: (1, 0, 0) gives pitch 0 and yaw a quarter turn. Roll comes
// from up x dir, carried into the frame where that yaw and pitch are undone.
EulerAngles lookAtAngles(const Vec3& up, const Vec3& dir) {
    Angle pitch(std::asin(clampUnit(dir.z)));
    Angle yaw(safeAtan2(dir.x, dir.y));
    Vec3 w = up.cross(dir);
    Matrix4 r;
    // With row vectors the call made last acts first, so w loses its yaw and then its pitch.
    r.rotateAboutX(pitch.negated());
    r.rotateAboutZ(yaw);
    Vec3 wr(w.x * r.m[0] + w.y * r.m[4] + w.z * r.m[8],
            w.x * r.m[1] + w.y * r.m[5] + w.z * r.m[9],
            w.x * r.m[2] + w.y * r.m[6] + w.z * r.m[10]);
    float d = clampUnit(-wr.x);
    float roll = std::acos(d);
    // acos gives only 0 to pi; the z component tells which side the roll is on.
    if (wr.z < 0.0f) roll = -roll;
    return EulerAngles(pitch, Angle(roll), yaw);
}
