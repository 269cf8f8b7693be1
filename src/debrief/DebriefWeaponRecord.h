#pragma once
// The debrief's counters of one weapon name over a mission.
#include <string>

struct DebriefWeaponRecord {
    std::string name;
    std::string category;
    int fired = 0;
    int hits = 0;  // never above fired
    int kills = 0;
    int playerKilled = 0;
    int playerEjected = 0;
    // Rounds a gun's fired message stands for; 0 for other weapons.
    int shotsPerMessage = 0;
};
