#pragma once
// The current pilot's career statistics; created once by the mission context.
class PilotCareerStats {
public:
    PilotCareerStats() = default;
    PilotCareerStats(const PilotCareerStats&) = delete;
    PilotCareerStats& operator=(const PilotCareerStats&) = delete;
};
