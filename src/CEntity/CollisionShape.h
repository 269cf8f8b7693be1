#pragma once
// A named tree of boxes built once from a model's vertices and shared by every collision
// object that names the same model.
#include <memory>
#include <string>
#include <string_view>

#include "CEntity/CollisionBoxNode.h"

class CollisionShape {
public:
    // Room for the stored name including its terminating NUL.
    static constexpr std::size_t kNameCapacity = 128;
    static constexpr int kMaxDetail = 4;

    // Builds from model vertices (kModelVertexFloats floats each, x y z first); the model's
    // second and third axes are exchanged. Null when there are no vertices or the name does
    // not fit.
    static std::unique_ptr<CollisionShape> build(const float* vertices, int vertexCount, std::string_view name,
                                                 int detail);

    const std::string& name() const { return name_; }
    const CollisionBoxNode& root() const { return *root_; }
    int leafCount() const { return leafCount_; }
    // Squared length of the root box's size vector.
    float squaredRadius() const { return root_->size.lengthSquared(); }
    const Vec3& size() const { return root_->size; }
    bool isNamed(std::string_view name) const;

    static bool nameFits(std::string_view name) { return name.size() < kNameCapacity; }

private:
    CollisionShape() = default;
    std::string name_;
    std::unique_ptr<CollisionBoxNode> root_;
    int leafCount_ = 0;
};
