/*
 * Builds a tree of axis-aligned boxes over a point set by halving each box at the middle of its
 * longest side. Points go to the low or high child by their place on that axis, and each child's
 * box is fitted anew to its own points. Leaves arise only at the depth limit, even for a single
 * point.
 */
#include "CEntity/CollisionBoxNode.h"

#include <algorithm>

namespace {
// Needs at least one point, since the first one seeds both corners.
void boundsOf(const std::vector<Vec3>& pts, Vec3& lo, Vec3& hi) {
    lo = hi = pts.front();
    for (const Vec3& p : pts) {
        lo.x = std::min(lo.x, p.x); lo.y = std::min(lo.y, p.y); lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x); hi.y = std::max(hi.y, p.y); hi.z = std::max(hi.z, p.z);
    }
    // Only a side with equal bounds grows, and only upward: points all at z = 2 get z bounds 2 and
    // 7.
    for (int a = 0; a < 3; ++a)
        if (lo[a] == hi[a]) hi[a] += CollisionBoxNode::kFlatSideGrowth;
}

// Ties go to the later axis, so a cube splits on z.
int splitAxis(const Vec3& s) {
    if (s.x > s.y) return s.x > s.z ? 0 : 2;
    return s.y > s.z ? 1 : 2;
}
}  // namespace

std::unique_ptr<CollisionBoxNode> CollisionBoxNode::build(const std::vector<Vec3>& points, const Vec3& minimum,
                                                          const Vec3& maximum, int depth, int maxDepth,
                                                          CollisionBoxNode* parent, const CollisionShape* shape,
                                                          int& leafCount) {
    auto node = std::make_unique<CollisionBoxNode>();
    node->parent = parent;
    node->shape = shape;
    node->depth = depth;
    node->origin = minimum;
    node->size = maximum - minimum;
    for (int a = 0; a < 3; ++a) node->size[a] = std::max(node->size[a], 1.0f);
    const float x = node->size.x, y = node->size.y, z = node->size.z;
    const Vec3 c[8] = {{0, y, z}, {x, y, z}, {x, 0, z}, {0, 0, z}, {0, y, 0}, {x, y, 0}, {x, 0, 0}, {0, 0, 0}};
    std::copy(std::begin(c), std::end(c), node->corners);

    if (depth >= maxDepth) {
        ++leafCount;
        return node;
    }
    const int axis = splitAxis(node->size);
    // The split uses the clamped size: points at 0 and 0.4 give a side of 1 and a split at 0.5, so
    // both go low and no high child is made.
    const float split = minimum[axis] + node->size[axis] * 0.5f;
    std::vector<Vec3> lowPts, highPts;
    for (const Vec3& p : points) (p[axis] >= split ? highPts : lowPts).push_back(p);
    Vec3 lo, hi;
    if (!lowPts.empty()) {
        boundsOf(lowPts, lo, hi);
        node->low = build(lowPts, lo, hi, depth + 1, maxDepth, node.get(), shape, leafCount);
    }
    if (!highPts.empty()) {
        boundsOf(highPts, lo, hi);
        node->high = build(highPts, lo, hi, depth + 1, maxDepth, node.get(), shape, leafCount);
    }
    // A node whose points all vanished cannot occur (it always holds at least one), so a
    // non-leaf here has at least one child.
    return node;
}

void CollisionBoxNode::collectLeaves(std::vector<const CollisionBoxNode*>& out) const {
    if (isLeaf()) {
        out.push_back(this);
        return;
    }
    if (low) low->collectLeaves(out);
    if (high) high->collectLeaves(out);
}
