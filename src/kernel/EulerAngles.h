#pragma once
// An attitude triple in the order pitch, roll, yaw. Zero attitude looks along +y;
// positive pitch raises the nose, positive roll lowers the right wing, positive yaw turns
// the nose from +y towards +x.
#include "kernel/Angle.h"
#include "kernel/Vec3.h"

class EulerAngles {
public:
    Angle pitch, roll, yaw;

    EulerAngles() = default;
    EulerAngles(Angle p, Angle r, Angle y) : pitch(p), roll(r), yaw(y) {}

    static const EulerAngles& zero();
    // Each component of v wrapped as an Angle, in order.
    static EulerAngles fromVector(const Vec3& v) { return EulerAngles(Angle(v.x), Angle(v.y), Angle(v.z)); }

    // Component i: 0 pitch, 1 roll, 2 yaw.
    Angle& operator[](int i) { return i == 0 ? pitch : (i == 1 ? roll : yaw); }
    const Angle& operator[](int i) const { return i == 0 ? pitch : (i == 1 ? roll : yaw); }

    friend EulerAngles operator+(const EulerAngles& a, const EulerAngles& b) {
        return EulerAngles(a.pitch + b.pitch, a.roll + b.roll, a.yaw + b.yaw);
    }
    friend EulerAngles operator-(const EulerAngles& a, const EulerAngles& b) {
        return EulerAngles(a.pitch - b.pitch, a.roll - b.roll, a.yaw - b.yaw);
    }
    friend EulerAngles operator*(const EulerAngles& a, float s) {
        return EulerAngles(a.pitch * s, a.roll * s, a.yaw * s);
    }
};
