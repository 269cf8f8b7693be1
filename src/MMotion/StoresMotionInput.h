#pragma once
// The stores an aircraft carries as its motion sees them. A flight-model motion (type 30) takes
// its stores from the stores management itself; the other motions are told.
class CEntity;

namespace stores_motion {
// The eleven stations of the aircraft's stores management as a stores input (type 12) to its
// motion. Nothing without a player aircraft, for the player's own aircraft and for a
// flight-model motion.
void send(CEntity* aircraft);
// Pounds of external fuel tanks (type code 670) on stations 0 to 10; 0 for a flight-model
// motion and for an aircraft without stores management.
float externalTankWeight(CEntity* aircraft);
}  // namespace stores_motion
