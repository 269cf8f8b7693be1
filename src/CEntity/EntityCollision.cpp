#include "CEntity/EntityCollision.h"

#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Weapons/MWeapon.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimTime.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
constexpr int kOnGroundParameter = 27;

bool isRemote(const CEntity* e) { return e && e->netControl() && !e->netControl()->isLocal(); }

int formationNumber(const CEntity* e) {
    if (!e || !e->descriptor() || !e->descriptor()->formation || !e->descriptor()->formation->formation) return -1;
    return e->descriptor()->formation->formation->getNumber();
}

bool isPlayer(const CEntity* e) {
    return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id == playerEntityId;
}

void destroy(CEntity* e) {
    if (e->status()) e->status()->applyDamage(0.0f, 5, nullEntityId);
}
}  // namespace

EntityCollision::EntityCollision(CEntity* owner) : _owner(owner) {}

EntityCollision::~EntityCollision() { unregisterEntity(); }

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
    if (theCLTgenAPI && _owner->visualSettings()) extents = theCLTgenAPI->getObjectDimensions(_owner->visualSettings()->mainModel());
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
    if (isWeaponType(otherType)) return;
    if (_owner->damageScaling() && _owner->damageScaling()->shield()) return;

    if (_owner->motion()) {
        float onGround = _owner->motion()->getParameter(kOnGroundParameter, currentSimTime());
        int mine = formationNumber(_owner);
        if (onGround == 0.0f && mine >= 0 && mine == formationNumber(other)) return;
    }

    if (isMultiplayerSession() && isRemote(_owner)) {
        if (isRemote(other)) return;
        if (theNetMessageRouter && _owner->descriptor()) {
            uint32_t otherPacked = (other && other->descriptor()) ? other->descriptor()->id.packed() : 0;
            theNetMessageRouter->send(
                new NetEntityEventMessage(NetEntityEventMessage::kCollision, otherPacked, _owner->descriptor()->id.packed()), 0, 0);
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
        if (time == kSimTimeNever || !_owner->motion()) return;
        Pose at = _owner->motion()->getLocation(time);
        if (MWeapon* w = _owner->asWeapon()) w->explode(time, at, 0, 0);
    }
}

bool EntityCollision::handleRemoteCollision(int sender, std::uint32_t otherPackedId, double time) {
    if (isRemote(_owner)) return false;
    if (otherPackedId == 0) {
        if (sender != MultiplayerGameManager::kHostPlayer) return false;
    } else if (!theMultiplayerGameManager || theMultiplayerGameManager->getPlayerOfEntity(otherPackedId) != sender) {
        return false;
    }
    CEntity* other = otherPackedId ? EntityRegistry::findByPackedId(otherPackedId) : nullptr;
    if (otherPackedId && !other) return false;
    handleCollision(time, other, Vec3());
    return true;
}
