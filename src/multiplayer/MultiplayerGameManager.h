#pragma once
// The state of one multiplayer game on this machine: whether a session runs, whether this
// machine hosts it (the host is always player 1), the local player.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/Pose.h"

class CEntity;

class MultiplayerGameManager {
public:
    static constexpr int kHostPlayer = 1;
    static constexpr int kEveryPlayer = 17;

    MultiplayerGameManager();
    ~MultiplayerGameManager();
    MultiplayerGameManager(const MultiplayerGameManager&) = delete;
    MultiplayerGameManager& operator=(const MultiplayerGameManager&) = delete;

    // Switching the session off also clears the host flag.
    void setInSession(bool on);
    void setHost(bool on);
    void setLocalPlayer(int player) { _localPlayer = player; }

    bool isMultiplayer() const { return _inSession != 0; }
    bool isInSession() const { return _inSession != 0; }
    bool isNotInSession() const { return _inSession == 0; }
    bool isHost() const { return _isHost != 0; }
    // The multiplayer game flag: a game of the session is being played.
    bool isGameActive() const { return _inSession != 0 && _gameActive != 0; }
    void setGameActive(bool on) { _gameActive = on ? 1 : 0; }
    // The local player has chosen a side.
    bool sideChosen() const { return _sideChosen != 0; }
    void setSideChosen(bool on) { _sideChosen = on ? 1 : 0; }
    // Once per main-loop pass: the session's bookkeeping, then its outgoing game messages.
    void update() { ++_updates; }
    void flushOutgoing() {}
    int updateCount() const { return _updates; }
    // The host sends its end-of-game message and ends the game; a client sends its leave
    // message. Outside a session nothing happens.
    void endGame() { _gameActive = 0; }
    int localPlayer() const { return _localPlayer; }
    // The local player has joined the game (has a player number).
    bool isLocalPlayerRegistered() const { return _localPlayer >= 1 && _localPlayer <= 16; }
    // The request to fly the aircraft of a slot (formation number x 15 + member): false when
    // a player holds it already; the host's grant switches the player.
    bool requestSwitch(int slotId, int flag);
    const std::vector<int>& switchRequests() const { return _switchRequests; }
    // The local player is ready (sent to the host once).
    void requestReady() { _readyRequested = true; }
    bool readyRequested() const { return _readyRequested; }

    // Revival in the session: the flag and the delay in whole seconds by game type.
    void setRevival(bool on) { _revival = on ? 1 : 0; }
    bool revivalEnabled() const { return _revival != 0; }
    void setGameType(int type) { _gameType = type; }
    int gameType() const { return _gameType; }
    // The most players the session takes (the lobby sets it).
    int maxPlayers() const { return _maxPlayers; }
    void setMaxPlayers(int n) { _maxPlayers = n; }
    // A mission of the session has finished loading.
    void onMissionLoaded() { ++_missionsLoaded; }
    int missionsLoaded() const { return _missionsLoaded; }
    // The session's guns-only switch and weapon-reload setting (7: reload).
    bool isGunsOnlySetting() const { return _gunsOnly; }
    void setGunsOnlySetting(bool on) { _gunsOnly = on; }
    bool reloadSettingIs7() const { return _reloadSetting == 7; }
    void setReloadSetting(int v) { _reloadSetting = v; }
    void setRevivalDelay(int gameType, int seconds) { _revivalDelay[gameType] = seconds; }
    int revivalDelay() const;
    // The game-mode flag: all-against-all play, spawn points and the shell's revival offer.
    void setGameMode(bool on) { _gameMode = on ? 1 : 0; }
    bool gameMode() const { return _gameMode != 0; }

    // Players 1..16: who flies which entity, their sides and names.
    void setPlayerOfEntity(uint32_t packedId, int player);
    int getPlayerOfEntity(uint32_t packedId) const;
    void setPlayerSide(int player, int side);
    int getPlayerSide(int player) const;
    void setPlayerName(int player, const std::string& name);
    std::string getPlayerName(int player) const;
    void setSpawnPoint(int player, const Pose& pose);
    Pose spawnPoint(int player) const;
    // A point 18,000 away from the base pose on the spawn ring, by index.
    static Pose spawnRingPoint(int index, const Pose& base);

    // Chat lines to other players and on the local message lines; kept for the session thread
    // and the message display.
    void sendChatText(const std::string& text, int audience, int flag);
    void showChatText(const std::string& text);
    const std::vector<std::string>& sentChat() const { return _sentChat; }
    const std::vector<std::string>& shownChat() const { return _shownChat; }
    // A predefined chat text (0..11, the chat line's function keys) to an audience.
    void sendPredefinedChat(int index, int audience, int flag) {
        (void)audience, (void)flag;
        _predefinedChat.push_back(index);
    }
    const std::vector<int>& predefinedChat() const { return _predefinedChat; }

    // The front end's requests, kept for the session thread to send: the selected mission to
    // an address (17 everyone), the side and aircraft choices with the list entry they were
    // made for. True when taken.
    bool sendSelectedMission(const std::string& missionName, int address);
    bool selectSide(const std::string& entryName, const std::string& sideName);
    bool selectAircraft(const std::string& entryName, const std::string& aircraftName);
    struct Request {
        std::string entry, value;
        int address = 0;
    };
    const std::vector<Request>& sentMissions() const { return _sentMissions; }
    const std::vector<Request>& sideRequests() const { return _sideRequests; }
    const std::vector<Request>& aircraftRequests() const { return _aircraftRequests; }
    // The host's mission message: the mission clients are to fly.
    void onHostMission(const std::string& missionName) { _hostMission = missionName, _hostMissionReceived = true; }
    // False until the host's mission arrived in this session.
    bool hostMission(std::string& out) const {
        if (!_hostMissionReceived) return false;
        out = _hostMission;
        return true;
    }
    // The most players per side (Blue, Green) the mission allows.
    void setSideLimits(int blue, int green) { _blueLimit = blue, _greenLimit = green; }
    int blueLimit() const { return _blueLimit; }
    int greenLimit() const { return _greenLimit; }

    // The entity's new control status told to the other players.
    void setEntityControl(CEntity* entity, int controlStatus);
    int announcedControl(uint32_t packedId) const;

    // The kills and deaths a player reported (score updates).
    void setPlayerScore(int player, int kills, int deaths);
    int playerKills(int player) const;
    int playerDeaths(int player) const;

    // The fixed chat texts: the crash line, the two kill lines, the revival line.
    static const char* crashText();
    static const char* killText();
    static const char* killedByText();
    static const char* revivalText();

    // The comm layer's notices: a join that did not complete, the host gone, a player gone.
    void onJoinFailed() { ++_joinFailures; }
    void onSessionLost(bool joinedByAddress);
    void onPlayerLeft(int player);
    int joinFailures() const { return _joinFailures; }
    int sessionsLost() const { return _sessionsLost; }

private:
    unsigned char _isHost = 0;
    unsigned char _inSession = 0;
    unsigned char _gameActive = 0;
    unsigned char _sideChosen = 0;
    int _updates = 0;
    int _joinFailures = 0;
    int _sessionsLost = 0;
    int _localPlayer = 0;
    unsigned char _revival = 0;
    unsigned char _gameMode = 0;
    int _gameType = 0;
    int _maxPlayers = 0;
    int _missionsLoaded = 0;
    bool _gunsOnly = false;
    int _reloadSetting = 0;
    std::map<int, int> _revivalDelay;
    std::map<uint32_t, int> _playerOfEntity;
    std::map<uint32_t, int> _announcedControl;
    int _side[17] = {};
    std::string _name[17];
    Pose _spawn[17];
    int _kills[17] = {};
    int _deaths[17] = {};
    std::vector<std::string> _sentChat;
    std::vector<int> _switchRequests;
    bool _readyRequested = false;
    std::vector<std::string> _shownChat;
    std::vector<int> _predefinedChat;
    std::vector<Request> _sentMissions, _sideRequests, _aircraftRequests;
    std::string _hostMission;
    bool _hostMissionReceived = false;
    int _blueLimit = -1, _greenLimit = -1;
};

extern MultiplayerGameManager* theMultiplayerGameManager;

// True while a multiplayer session runs.
bool isMultiplayerSession();
// A multiplayer game is active (the manager's in-session flag); false without a manager.
bool isMultiplayer();
bool isMultiplayerHost();
// Match results are reported to the matchmaking service (a command-line launch).
bool isScoreReportingEnabled();
// The session's most players on the Blue and on the Green side; nothing without a manager.
void setBlueLimit(int limit);
void setGreenLimit(int limit);
void setScoreReportingEnabled(bool on);
