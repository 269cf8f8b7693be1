/*
 * Places an object's spheres in the world and tests volumes for contact, coarse test first.
 * setPose() refreshes the world centres and the enclosing sphere together, and the tests read only
 * those stored results, so a moved object must go through it before it is tested.
 */
#include "kernel/BoundingVolume.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernel/Matrix4.h"

BoundingVolume::BoundingVolume(std::vector<SphereRecord> spheres, const Pose& pose) : _spheres(std::move(spheres)) {
    setPose(pose);
}

BoundingVolume::~BoundingVolume() = default;

void BoundingVolume::setPose(const Pose& pose) {
    _pose = pose;
    Matrix4 m;
    m.translateLocal(pose.position);
    m.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
    for (SphereRecord& s : _spheres) transformPoint(s.worldCentre, s.localCentre, m);
    computeEnclosing();
}

void BoundingVolume::computeEnclosing() {
    // The radius is the farthest reach along a single axis, not a true distance. One sphere at (3,
    // 4, 0) with radius 1 reaches 4, 5 and 1, giving 5, though its far point lies 6 away; the
    // sqrt(3) in spheresTouch() covers that (8.66).
    float radius = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float upper = 0.0f, lower = 0.0f;
        for (const SphereRecord& s : _spheres) {
            upper = std::max(upper, s.localCentre[axis] + s.radius);
            lower = std::min(lower, s.localCentre[axis] - s.radius);
        }
        radius = std::max(radius, std::max(upper, std::fabs(lower)));
    }
    _enclosing.radius = radius;
    _enclosing.localCentre = Vec3();
    _enclosing.worldCentre = _pose.position;
}

bool BoundingVolume::intersects(const BoundingVolume& other, bool deep) const {
    if (!spheresTouch(_enclosing.radius, _enclosing.worldCentre, other._enclosing.radius, other._enclosing.worldCentre))
        return false;
    if (!deep) return true;
    for (const SphereRecord& s : other._spheres)
        if (intersects(s, true)) return true;
    return false;
}

bool BoundingVolume::intersects(const SphereRecord& sphere, bool deep) const {
    if (!spheresTouch(_enclosing.radius, _enclosing.worldCentre, sphere.radius, sphere.worldCentre)) return false;
    if (!deep) return true;
    for (const SphereRecord& t : _spheres)
        if (spheresTouch(t.radius, t.worldCentre, sphere.radius, sphere.worldCentre)) return true;
    return false;
}
