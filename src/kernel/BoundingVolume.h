#pragma once
// An object's shape as spheres fixed in its own frame, placed in the world by a pose, with
// one enclosing sphere for a quick first test. Every distance test counts a sphere as
// reaching sqrt(3) times its radius (a factor 3 on the squared sum of radii).
#include <vector>

#include "kernel/Pose.h"
#include "kernel/Vec3.h"

// One sphere: radius, centre in the object's frame, centre in the world. The enclosing
// sphere has the same form with a local centre of (0, 0, 0); it is also the 28-byte record
// that the spatial index keeps per entity.
struct SphereRecord {
    float radius = 0.0f;
    Vec3 localCentre;
    Vec3 worldCentre;
};

class BoundingVolume {
public:
    // No spheres, zero enclosing sphere, zero pose.
    BoundingVolume() = default;
    BoundingVolume(std::vector<SphereRecord> spheres, const Pose& pose);
    BoundingVolume(const BoundingVolume&) = default;
    BoundingVolume& operator=(const BoundingVolume&) = default;
    virtual ~BoundingVolume();

    // Places every sphere by the pose and recomputes the enclosing sphere.
    void setPose(const Pose& pose);

    // Enclosing spheres first; with deep set, some sphere of the other volume must also
    // pass the sphere test against this volume.
    virtual bool intersects(const BoundingVolume& other, bool deep) const;
    // The sphere (its world centre) against this volume; a volume without spheres gives
    // false when deep.
    bool intersects(const SphereRecord& sphere, bool deep) const;

    const SphereRecord& enclosing() const { return _enclosing; }
    const Pose& pose() const { return _pose; }
    int count() const { return static_cast<int>(_spheres.size()); }
    const SphereRecord& sphere(int i) const { return _spheres[static_cast<size_t>(i)]; }

    // 3 * (ra + rb)^2 > squared distance of the centres.
    static bool spheresTouch(float ra, const Vec3& ca, float rb, const Vec3& cb) {
        float s = ra + rb;
        return 3.0f * s * s > squaredDistance(ca, cb);
    }

protected:
    void computeEnclosing();

    std::vector<SphereRecord> _spheres;
    SphereRecord _enclosing;
    Pose _pose;
};
