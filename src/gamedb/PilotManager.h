#pragma once
// The pilot records of the game database; created once by the mission context. Logging a pilot
// in loads his file (the tables of the group Player) and his preferences.
#include <string>

class PilotManager {
public:
    PilotManager() = default;
    PilotManager(const PilotManager&) = delete;
    PilotManager& operator=(const PilotManager&) = delete;

    // The pilot of "PlayerData" whose "DefaultPilotForLogin" is 1 (the first record when none
    // is); false when there is no pilot to log in.
    bool loginDefaultPilot();
    // Loads the pilot's file, makes it the file the Player tables save to, and loads his
    // preferences. False for a name that is no plain file name.
    bool setCurrentPilot(const std::string& name);
    const std::string& currentPilot() const { return _current; }
    // PilotCallsign of the current pilot's PlayerData record; empty without one.
    std::string currentCallsign() const;

private:
    std::string _current;
};
