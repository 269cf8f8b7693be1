/*
 * Works out what an explosion does to one entity and reports the outcome in the hit record. It
 * finds the entity's position at the hit time, weakens the blast with distance on each axis,
 * applies the difficulty factor and adds the share of capacity lost to the present damage. Storing
 * the new damage in the status is left to the caller.
 */
#include "CEntity/DamageScaling.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "MShape/MShape.h"
#include "Weapons/DamageRecord.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "SimUnit/MultiplayerSession.h"

float DamageScaling::s_rookie = 0.8f;
float DamageScaling::s_regular = 0.9f;

DamageScaling::DamageScaling(CEntity* owner, float capacity) : _owner(owner), _capacity(capacity) {
    // The factors are shared by all instances, and the current value serves as the fallback.
    s_rookie = readSimSettingFloat("DifficultyLevel", "RookieDamagePercent", s_rookie);
    s_regular = readSimSettingFloat("DifficultyLevel", "RegularDamagePercent", s_regular);
}

namespace {
bool isPlayerEntity(const CEntity* e) {
    return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id == playerEntityId;
}

// Without a player entity to compare with, sides 2 and 3 count as hostile.
bool hostileToPlayer(const CEntity* owner) {
    int side = owner->descriptor() ? owner->descriptor()->side : 0;
    CEntity* player = EntityRegistry::findById(playerEntityId);
    if (!playerEntityId.isNull() && player && player->descriptor())
        return isOtherIdOrSuspended(side, player->descriptor()->side);
    return side == 2 || side == 3;
}
}  // namespace

int DamageScaling::computeDamage(DamageRecord& hit) {
    MStatus* status = _owner->status();
    const StatusComponentRow& statuses = entityComponents.status;
    float current = status ? statuses.damage(*status) : 0.0f;
    if (_shield) {
        // A shield also wipes damage taken earlier.
        if (current > 0.0f && status) statuses.setDamage(*status, 0.0f, -1);
        hit.result = 0.0f;
        return 0;
    }

    Vec3 p;
    auto* aircraft = dynamic_cast<ControlledAircraft*>(_owner);
    if (aircraft && isPlayerEntity(_owner))
        p = aircraft->getPose(hit.time).position;
    else if (_owner->motion())
        p = entityComponents.motion.location(*_owner->motion(), SimTime(hit.time)).position;

    float r = _owner->shape() ? _owner->shape()->radius() : 0.0f;
    float blast = hit.blastRadius;
    // Also keeps the divisions below from dividing by zero. This exit and the one for distance
    // leave the record's result as it was.
    if (!(blast > 0.0f)) return 0;
    float d[3];
    for (int axis = 0; axis < 3; ++axis) {
        float a = std::fabs(p[axis] - hit.centre[axis]);
        d[axis] = a > r ? a - r : 0.0f;
        if (d[axis] > blast) return 0;
    }
    // With power 100, blast radius 10 and distances (5, 0, 0) the product is 500, so the damage is
    // 100 * 500 / 1000 = 50.
    float damage = hit.power * std::fabs((d[2] - blast) * (d[1] - blast) * (d[0] - blast)) / blast / blast / blast;

    if (!isMultiplayerSession() && hostileToPlayer(_owner)) {
        int level = GameplayOptions::instance().getEnemyLevel();
        if (level == 0)
            damage *= s_rookie;
        else if (level == 1)
            damage *= s_regular;
    }

    if (damage >= _capacity) {
        hit.result = 1.0f;
        return 1;
    }
    // Damage accumulates as a fraction of capacity: 50 against a capacity of 200 adds 0.25, so an
    // entity at 0.8 is destroyed.
    float next = _capacity != 0.0f ? current + damage / _capacity : current;
    if (next >= 1.0f) {
        hit.result = 1.0f;
        return 1;
    }
    hit.result = next;
    return 0;
}
