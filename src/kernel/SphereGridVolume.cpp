/*
 * Fills a box-shaped lattice with equal spheres and hands the list to the BoundingVolume base.
 */
#include "kernel/SphereGridVolume.h"

namespace {
std::vector<SphereRecord> grid(float r, int nx, int ny, int nz) {
    std::vector<SphereRecord> spheres;
    if (nx < 1 || ny < 1 || nz < 1) return spheres;
    // Widened before multiplying, so the product is not computed in int.
    spheres.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz));
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                SphereRecord s;
                s.radius = r;
                // Neighbouring centres lie 2r apart, symmetric about 0: nx = 3 and r = 1 give x =
                // -2, 0, 2.
                s.localCentre = Vec3(-nx * r + r + 2.0f * r * i, -ny * r + r + 2.0f * r * j, -nz * r + r + 2.0f * r * k);
                spheres.push_back(s);
            }
    return spheres;
}
}  // namespace

SphereGridVolume::SphereGridVolume(float cellRadius, int nx, int ny, int nz, const Pose& pose)
    : BoundingVolume(grid(cellRadius, nx, ny, nz), pose) {}
