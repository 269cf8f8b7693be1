#pragma once
// The debrief's counters of one kind of object (one base object) over a mission.
#include <string>

struct DebriefObjectRecord {
    std::string key;  // base-object name
    std::string displayName;
    std::string category;  // "Aircraft", "Vehicle", "Stationary" or empty
    std::string subcategory;
    int kills = 0;  // of the other side, destroyed by the player's side or crashed
    int playerKills = 0;
    int losses = 0;  // of the player's side
    int friendlyKills = 0;
    double totalPlayerControlTime = 0.0;
    int playerLostWhileUsing = 0;
    int playerCrashedWhileUsing = 0;
    int playerKillsWhileUsing = 0;
    int playerEjected = 0;
};
