#pragma once
// Collision detection core: pure geometry over a table of up to 350 live objects, each
// with a class bit, a mask, a pose, a velocity and (normally) an instance of a named box
// tree shape. Candidates are rebuilt at most every 2 s from distances and speeds; every
// detection tests each active object against each candidate by bounding spheres, then
// box trees. A hashed uniform grid finds the objects near each active one, so neither step
// costs active x all; the answers and their order are those of testing every pair.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "CEntity/CollisionObjectTable.h"
#include "CEntity/CollisionShapeSet.h"
#include "CEntity/CollisionTypes.h"

class CollisionEngine {
public:
    static constexpr int kTableFull = -2;
    static constexpr float kRebuildInterval = 2.0f;
    // Candidate radius around an active object: 2 * (speed + this).
    static constexpr float kCandidateReach = 1200.0f;

    CollisionEngine();
    virtual ~CollisionEngine();
    CollisionEngine(const CollisionEngine&) = delete;
    CollisionEngine& operator=(const CollisionEngine&) = delete;

    virtual int init(bool useShapes, bool secondFlag);
    virtual int reset();
    // Returns the new id, or kTableFull when 350 objects are live.
    virtual int add(const float* vertices, int vertexCount, std::string_view shapeName, const CollisionPose& pose,
                    std::uint32_t mask, std::uint32_t cls, bool active, int detail,
                    const CollisionActiveParams* params = nullptr);
    virtual int update(int id, const CollisionPose& pose, const CollisionMotion& motion);
    virtual int setActiveParams(int id, const CollisionActiveParams& params);
    virtual int remove(int id);
    // Fills pairs (at most pairs.size(); the rest of a crowded frame is dropped); returns
    // the pair count, also written to count.
    virtual int detect(std::span<CollisionPair> pairs, int& count, float time, int flag = 0);
    virtual bool lowestPoint(int id, Vec3& world, Vec3& local);
    virtual bool verticesBelow(int id, std::vector<ShapeVertex>& result, float height, bool belowMode);
    virtual bool contactVertices(int id, ShapeVertex* buffer, int& count, float height);
    virtual float squaredRadius(const CollisionObject& object) const;
    virtual Vec3 size(const CollisionObject& object) const;
    virtual CollisionShapeSet* shapeSet() { return shapes_.get(); }

    // The live object of that id, or null.
    const CollisionObject* object(int id) const;
    const CollisionObjectTable& table() const { return *table_; }
    int liveCount() const { return table_->liveCount(); }
    // Objects tested against the active ones since the last rebuild, in order found.
    const std::vector<int>& candidates() const { return table_->candidates; }
    float lastRebuildTime() const { return table_->lastRebuild; }

private:
    // Items (candidates, or the objects of a rebuild) bucketed by the grid cell of their
    // position; items whose position is not finite are left out (they can never be near).
    class Grid {
    public:
        static constexpr int kBuckets = 1024;
        void build(const Vec3* positions, int count, double cell);
        // Calls visit(item) for the items still in the grid whose cell meets the box of half-size
        // reach around centre, possibly twice for one item; an item is taken out of the grid when
        // visit returns true. False (nothing visited) when the box spans too many cells.
        template <class Visit> bool visitNear(const Vec3& centre, double reach, Visit&& visit);

    private:
        static constexpr std::uint16_t kNoBucket = 0xFFFF;
        static int32_t coord(double v, double cell);
        static std::uint32_t bucket(int32_t x, int32_t y, int32_t z);
        double cell_ = 1.0;
        std::array<std::uint16_t, kBuckets> start_{};
        std::array<std::uint16_t, kBuckets> live_{};
        std::array<std::uint16_t, CollisionObjectTable::kCapacity> entries_{};
        std::array<std::uint16_t, CollisionObjectTable::kCapacity> slot_{};
        std::array<std::uint16_t, CollisionObjectTable::kCapacity> bucket_{};
    };

    void rebuildCandidates();
    void nextStamp();
    bool testPair(CollisionObject& a, CollisionObject& b, CollisionPair& result);
    static void copyPose(CollisionObject& rec, const CollisionPose& pose);

    std::unique_ptr<CollisionObjectTable> table_;
    std::unique_ptr<CollisionShapeSet> shapes_;
    CollisionPair working_;
    // Scratch of the grid searches, kept to allocate nothing per frame.
    Grid grid_;
    std::array<Vec3, CollisionObjectTable::kCapacity> itemPosition_;
    std::array<int, CollisionObjectTable::kCapacity> itemObject_;
    std::array<std::uint32_t, CollisionObjectTable::kCapacity> itemStamp_{};
    std::array<std::uint16_t, CollisionObjectTable::kCapacity> hits_;
    std::uint32_t stamp_ = 0;
};
