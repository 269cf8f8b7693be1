#pragma once
// The named collision shapes of an engine and one instance per collision object; the
// box-tree overlap test and the vertex queries used for ground contact.
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "CEntity/CollisionShape.h"
#include "CEntity/CollisionShapeInstance.h"
#include "CEntity/CollisionTypes.h"

class CollisionShapeSet {
public:
    // Leaf corners of the most detailed tree: 16 leaves of 8 corners.
    static constexpr int kScratchVertices = 128;

    // An instance of the named shape for the id (replacing one the id had), building the
    // shape from the vertices when no shape of that name exists yet. Null when the shape
    // cannot be built (no vertices, or a name too long to store).
    CollisionShapeInstance* instanceFor(const float* vertices, int vertexCount, std::string_view name, int id,
                                        int detail);
    CollisionShapeInstance* instance(int id);
    void removeInstance(int id);
    void removeAllInstances();
    void destroyShapes();

    int shapeCount() const { return static_cast<int>(shapes_.size()); }
    int instanceCount() const { return static_cast<int>(instances_.size()); }
    const CollisionShape* findShape(std::string_view name) const;

    static float squaredRadius(const CollisionShapeInstance& inst) { return inst.shape->squaredRadius(); }
    static Vec3 size(const CollisionShapeInstance& inst) { return inst.shape->size(); }

    // True when the two box trees overlap under the instances' stored poses; then writes
    // both contact centres (leaf box centres in each shape's own coordinates).
    static bool overlap(const CollisionShapeInstance& a, const CollisionShapeInstance& b, CollisionPair& contact);

    bool lowestPoint(int id, Vec3& world, Vec3& local);
    // Below mode on: every vertex under the height; off: the vertices at the lowest height.
    bool verticesBelow(int id, std::vector<ShapeVertex>& result, float height, bool belowMode);
    // Writes up to kScratchVertices vertices under the height into buffer.
    bool contactVertices(int id, ShapeVertex* buffer, int& count, float height);

private:
    // Fills the scratch buffer with every leaf corner placed by the instance; the count.
    int placeVertices(const CollisionShapeInstance& inst);

    std::vector<std::unique_ptr<CollisionShape>> shapes_;
    std::map<int, CollisionShapeInstance> instances_;
    ShapeVertex scratch_[kScratchVertices];
};
