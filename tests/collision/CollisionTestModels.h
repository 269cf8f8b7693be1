#pragma once
// Model vertex buffers for the collision tests and benchmarks (eight floats per vertex,
// model axes: shape x = model x, shape y = model z, shape z = model y).
#include <vector>

#include "CEntity/CollisionTypes.h"

namespace collision_test {

inline void pushVertex(std::vector<float>& v, float x, float y, float z) {
    v.insert(v.end(), {x, y, z, 0, 0, 0, 0, 0});
}

// A box with shape-coordinate minimum corner lo and maximum hi.
inline std::vector<float> boxModel(Vec3 lo, Vec3 hi) {
    std::vector<float> v;
    for (int i = 0; i < 8; ++i) {
        const float sx = (i & 1) ? hi.x : lo.x, sy = (i & 2) ? hi.y : lo.y, sz = (i & 4) ? hi.z : lo.z;
        pushVertex(v, sx, sz, sy);
    }
    return v;
}

// n vertices spread over a box of shape size (w, l, h) centred on the origin.
inline std::vector<float> cloudModel(int n, float w, float l, float h) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>((i * 37) % 101) / 100.0f - 0.5f;
        const float b = static_cast<float>((i * 53) % 97) / 96.0f - 0.5f;
        const float c = static_cast<float>((i * 71) % 89) / 88.0f - 0.5f;
        pushVertex(v, a * w, c * h, b * l);
    }
    return v;
}

inline int vertexCount(const std::vector<float>& v) { return static_cast<int>(v.size()) / kModelVertexFloats; }

inline CollisionPose poseAt(float x, float y, float z, float pitch = 0, float roll = 0, float yaw = 0) {
    CollisionPose p;
    p.position = Vec3(x, y, z);
    p.attitude = Vec3(pitch, roll, yaw);
    return p;
}

}  // namespace collision_test
