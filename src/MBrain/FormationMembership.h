#pragma once
// Every entity's formation record, owned by its descriptor: its places in the flight, its
// formation and its two targets. The formations code fills it.
#include <cstdint>

#include "CEntity/EntityId.h"

class Formation;

struct FormationMembership {
    int32_t originalSlot = 0;
    int32_t position = 0;
    Formation* formation = nullptr;
    int32_t reportedSlot = 0;
    EntityId firstTarget;
    EntityId secondTarget;
};
