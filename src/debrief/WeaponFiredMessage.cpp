/*
 * Records a launch with the weapon's name, empty if it has none, and the cockpit page of that
 * moment. Both are read in the constructor because weapon and page may change afterwards.
 */
#include "debrief/WeaponFiredMessage.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/MCockpit.h"
#include "kernel/EntityDescriptor.h"

namespace {
// The cockpit page of the air-to-ground gun.
constexpr int kAirToGroundPage = 4;
}  // namespace

WeaponFiredMessage::WeaponFiredMessage(CEntity* weapon, int count)
    : MissionMessage(kType),
      weaponName(weapon && weapon->descriptor() && weapon->descriptor()->name() ? weapon->descriptor()->name() : ""),
      count(count),
      airToGround(playerCockpit && playerCockpit->currentPage() == kAirToGroundPage) {}

// Gives the player's present entity, not the weapon.
CEntity* WeaponFiredMessage::getSubject() const {
    return playerEntityId.isNull() ? nullptr : EntityRegistry::findById(playerEntityId);
}
