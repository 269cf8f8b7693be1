#pragma once
// The aircraft loadouts of the mission, and the two services the flying simulation asks of
// them: the station contents handed to an aircraft's motion, and the weight of its external
// fuel tanks.
class CEntity;

class LoadoutManager {
public:
    // The eleven stations of the aircraft's stores management as a stores input (type 12) to
    // its motion. Nothing without a player aircraft, for the player's own aircraft and for a
    // flight-model motion (type 30), which takes its stores from the stores management.
    static void sendStoresToMotion(CEntity* aircraft);
    // Pounds of external fuel tanks (type code 670) on stations 0 to 10; 0 for a flight-model
    // motion (type 30) and for an aircraft without stores management.
    static float externalTankWeight(CEntity* aircraft);
};
