#pragma once
// The pilots' identity records ("PlayerData"), creating and deleting pilots, listing them for
// the pilot screens, and logging one in: the tables of the group Player then come from, and save
// to, that pilot's file "Pilots\<name>.ini", and his preferences and career statistics are read
// again. A pilot's name becomes a file name, so a name that is not one plain file-name component
// is refused (false, one log line) by every operation that touches a file.
#include <cstdint>
#include <string>

struct PilotInfo {
    std::string name;
    std::string callsign;
    std::string rank;
    int32_t bestScore = 0;
    int32_t flownMissions = 0;
    int32_t flightTime = 0;
    std::string pictureFile;
    std::string information;
};

class PilotManager {
public:
    static constexpr const char* kDeletedPilot = "XXX Deleted Pilot";
    static constexpr const char* kDefaultPilot = "Default Pilot";
    static constexpr const char* kFirstRank = "2nd Lt";
    static constexpr const char* kDefaultInformation = "Enter pilot information here";
    static constexpr const char* kUnknownCallsign = "Your Callsign";

    PilotManager() = default;
    PilotManager(const PilotManager&) = delete;
    PilotManager& operator=(const PilotManager&) = delete;

    // The first pilot whose "DefaultPilotForLogin" is 1; false when there is none.
    bool loginDefaultPilot();
    bool setCurrentPilot(const std::string& name);
    bool getCurrentPilot(PilotInfo& out);
    // list null: count = the number of pilots. Otherwise at most count of them, count = how many.
    bool getPilotList(PilotInfo* list, int& count);
    bool createPilot(const std::string& name, const std::string& callsign);
    bool deletePilot(const std::string& name);
    // Only the working record's own pilot; false (nothing saved) for another name.
    bool updatePilot(const PilotInfo& record);

    const std::string& lastLoggedPilot() const { return _lastLogged; }
    const std::string& currentPilot() const { return _lastLogged; }
    // PilotCallsign of the logged-in pilot's record; empty without one.
    std::string currentCallsign() const;
    const PilotInfo& workingRecord() const { return _working; }

    // One plain file-name component (the pilot's file lies in Pilots and nowhere else).
    static bool isValidPilotName(const std::string& name);

private:
    void loadPilot(const std::string& name);
    void savePilot();
    static std::string pilotFile(const std::string& name);

    PilotInfo _working;
    std::string _lastLogged;
};
