#pragma once
// nx * ny * nz spheres of one radius r packed side by side around the origin; sphere (i, j, k)
// sits at (-nx*r + r + 2r*i, -ny*r + r + 2r*j, -nz*r + r + 2r*k), stored with i fastest.
#include "kernel/BoundingVolume.h"

class SphereGridVolume : public BoundingVolume {
public:
    // Counts below 1 give no spheres along that axis.
    SphereGridVolume(float cellRadius, int nx, int ny, int nz, const Pose& pose);
};
