/*
 * Covers a cone with a chain of spheres, computed in full before the BoundingVolume base is
 * constructed from it.
 */
#include "kernel/SphereConeVolume.h"

#include <cmath>

#include "kernel/Angle.h"
#include "platform/dbg.h"

namespace {
std::vector<SphereRecord> chain(float halfAngleDegrees, float a, float b, float c) {
    std::vector<SphereRecord> spheres;
    SphereRecord first;
    first.radius = a;
    spheres.push_back(first);

    Angle theta;
    theta.setFromDegrees(halfAngleDegrees);
    double s = std::sin(static_cast<double>(theta.value()));
    if (!(s > 0.0) || !(c > 1.0f)) {
        plat::dbg::debugOut("SphereConeVolume: degenerate cone, one sphere kept\n");
        return spheres;
    }
    // Distance from the cone's apex to the first centre. As a = d0 * s * c, the radius is c times
    // the centre's distance to the cone's side.
    double d0 = a / (s * c);
    double end = d0 + b;
    double t = 1.0 / c;
    double A = -std::sqrt(1.0 - t * t);
    double B = t * std::sqrt(1.0 - s * s) + s * A;
    double E = std::sqrt(1.0 - B * B);
    double t2 = -2.0 * t * A;
    double k = t2 * E + B * std::sqrt(1.0 - t2 * t2);
    double q = k / B;
    // A wide cone or a large c can bring B to zero or below, which makes q infinite or at most 1.
    if (!std::isfinite(q) || !(q > 1.0)) {
        plat::dbg::debugOut("SphereConeVolume: degenerate cone, one sphere kept\n");
        return spheres;
    }
    // The step that passes end is counted but gets no sphere: d0 = 1, b = 5, q = 2 tries 2, 4, 8,
    // so n = 3 and m = 1, 2 are stored.
    int n = 0;
    for (double d = d0; n < SphereConeVolume::kMaxSpheres;) {
        d *= q;
        ++n;
        if (d > end) break;
    }
    double scale = 1.0;
    for (int m = 1; m < n; ++m) {
        scale *= q;
        SphereRecord sphere;
        sphere.radius = static_cast<float>(a * scale);
        sphere.localCentre = Vec3(0.0f, static_cast<float>(d0 * scale - d0), 0.0f);
        spheres.push_back(sphere);
    }
    return spheres;
}
}  // namespace

SphereConeVolume::SphereConeVolume(float halfAngleDegrees, float firstRadius, float length, float factor, const Pose& pose)
    : BoundingVolume(chain(halfAngleDegrees, firstRadius, length, factor), pose) {}
