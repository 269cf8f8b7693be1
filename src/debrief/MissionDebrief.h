#pragma once
// Result and career bookkeeping of one mission: created by every mission read, prepared when
// the mission has loaded, asked to write its results when the mission ends.
#include <string>

class MissionDebrief {
public:
    // The selected mission's name (and, in a session, the player's side).
    void prepare();
    // The mission ended rather than being discarded.
    void writeResults();
    const std::string& missionName() const { return _missionName; }
    int playerSide() const { return _playerSide; }
    bool prepared() const { return _prepared; }
    bool resultsWritten() const { return _resultsWritten; }

private:
    std::string _missionName;
    int _playerSide = 0;
    bool _prepared = false;
    bool _resultsWritten = false;
};
