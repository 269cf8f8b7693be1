/*
 * Rotates vectors with a matrix whose axes differ in order and sign from those of Vec3, so both
 * rotate methods swap and negate components on the way in and out.
 */
#include "kernel/Matrix3d.h"

#include <cmath>

// Zero angles give the diagonal (1, -1, -1), not the identity; rotateVector's sign changes cancel
// it, so (1, 2, 3) comes back as (1, 2, 3).
Matrix3d Matrix3d::fromEuler(double pitch, double roll, double yaw) {
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    Matrix3d r;
    r.m[0][0] = cy * cp;                 r.m[0][1] = -sy * cp;                 r.m[0][2] = sp;
    r.m[1][0] = sr * cy * sp - cr * sy;  r.m[1][1] = -cr * cy - sr * sy * sp;  r.m[1][2] = -sr * cp;
    r.m[2][0] = cr * cy * sp + sr * sy;  r.m[2][1] = sr * cy - cr * sy * sp;   r.m[2][2] = -cr * cp;
    return r;
}

Vec3 Matrix3d::rotateVector(const Vec3& v) const {
    const double s[3] = {v.y, -double(v.x), v.z};
    double o[3];
    for (int i = 0; i < 3; ++i) o[i] = m[i][0] * s[0] + m[i][1] * s[1] + m[i][2] * s[2];
    return Vec3(float(o[1]), float(o[0]), float(-o[2]));
}

Vec3 Matrix3d::rotateVectorInverse(const Vec3& v) const {
    const double p[3] = {v.y, v.x, -double(v.z)};
    double q[3];
    // Reading m by columns applies the transpose, which is the inverse only while m is a pure
    // rotation.
    for (int i = 0; i < 3; ++i) q[i] = m[0][i] * p[0] + m[1][i] * p[1] + m[2][i] * p[2];
    return Vec3(float(-q[1]), float(q[0]), float(q[2]));
}
