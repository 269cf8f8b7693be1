#pragma once
// One axis-aligned box of a collision shape's tree, in shape coordinates.
#include <memory>
#include <vector>

#include "kernel/Vec3.h"

class CollisionShape;

class CollisionBoxNode {
public:
    // Extra height given to a split side that is flat on an axis.
    static constexpr float kFlatSideGrowth = 5.0f;

    CollisionBoxNode* parent = nullptr;
    const CollisionShape* shape = nullptr;
    int depth = 0;
    Vec3 origin;  // minimum corner
    Vec3 size;    // each component at least 1
    // Corners relative to the origin: (0,y,z) (x,y,z) (x,0,z) (0,0,z) (0,y,0) (x,y,0) (x,0,0) (0,0,0).
    Vec3 corners[8];
    std::unique_ptr<CollisionBoxNode> low;
    std::unique_ptr<CollisionBoxNode> high;

    bool isLeaf() const { return !low && !high; }
    Vec3 centre() const { return origin + size * 0.5f; }

    // Builds the subtree over the points inside [minimum, maximum]; counts leaves.
    static std::unique_ptr<CollisionBoxNode> build(const std::vector<Vec3>& points, const Vec3& minimum,
                                                   const Vec3& maximum, int depth, int maxDepth,
                                                   CollisionBoxNode* parent, const CollisionShape* shape,
                                                   int& leafCount);
    // Every leaf, low side first.
    void collectLeaves(std::vector<const CollisionBoxNode*>& out) const;
};
