#pragma once
// 4x4 float transform, row-major, used with row vectors: a point is [x y z 1] times the
// matrix. Rows 0..2 are the transformed axes, row 3 the translation; the fourth column is
// carried along but never read by the point transform. A new matrix is the identity.
#include "kernel/Angle.h"
#include "kernel/Pose.h"

class Matrix4 {
public:
    float m[16];

    Matrix4() { setIdentity(); }

    void setIdentity();
    // Row 3 += x*row0 + y*row1 + z*row2: a move along the matrix's own axes.
    void translateLocal(const Vec3& v) { translateLocalXYZ(v.x, v.y, v.z); }
    void translateLocalXYZ(float x, float y, float z);
    void rotateAboutZ(Angle a);
    void rotateAboutX(Angle a);
    void rotateAboutY(Angle a);
    // About z by a[2], then x by a[0], then y by a[1].
    void rotateEuler(const EulerAngles& a);

    // Identity, moved to the position, then turned about z by the negated yaw, about x by
    // the pitch and about y by the roll.
    static Matrix4 fromPose(const Pose& pose);
    static Matrix4 fromPose(const Vec3& position, Angle yaw, Angle pitch, Angle roll);
    // Position from row 3; attitude (atan2(m6, m10), asin(-m2), atan2(m1, m0)). For a matrix
    // built by fromPose from a yaw alone this reads the yaw back negated.
    Pose toPose() const;

    // out = a * b (a applied first with row vectors); out may alias a or b.
    static void multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
    void transpose();

    float& operator()(int row, int col) { return m[4 * row + col]; }
    float operator()(int row, int col) const { return m[4 * row + col]; }
};

void transformPoint(Vec3& out, const Vec3& p, const Matrix4& mat);
inline Vec3 transformPoint(const Vec3& p, const Matrix4& mat) { Vec3 o; transformPoint(o, p, mat); return o; }

// The unit vector (0,1,0) turned by the rotation part of Matrix4::fromPose.
Vec3 forwardVector(const EulerAngles& attitude);
// Attitude that looks along the unit direction dir with up as the reference up vector.
EulerAngles lookAtAngles(const Vec3& up, const Vec3& dir);
