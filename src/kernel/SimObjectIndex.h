#pragma once
// The process-wide index of the entities whose shape is active, each with a copy of its
// bounding-sphere record. Proximity questions walk it. The index owns no entity; it is keyed
// by the whole entity address. Walks go bucket by bucket, newest entry first in a bucket.
#include <cstdint>
#include <vector>

#include "kernel/BoundingVolume.h"
#include "kernel/RecursiveLock.h"
#include "kernel/Semaphore.h"

class CEntity;

// Receives the entities of a walk: start once, then add per entity.
class SimObjectVisitor {
public:
    virtual ~SimObjectVisitor();
    virtual void start() = 0;
    virtual void add(CEntity* entity) = 0;
};

// The common visitor: collects the entities in walk order.
class SimObjectListVisitor : public SimObjectVisitor {
public:
    void start() override { entities.clear(); }
    void add(CEntity* entity) override { entities.push_back(entity); }
    std::vector<CEntity*> entities;
};

class SimObjectIndex {
public:
    static constexpr int kBucketCount = 17;

    SimObjectIndex();
    ~SimObjectIndex();
    SimObjectIndex(const SimObjectIndex&) = delete;
    SimObjectIndex& operator=(const SimObjectIndex&) = delete;

    // Adds the entity with the record its shape gives for the time; an entity already present
    // keeps its entry unchanged.
    void add(CEntity* entity, double time);
    // The record an entering entity's shape gives for the time. The shape's library registers it,
    // so the index links nothing of the entity model; without it (no shape was ever built) an
    // entity enters with the empty record, as one without a shape does.
    using VolumeSource = SphereRecord (*)(CEntity* entity, double time);
    static void setVolumeSource(VolumeSource source);
    // Writes the record into the entity's entry, creating the entry when missing.
    void update(CEntity* entity, const SphereRecord& record);
    // 1 when the entity was present and is now removed, else 0.
    int remove(CEntity* entity);
    void clear();

    bool contains(const CEntity* entity) const;
    // The stored record, or null when the entity is not indexed.
    const SphereRecord* recordOf(const CEntity* entity) const;
    int size() const;

    // Every entity whose record the volume touches (deep test).
    void forEach(const BoundingVolume& volume, SimObjectVisitor& visitor) const;
    // Every entity whose record touches the query sphere: 3 (rq + re)^2 > |ce - cq|^2.
    void forEachMatching(const SphereRecord& query, SimObjectVisitor& visitor) const;
    void forAll(SimObjectVisitor& visitor) const;

    // For the users that share the index with other threads.
    RecursiveLock& lock() { return _lock; }
    Semaphore& gate(int i) { return i == 0 ? _gate0 : _gate1; }

    static int bucketOf(const CEntity* entity) {
        return static_cast<int>((reinterpret_cast<uintptr_t>(entity) / 16u) % kBucketCount);
    }

private:
    struct Entry {
        CEntity* entity;
        SphereRecord record;
    };
    Entry* find(const CEntity* entity);
    const Entry* find(const CEntity* entity) const;

    std::vector<Entry> _buckets[kBucketCount];
    Semaphore _gate0{1, 1};
    Semaphore _gate1{1, 1};
    RecursiveLock _lock;
};

// Created by the game-event handler's startSimulation, deleted by its destructor.
extern SimObjectIndex* theSimObjectIndex;
