/*
 * Gives the BoundingVolume base a list of one sphere, its centre left at the default.
 */
#include "kernel/SphereVolume.h"

namespace {
std::vector<SphereRecord> oneSphere(float radius) {
    SphereRecord s;
    s.radius = radius;
    return {s};
}
}  // namespace

SphereVolume::SphereVolume(float radius, const Pose& pose) : BoundingVolume(oneSphere(radius), pose) {}
