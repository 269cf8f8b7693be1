#pragma once
// Helpers of the game-event table and the names and payloads with which the default key
// bindings post some of the ids.
#include <cstdint>
#include <vector>

#include "CEntity/EntityId.h"

// The look code of the hat switch (game event 27): by angle in a cockpit view (or camera type
// 11), otherwise by the signed step, with the diagonals of camera type 15 by angle.
int hatLookCode(bool cockpitView, int cameraType, int angle, int step);

// The weapon that the weapon-follow camera follows (null identity for none), and the id of its
// pending camera switch (0 for none).
struct FollowedWeapon {
    EntityId id;
    uint32_t pendingSwitch = 0;
};
FollowedWeapon& followedWeapon();
const EntityId& followedWeaponId();
void resetFollowedWeapon();

struct GameEventBinding {
    const char* name;
    int id;
    intptr_t word0;
    intptr_t word1;
};

// Default bindings of the view-direction, floating-window and flight-change commands.
const std::vector<GameEventBinding>& defaultGameEventBindings();
