#pragma once
// The collision objects of one engine: a fixed array of records, the passive and active
// lists and the candidate list of the last rebuild.
#include <array>
#include <cstdint>
#include <vector>

#include "CEntity/CollisionTypes.h"

class CollisionShapeInstance;

// One collision object. Its id is its index in the table.
struct CollisionObject {
    static constexpr int kNeverUsed = -2;
    static constexpr int kRemoved = -1;

    int id = kNeverUsed;
    bool active = false;
    std::uint32_t mask = 0;   // classes this object reacts to
    std::uint32_t cls = 0;    // this object's class bit
    Vec3 position;
    CollisionMatrix orientation;
    Vec3 attitude;            // pitch, roll, yaw
    Vec3 size;                // root box of the shape
    float radius = 0.0f;      // root box diagonal; 0 without a shape
    CollisionShapeInstance* shape = nullptr;
    std::uint32_t reserved = 0;
    Vec3 velocity;
    float speed = 0.0f;
};

class CollisionObjectTable {
public:
    static constexpr int kCapacity = 350;

    struct ActiveEntry {
        CollisionActiveParams params;
        int index = -1;
    };

    // The lists never grow past the capacity: reserved once, they allocate nothing later.
    CollisionObjectTable() {
        passive.reserve(kCapacity);
        active.reserve(kCapacity);
        candidates.reserve(kCapacity);
    }

    std::array<CollisionObject, kCapacity> records;
    // Records ever used since the last reset; freed ones below it are reused first.
    int count = 0;
    std::vector<int> passive;
    std::vector<ActiveEntry> active;
    std::vector<int> candidates;
    std::array<bool, kCapacity> isCandidate{};
    bool useShapes = false;
    bool secondFlag = false;  // kept for the engine's init signature; unused
    // Low enough that the first detection rebuilds.
    float lastRebuild = -1.0e30f;

    bool isValid(int id) const {
        return id >= 0 && id < count && records[static_cast<std::size_t>(id)].id == id;
    }
    // The index a new object takes (a freed record first), or -1 when all are live.
    int freeIndex() const;
    int liveCount() const;
    void dropFromLists(int index);
    void clear();
};
