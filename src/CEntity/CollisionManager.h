#pragma once
// The simulation-wide front of collision detection: maps entities to objects of the
// geometric CollisionEngine, feeds it poses every frame and reports each colliding
// pair to both entities through their EntityCollision components.
#include <map>
#include <vector>

#include "kernel/Vec3.h"

class CEntity;
class CollisionEngine;
struct CollisionPair;
struct ShapeVertex;

class CollisionManager {
public:
    // The pair buffer the engine fills each frame; pairs beyond it are dropped.
    static constexpr int kPairCapacity = 50;
    // Simulation time meaning "never": the motion's cached pose is used instead.
    static constexpr double kNeverTime = 1e8;

    CollisionManager();
    ~CollisionManager();
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // Registers the entity (re-registering replaces its object). An entity the
    // engine refuses (object table full) is simply not registered.
    void add(CEntity* entity, bool active);
    // -1 when the entity is not registered, 0 otherwise.
    int remove(CEntity* entity);
    // Per-frame step: pushes poses, detects, notifies. Returns the pair count.
    int update(double time);

    int objectOf(const CEntity* entity) const;
    CEntity* entityOf(int objectId) const;
    bool setPose(CEntity* entity, float x, float y, float z, float pitch, float roll, float yaw);
    bool verticesBelow(CEntity* entity, std::vector<ShapeVertex>& result, float height, bool belowMode);
    float radiusSquared(CEntity* entity) const;
    Vec3 extents(CEntity* entity) const;
    // Resets the engine and forgets every registration (end of a mission).
    void clear();

    // The ready (enable) flag: update does nothing while it is clear; the recorder
    // clears it when a playback starts.
    void setReady(bool ready) { ready_ = ready; }
    bool isReady() const { return ready_; }
    bool isBusy() const { return busy_; }
    int registeredCount() const { return static_cast<int>(byEntity_.size()); }

    CollisionEngine& engine() { return *engine_; }

private:
    std::map<int, CEntity*> byObject_;
    std::map<const CEntity*, int> byEntity_;
    bool busy_ = false;
    bool ready_ = false;
    CollisionEngine* engine_ = nullptr;
    std::vector<CollisionPair> pairs_;
};

// The one instance while a simulation is set up (created by the game-event handler's
// startSimulation, deleted by its destructor); null otherwise.
extern CollisionManager* theCollisionManager;
