#pragma once
// Every entity's formation record, owned by its descriptor: its places in the flight, its
// formation and its two targets. The formations code fills it.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"

class CEntity;
class Formation;

struct FormationMembership {
    int32_t originalSlot = 0;
    int32_t position = 0;
    Formation* formation = nullptr;
    int32_t reportedSlot = 0;
    EntityId firstTarget;
    EntityId secondTarget;

    // True when both this record and the entity's have a formation of the same number.
    bool sameFormation(const CEntity* entity) const;
    // The live entity of the first target, or null.
    CEntity* firstTargetEntity() const { return firstTarget.isNull() ? nullptr : EntityRegistry::findById(firstTarget); }
};
