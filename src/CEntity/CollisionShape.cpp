/*
 * Turns a model's raw vertices into a named box tree: build gathers the points, finds their lowest
 * and highest corners and hands both to CollisionBoxNode::build.
 */
#include "CEntity/CollisionShape.h"

#include <algorithm>
#include <vector>

#include "CEntity/CollisionTypes.h"

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::unique_ptr<CollisionShape> CollisionShape::build(const float* vertices, int vertexCount, std::string_view name,
                                                      int detail) {
    if (!vertices || vertexCount <= 0 || !nameFits(name)) return nullptr;
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const float* v = vertices + static_cast<std::size_t>(i) * kModelVertexFloats;
        // A vertex (1, 2, 3) becomes the point (1, 3, 2).
        points.emplace_back(v[0], v[2], v[1]);
    }
    // Starting from a real point, not zero, keeps the box tight for a model away from the origin;
    // the count check above guarantees one.
    Vec3 lo = points.front(), hi = points.front();
    for (const Vec3& p : points) {
        lo.x = std::min(lo.x, p.x); lo.y = std::min(lo.y, p.y); lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x); hi.y = std::max(hi.y, p.y); hi.z = std::max(hi.z, p.z);
    }
    // Both -1 and 9 become 4, while 0 stays 0.
    if (detail < 0 || detail > kMaxDetail) detail = kMaxDetail;

    std::unique_ptr<CollisionShape> shape(new CollisionShape());
    shape->name_ = std::string(name);
    shape->root_ = CollisionBoxNode::build(points, lo, hi, 0, detail, nullptr, shape.get(), shape->leafCount_);
    return shape;
}

bool CollisionShape::isNamed(std::string_view name) const {
    // The size test must come first, since std::equal reads as many characters from name_ as name
    // has.
    return name.size() == name_.size() &&
           std::equal(name.begin(), name.end(), name_.begin(), [](char a, char b) { return lower(a) == lower(b); });
}
