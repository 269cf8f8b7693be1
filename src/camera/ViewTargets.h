#pragma once
// What the view choices ask of the entities around the player: who is alive and flying,
// whether a weapon is in the air, the cockpit's target and the formation's wingman.
class CEntity;

namespace view_targets {
// Life status neither 4 nor 5 and a control status other than 0.
bool living(const CEntity* e);
// A weapon fired and not yet gone.
bool weaponInFlight(const CEntity* e);
// The target of the entity's cockpit, or null.
CEntity* cockpitTarget(const CEntity* e);
// The last weapon the entity's cockpit released while it is still in flight, or null.
CEntity* lastReleasedWeapon(const CEntity* e);
// Member 1 of the entity's formation, or null.
CEntity* wingman(const CEntity* e);
// The entity's tracker's closing missile (with a motion), or null.
CEntity* closingMissile(const CEntity* e);
// The nearest threat of the entity's tracker, or null.
CEntity* nearestThreat(const CEntity* e);
// The weapon on the current station of the entity's stores, or null.
CEntity* currentStationWeapon(const CEntity* e);
}  // namespace view_targets
