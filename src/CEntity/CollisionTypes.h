#pragma once
// Plain records exchanged between the collision manager, the engine and the shape set.
// The engine is pure geometry: nothing here knows of entities.
#include <cstdint>

#include "kernel/Vec3.h"

// Row-major 3x3 float matrix. A shape-coordinate point v goes to the world at
// position + M·v (each row dotted with v).
struct CollisionMatrix {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    static CollisionMatrix identity() { return CollisionMatrix(); }
    // M = Rz(yaw) · Rx(pitch) · Ry(roll).
    static CollisionMatrix fromAttitude(float pitch, float roll, float yaw);

    float at(int row, int col) const { return m[row * 3 + col]; }
    Vec3 apply(const Vec3& v) const {
        return Vec3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                    m[6] * v.x + m[7] * v.y + m[8] * v.z);
    }
    // Mᵀ·v: a world direction expressed in this frame.
    Vec3 applyTransposed(const Vec3& v) const {
        return Vec3(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
    CollisionMatrix operator*(const CollisionMatrix& o) const;
    CollisionMatrix transposed() const;
};

// A pose as handed to the engine: position, orientation, attitude (pitch, roll, yaw).
struct CollisionPose {
    Vec3 position;
    CollisionMatrix orientation;
    Vec3 attitude;  // x pitch, y roll, z yaw
};

// Linear velocity and speed of an object, written by the engine's update.
struct CollisionMotion {
    Vec3 velocity;
    float speed = 0.0f;
};

// Parameters of an active object (kind byte and two floats).
struct CollisionActiveParams {
    std::uint8_t kind = 0;
    float first = 30.0f;
    float second = 1.0f;
};

// One colliding pair: ids in the order tested, and the centres of the leaf boxes that
// touched in each object's own shape coordinates ((0, 0, 0) when the spheres decided).
struct CollisionPair {
    int idA = -1;
    int idB = -1;
    Vec3 centreA;
    Vec3 centreB;
};

// A shape vertex placed in the world, with the vertex in shape coordinates.
struct ShapeVertex {
    Vec3 world;
    Vec3 local;
};

// Model vertices come as records of eight floats, the first three being x, y, z.
inline constexpr int kModelVertexFloats = 8;
