#pragma once
// An entity's bounding volume that follows it through the world and keeps its entry in the
// spatial index current. No per-frame cost: after each update the next one is scheduled for
// the time at which the entity will have travelled its update distance.
#include <cstdint>

#include "kernel/BoundingVolume.h"
#include "kernel/Pose.h"

class CEntity;

class MShape {
public:
    static constexpr double kMaxPeriod = 3600.0;
    // An entity is re-indexed once it has moved this far from the volume's centre.
    static constexpr float kMoveThreshold = 50.0f;

    MShape(CEntity* owner, double minimumPeriod, float updateDistance);
    // Cancels a pending update and leaves the spatial index.
    virtual ~MShape();
    MShape(const MShape&) = delete;
    MShape& operator=(const MShape&) = delete;

    // Copies the volume and refreshes the cached record from it.
    virtual void setBoundingVolume(const BoundingVolume& volume);
    // Places the volume at the owner's pose at t and caches the new centre (the cached radius
    // stays: only a new bounding volume replaces it); touches neither the index nor the scheduler.
    virtual void moveTo(double t);
    // The cached record centred on the owner's position at t (as cached for the never-time).
    virtual SphereRecord volumeAt(double t);

    void activate();
    void deactivate();
    // Moves the volume to the pose and re-indexes when active and moved 50 or more.
    void moveToPose(double t, const Pose& pose);
    // Re-indexes the owner and schedules the next update; forced by the update event.
    void update(double t, int forced);

    CEntity* owner() const { return _owner; }
    const BoundingVolume& volume() const { return _volume; }
    const SphereRecord& record() const { return _record; }
    float radius() const { return _record.radius; }
    const Vec3& centre() const { return _record.worldCentre; }
    bool isActive() const { return _active != 0; }
    uint32_t pendingUpdate() const { return _pendingUpdate; }
    float updateDistance() const { return _updateDistance; }
    double minimumPeriod() const { return _minPeriod; }
    double lastUpdateTime() const { return _lastUpdateTime; }

private:
    Pose ownerPose(double t) const;
    void placeVolume(const Pose& pose);
    void cancelPending();
    void writeIndexEntry();

    CEntity* _owner;
    BoundingVolume _volume;
    SphereRecord _record;
    int _active = 0;
    uint32_t _pendingUpdate = 0;
    float _updateDistance;
    double _minPeriod;
    double _maxPeriod = kMaxPeriod;
    double _lastUpdateTime = -3600.0;
};
