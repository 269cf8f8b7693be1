#pragma once
// The pilot records of the game database; created once by the mission context.
class PilotManager {
public:
    PilotManager() = default;
    PilotManager(const PilotManager&) = delete;
    PilotManager& operator=(const PilotManager&) = delete;
};
