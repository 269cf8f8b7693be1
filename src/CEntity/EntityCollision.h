#pragma once
// An entity's part in collision detection (slot 6): its collision class and the mask of
// classes it tests against, its registration with the CollisionManager, and its reaction
// to a contact the manager reports.
#include <cstdint>

#include "kernel/Vec3.h"

class CEntity;

// The session's side of a collision. The multiplayer library registers each call beside the
// object it asks; without them no collision is sent and none from another machine is applied.
struct CollisionSessionCalls {
    // Hands the owner's collision message (the other entity's packed id, 0 for none, and the
    // owner's) to the other players; false while there is no router.
    bool (*send)(std::uint32_t otherPackedId, std::uint32_t ownPackedId) = nullptr;
    // The player whose machine controls an entity; false while there is no manager.
    bool (*playerOfEntity)(std::uint32_t packedId, int& player) = nullptr;
};
// Each call kept where it is set; a null one leaves the one registered before.
void registerCollisionSessionCalls(const CollisionSessionCalls& calls);

class EntityCollision {
public:
    // Descriptor type code of buildings that never take part.
    static constexpr int kUnregisteredBuildingTypeCode = 450;

    explicit EntityCollision(CEntity* owner);
    // Unregisters the owner.
    virtual ~EntityCollision();
    EntityCollision(const EntityCollision&) = delete;
    EntityCollision& operator=(const EntityCollision&) = delete;

    // Chooses class and mask by object type and adds the owner to the collision manager;
    // types outside the table (and buildings of type code 450) are not registered. With
    // enabled 0 the mask is 0: the entity is hit but tests nothing itself.
    void registerEntity(int enabled);
    void unregisterEntity();
    // The owner's reaction to a contact with another entity at a time.
    virtual void handleCollision(double time, CEntity* other, const Vec3& contactPoint);
    // A contact reported by the machine of player `sender` (collision message): applied only
    // when the owner is controlled here and the other entity belongs to the sender (no other
    // entity only from the host). Returns whether it was applied.
    bool handleRemoteCollision(int sender, std::uint32_t otherPackedId, double time);

    // Class bit and mask of an object type; false for types that take no part.
    static bool classAndMaskOf(int objectType, std::uint32_t& cls, std::uint32_t& mask);

    CEntity* owner() const { return _owner; }
    std::uint32_t collisionClass() const { return _collisionClass; }
    std::uint32_t collisionMask() const { return _collisionMask; }
    int enabled() const { return _enabled; }
    float radiusSquared() const { return _radiusSquared; }

private:
    CEntity* _owner;
    std::uint32_t _collisionClass = 0;
    int _enabled = 0;
    std::uint32_t _collisionMask = 0;
    float _radiusSquared = 0.0f;
};
