#pragma once
// What the quick mission editor asks of the rest of the program: the quick mission generator,
// the mission catalogue, the current pilot's callsign and the session's lobby. The program
// installs its own (over the shell facades); the defaults answer as a program without a
// generator or session would, so the screen runs on its own in tests.
#include <string>

#include "mission/QuickMissionGenerator.h"

// A player of the session as the team lists read it: side 1 Blue, 2 Green (the Red team).
struct QmeSessionPlayer {
    std::string name;
    int side = 0;
};

class QmeServices {
public:
    virtual ~QmeServices() = default;

    // --- The generator ---
    virtual bool loadMission(const std::string& path) { return (void)path, false; }
    virtual bool generateMission(const std::string& path) { return (void)path, false; }
    virtual bool randomize() { return false; }
    virtual void releaseTables() {}
    virtual bool getMissionSettings(QuickMissionSettings& out) { return (void)out, false; }
    virtual bool setMissionSettings(const QuickMissionSettings& in) { return (void)in, false; }
    virtual bool getFlightSettings(QuickFlight& inOut) { return (void)inOut, false; }
    virtual bool setFlightSettings(const QuickFlight& in) { return (void)in, false; }
    // Lists keep the two-call rule: no array, the count; an array, its capacity in and the
    // number of records out.
    virtual bool getAircraftList(QmeObjectInfo* objects, int& count) { return (void)objects, count = 0, false; }
    virtual bool getTargets(std::string* names, int& count) { return (void)names, count = 0, false; }
    virtual bool addTarget(const std::string& kind) { return (void)kind, false; }
    virtual bool removeTarget(const std::string& kind) { return (void)kind, false; }

    // --- The catalogue ---
    virtual bool registerMissionFile(const std::string& path) { return (void)path, false; }
    // By the mission's name: its record goes, and its file with it.
    virtual void deleteMission(const std::string& name) { (void)name; }

    virtual std::string pilotCallsign() { return {}; }

    // --- The session ---
    virtual int getMaxPlayers() { return 0; }
    virtual int getBluePlayerCount() { return 0; }
    virtual int getBlueLimit() { return 0; }
    virtual int getGreenPlayerCount() { return 0; }
    virtual int getGreenLimit() { return 0; }
    virtual void setBlueLimit(int limit) { (void)limit; }
    virtual void setGreenLimit(int limit) { (void)limit; }
    virtual void resetMultiplayerSides(int flag) { (void)flag; }
    virtual bool getSessionPlayers(QmeSessionPlayer* players, int& count) { return (void)players, count = 0, false; }
    // Command 3 (a combo's selection) and 4 (a list's scroll position) to every other player.
    virtual void sendLobbyCommand(int command, int controlId, int value) { (void)command, (void)controlId, (void)value; }
    virtual void selectHostMission(const std::string& name) { (void)name; }
    virtual int getPlayerSide(int player) { return (void)player, 0; }
    virtual int localPlayer() { return 0; }
    virtual bool hasPendingHostRequest() { return false; }
    virtual bool selectPlayerSide(const std::string& missionName, const std::string& sideName) {
        return (void)missionName, (void)sideName, false;
    }
    // A shell notification of the simulation's list (13: too few planes for the players).
    virtual void postShellNotification(int code) { (void)code; }
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
QmeServices& qmeServices();
void setQmeServices(QmeServices* services);
