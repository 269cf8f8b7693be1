#pragma once
// The simulation-wide front of collision detection: maps entities to objects of the
// geometric CollisionEngine, feeds it poses every frame and reports each colliding
// pair to both entities through their EntityCollision components.
#include <array>
#include <utility>
#include <vector>

#include "CEntity/CollisionObjectTable.h"
#include "CEntity/CollisionTypes.h"
#include "CEntity/EntityId.h"
#include "kernel/Vec3.h"

class CEntity;
class CollisionEngine;

class CollisionManager {
public:
    // The pair buffer the engine fills each frame; pairs beyond it are dropped.
    static constexpr int kPairCapacity = 50;
    // Simulation time meaning "never": the motion's cached pose is used instead.
    static constexpr double kNeverTime = 1e8;

    CollisionManager();
    virtual ~CollisionManager();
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
    // The three queries of the flight model's ground check (placing the volume, the contact
    // points below a height, the squared extent) can be answered by a stand-in.
    virtual bool setPose(CEntity* entity, float x, float y, float z, float pitch, float roll, float yaw);
    virtual bool verticesBelow(CEntity* entity, std::vector<ShapeVertex>& result, float height, bool belowMode);
    virtual float radiusSquared(CEntity* entity) const;
    Vec3 extents(CEntity* entity) const;
    // Resets the engine and forgets every registration (end of a mission).
    void clear();

    // The ready (enable) flag: update does nothing while it is clear; the recorder
    // clears it when a playback starts.
    void setReady(bool ready) { _ready = ready; }
    bool isReady() const { return _ready; }
    bool isBusy() const { return _busy; }
    int registeredCount() const { return static_cast<int>(_byEntity.size()); }

    CollisionEngine& engine() { return *_engine; }

    // Detail level of an object type's tree: 4 for aircraft types 3 and 28, else 0.
    static int detailFor(int objectType);
    // Object types whose pose the frame update refreshes; the others keep the pose they
    // were added or last set with.
    static bool followsMotion(int objectType);

protected:
    // The entity's pose (identity orientation) and motion at t through its motion
    // component; false when it has none.
    virtual bool entityState(CEntity* entity, double t, CollisionPose& pose, CollisionMotion& motion);
    // The vertices of the entity's main 3D model (kModelVertexFloats floats each) into
    // out; returns their count.
    virtual int entityModel(CEntity* entity, std::vector<float>& out);
    // Widens the entity's shape-component radius to half the largest extent of its
    // collision shape when the radius is below that half (never shrinks it).
    virtual void fitShapeRadius(CEntity* entity, float largestExtent);

private:
    // One side of a contact as resolved before any reaction runs.
    struct Party {
        Party(CEntity* e, int id);
        // Still registered under the same object id.
        bool registeredIn(const CollisionManager& m) const { return m.entityOf(objectId) == entity; }
        // Not deleted: still in the entity registry (or, without an identity, still registered).
        bool alive(const CollisionManager& m) const;
        CEntity* entity;
        int objectId;
        EntityId identity;
        bool hasIdentity = false;
    };
    struct Contact {
        Party a, b;
        Vec3 centreA, centreB;
    };

    // Entity of each object id; ids are below the engine's capacity.
    std::array<CEntity*, CollisionObjectTable::kCapacity> _byObject{};
    int _idEnd = 0;  // one past the highest object number in use
    // (entity, object id) sorted by entity.
    std::vector<std::pair<const CEntity*, int>> _byEntity;
    std::vector<Contact> _contacts;
    bool _busy = false;
    bool _ready = false;
    CollisionEngine* _engine = nullptr;
    std::array<CollisionPair, kPairCapacity> _pairs;
};

// The one instance while a simulation is set up (created by the game-event handler's
// startSimulation, deleted by its destructor); null otherwise.
extern CollisionManager* theCollisionManager;
