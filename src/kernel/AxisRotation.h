#pragma once
// Rotation about a fixed unit axis (a, b, c), prepared once: K = [[0,c,-b],[-c,0,a],[b,-a,0]]
// and the outer product O = axis * axis^T.
#include "kernel/Vec3.h"

class AxisRotation {
public:
    float k[3][3];
    float o[3][3];

    AxisRotation() : AxisRotation(Vec3(0.0f, 0.0f, 1.0f)) {}
    explicit AxisRotation(const Vec3& unitAxis);

    // Turns point in place about the axis through pivot by count * step (right-handed):
    // point = pivot + (e*O - s*K + c*I) * (point - pivot), c = cos, s = sin, e = 1 - c.
    void rotationFromAxisAngle(float step, const Vec3& pivot, Vec3& point, float count) const;
};

// Rodrigues' form: out = b*k + cos(t)*(v - b*k) + sin(t)*(k x v), b = v.k.
void rotateAboutAxis(Vec3& out, const Vec3& v, const Vec3& unitAxis, float angle);
