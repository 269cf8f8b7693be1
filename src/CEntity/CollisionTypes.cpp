/*
 * Builds and combines the rotation matrices that carry shape coordinates into the world.
 */
#include "CEntity/CollisionTypes.h"

#include <cmath>

namespace {
CollisionMatrix rows(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    CollisionMatrix r;
    r.m[0] = a; r.m[1] = b; r.m[2] = c;
    r.m[3] = d; r.m[4] = e; r.m[5] = f;
    r.m[6] = g; r.m[7] = h; r.m[8] = i;
    return r;
}
}  // namespace

// Angles are in radians. The rightmost factor acts first: roll about y, pitch about x, then yaw
// about z. A yaw of 90 degrees takes (0, 1, 0) to (1, 0, 0), and a positive pitch turns the y axis
// towards negative z.
CollisionMatrix CollisionMatrix::fromAttitude(float pitch, float roll, float yaw) {
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    const float cw = std::cos(yaw), sw = std::sin(yaw);
    const CollisionMatrix rx = rows(1, 0, 0, 0, cp, sp, 0, -sp, cp);
    const CollisionMatrix ry = rows(cr, 0, -sr, 0, 1, 0, sr, 0, cr);
    const CollisionMatrix rz = rows(cw, sw, 0, -sw, cw, 0, 0, 0, 1);
    return rz * rx * ry;
}

CollisionMatrix CollisionMatrix::operator*(const CollisionMatrix& o) const {
    CollisionMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i * 3 + j] = at(i, 0) * o.at(0, j) + at(i, 1) * o.at(1, j) + at(i, 2) * o.at(2, j);
    return r;
}

// Equals the inverse only for a pure rotation.
CollisionMatrix CollisionMatrix::transposed() const {
    return rows(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}
