/*
 * Enters an entity in the collision manager by object type and decides what a reported contact
 * does to it. In a multiplayer session the machine controlling an entity applies its collisions;
 * another machine that sees the contact sends a message instead. Such a message comes in through
 * the remote handler, which checks the sender and then runs the ordinary reaction. The session
 * functions are registered from outside and may be absent, so they are tested before use.
 */
#include "CEntity/EntityCollision.h"

#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/EntityWorld.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "SimUnit/MultiplayerSession.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimTime.h"

namespace {
constexpr int kOnGroundParameter = 27;

// Constant initialised, so a registration made during static initialisation is not overwritten
// later.
constinit CollisionSessionCalls sessionCalls{};

bool isRemote(const CEntity* e) { return e && e->netControl() && !e->netControl()->isLocal(); }

// Gives -1 when any link to a formation is absent, which callers must not treat as a match.
int formationNumber(const CEntity* e) {
    if (!e || !e->descriptor() || !e->descriptor()->formation || !e->descriptor()->formation->formation) return -1;
    return entityComponents.formationNumber(*e->descriptor()->formation->formation);
}

bool isPlayer(const CEntity* e) {
    return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id == playerEntityId;
}

void destroy(CEntity* e) {
    if (e->status()) entityComponents.status.applyDamage(*e->status(), 0.0f, 5, nullEntityId);
}
}  // namespace

void registerCollisionSessionCalls(const CollisionSessionCalls& calls) {
    if (calls.send) sessionCalls.send = calls.send;
    if (calls.playerOfEntity) sessionCalls.playerOfEntity = calls.playerOfEntity;
}

EntityCollision::EntityCollision(CEntity* owner) : _owner(owner) {}

EntityCollision::~EntityCollision() { unregisterEntity(); }

// Each class is a single bit and a mask is the sum of the classes tested. Aircraft use 27 = 16 + 8
// + 2 + 1: boats, vehicles, other aircraft and ground objects, but not weapons. Weapons use 25,
// which leaves out aircraft. On false the outputs are not written.
bool EntityCollision::classAndMaskOf(int objectType, std::uint32_t& cls, std::uint32_t& mask) {
    if (isAircraftType(objectType)) {
        cls = 2;
        mask = 27;
    } else if (isVehicleType(objectType)) {
        cls = 8;
        mask = 0;
    } else if (isGroundDefenceType(objectType) || isBuildingType(objectType)) {
        cls = 1;
        mask = 0;
    } else if (isBoatType(objectType)) {
        cls = 16;
        mask = 0;
    } else if (isWeaponType(objectType)) {
        cls = 4;
        mask = 25;
    } else if (objectType == OT_CRATER) {
        cls = 32;
        mask = 2;
    } else {
        return false;
    }
    return true;
}

void EntityCollision::registerEntity(int enabled) {
    _enabled = enabled;
    Vec3 extents;
    if (_owner->visualSettings()) extents = worldObjectDimensions(_owner->visualSettings()->mainModel());
    // The radius is half the mean of x + y + z taken over two axes, that is a quarter of the sum:
    // extents of 10, 8 and 2 give 5, stored as 25.
    float r = (extents.x + extents.z + extents.y) * 0.25f;
    _radiusSquared = r * r;
    int type = _owner->descriptor() ? _owner->descriptor()->id.objectType : 0;
    std::uint32_t cls = 0, mask = 0;
    if (!classAndMaskOf(type, cls, mask)) return;
    if (isBuildingType(type) && _owner->descriptor()->typeCode == kUnregisteredBuildingTypeCode) return;
    _collisionClass = cls;
    _collisionMask = enabled ? mask : 0;
    if (theCollisionManager) theCollisionManager->add(_owner, enabled != 0);
}

void EntityCollision::unregisterEntity() {
    if (theCollisionManager) theCollisionManager->remove(_owner);
}

void EntityCollision::handleCollision(double time, CEntity* other, const Vec3&) {
    int otherType = (other && other->descriptor()) ? other->descriptor()->id.objectType : 0;
    // A weapon's contact is handled by the weapon's own reaction, not by the entity it meets.
    if (isWeaponType(otherType)) return;
    if (_owner->damageScaling() && _owner->damageScaling()->shield()) return;

    if (_owner->motion()) {
        float onGround = entityComponents.motion.parameter(*_owner->motion(), kOnGroundParameter, currentSimTime());
        int mine = formationNumber(_owner);
        // Members of one formation pass through each other in the air; on the ground they collide.
        // The test for a number of at least 0 keeps two entities without formations from matching.
        if (onGround == 0.0f && mine >= 0 && mine == formationNumber(other)) return;
    }

    if (isMultiplayerSession() && isRemote(_owner)) {
        // With both entities controlled elsewhere, this machine has no say and sends nothing.
        if (isRemote(other)) return;
        if (sessionCalls.send && _owner->descriptor()) {
            uint32_t otherPacked = (other && other->descriptor()) ? other->descriptor()->id.packed() : 0;
            sessionCalls.send(otherPacked, _owner->descriptor()->id.packed());
        }
        return;
    }

    int type = _owner->descriptor() ? _owner->descriptor()->id.objectType : 0;
    if (isAircraftType(type)) {
        if (isPlayer(_owner) && GameplayOptions::instance().invulnerable()) return;
        destroy(_owner);
    } else if (isVehicleType(type) || (type >= 8 && type <= 13) || isBoatType(type)) {
        destroy(_owner);
    } else if (isWeaponType(type)) {
        // The explosion needs a real time and a motion to give the pose where it happens.
        if (time == kSimTimeNever || !_owner->motion()) return;
        Pose at = entityComponents.motion.location(*_owner->motion(), time);
        if (MWeapon* w = _owner->asWeapon()) entityComponents.explodeWeapon(*w, time, at);
    }
}

// Accepts a contact without another entity only from the host, and otherwise only from the player
// controlling that other entity. True means the contact was passed on, even if the reaction then
// ignored it.
bool EntityCollision::handleRemoteCollision(int sender, std::uint32_t otherPackedId, double time) {
    if (isRemote(_owner)) return false;
    if (otherPackedId == 0) {
        if (sender != kMultiplayerHostPlayer) return false;
    } else {
        int player = 0;
        if (!sessionCalls.playerOfEntity || !sessionCalls.playerOfEntity(otherPackedId, player) || player != sender)
            return false;
    }
    CEntity* other = otherPackedId ? EntityRegistry::findByPackedId(otherPackedId) : nullptr;
    // An id that matches no entity here is refused, so it is not mistaken for a contact without
    // one.
    if (otherPackedId && !other) return false;
    // The owner is known to be controlled here, so this call cannot send the message out again.
    handleCollision(time, other, Vec3());
    return true;
}
