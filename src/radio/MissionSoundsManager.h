#pragma once
// The mission radio manager: speaks the radio phrases of mission events. Created on first use
// and kept for the rest of the program.
class MissionSoundsManager {
public:
    static MissionSoundsManager& instance();

    // Phrase activity: no radio phrase starts while it is clear.
    void setActive(bool on) { _active = on; }
    bool isActive() const { return _active; }

private:
    MissionSoundsManager() = default;
    bool _active = false;
};
