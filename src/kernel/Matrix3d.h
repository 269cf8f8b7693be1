#pragma once
// 3x3 double rotation, row-major, built from (pitch, roll, yaw).
#include "kernel/Vec3.h"

class Matrix3d {
public:
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Matrix3d fromEuler(double pitch, double roll, double yaw);
    // s = (v.y, -v.x, v.z); o = M*s; result (o.y, o.x, -o.z).
    Vec3 rotateVector(const Vec3& v) const;
    // Undoes rotateVector exactly (within rounding): p = (v.y, v.x, -v.z); q = M^T*p;
    // result (-q.y, q.x, q.z).
    Vec3 rotateVectorInverse(const Vec3& v) const;
};
