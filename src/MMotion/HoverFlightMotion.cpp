/*
 * Tells whether a motion's owner is the player's entity, and turns stick values into whole steps.
 */
#include "MMotion/HoverFlightMotion.h"

#include <algorithm>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"

bool movesPlayersAircraft(const MMotion* owner) {
    const CEntity* e = owner ? owner->owner() : nullptr;
    return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id.packed() == playerEntityId.packed();
}

int stickPosition(float value) {
    if (!(value == value)) return 0;
    // The cast cuts toward zero: 0.5 gives 2.
    return int(std::clamp(value, -1.0f, 1.0f) * 5.0f);
}
