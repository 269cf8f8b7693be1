#pragma once
// What the multiplayer screens ask of the session: the lobby's calls under their own names, the
// game manager's side and request state, and the few application calls the lobby screens make.
// The program installs its own; the defaults answer as a machine without a transport or
// session would, so the screens run on their own in tests.
//
// The lobby's failures arrive as a result rather than as the lobby's exceptions: the shell is
// built below the game database that owns them. The result keeps the exception's kind and its
// text, so the screens choose their message boxes as they would by the exception's class.
#include <string>
#include <utility>

#include "multiplayer/LobbyInterface.h"

enum class LobbyFailure {
    None,
    ProtocolNotAvailable,
    PlayerAlreadyConnected,
    SessionNameNotUnique,
    FailedToCreateASession,
    SessionDoesNotExist,
    SessionClosed,
    FailedConnectingASession,
    IPAddressNotValid,
    Other,  // any other failure of the family: its text is shown as it is
};

struct LobbyResult {
    LobbyResult() = default;
    LobbyResult(LobbyFailure f, std::string t, std::string d = std::string())
        : failure(f), text(std::move(t)), detail(std::move(d)) {}
    LobbyFailure failure = LobbyFailure::None;
    std::string text;
    std::string detail;  // the reason, when one is known
    bool ok() const { return failure == LobbyFailure::None; }
};

class LobbyServices {
public:
    virtual ~LobbyServices() = default;

    // --- Transport and sessions (2 IPX, 3 TCP/IP) ---
    virtual LobbyResult selectNetProtocol(int code) {
        return (void)code, LobbyResult{LobbyFailure::ProtocolNotAvailable, "The protocol is not available."};
    }
    virtual LobbyResult hostMultiplayerSession(int code, const std::string& sessionName) {
        return (void)sessionName, selectNetProtocol(code);
    }
    virtual LobbyResult joinSessionByName(int code, const std::string& sessionName) {
        return (void)sessionName, selectNetProtocol(code);
    }
    virtual LobbyResult joinSessionByAddress(int code, const std::string& address, bool direct) {
        return (void)address, (void)direct, selectNetProtocol(code);
    }
    // Two calls: without rows count gets the number of sessions; with rows at most count are
    // filled from the start and count becomes the number filled.
    virtual LobbyResult getSessions(int code, LobbySessionRow* rows, int& count) {
        (void)rows;
        count = 0;
        return selectNetProtocol(code);
    }
    // Whether a session may be hosted or joined over TCP/IP now; the lobby always allows it.
    virtual bool canStartMultiplayer() { return true; }
    // Every address of this machine for the transport, joined by "  or  "; "Error" when none.
    virtual std::string getLocalAddressText() { return "Error"; }
    virtual int getJoinRemoteIpTimeout() { return 2500; }
    // Whether the last join by address failed; reading clears it.
    virtual bool hasJoinFailed() { return false; }
    // Runs the session's keep-alive; dialogs call it from their own message loops.
    virtual void keepSessionAlive() {}

    // --- Players and sides ---
    // Two calls, as getSessions.
    virtual bool getSessionPlayers(LobbyPlayerRow* rows, int& count) { return (void)rows, count = 0, true; }
    // The number of players now in the session (1 alone); 0 without a session.
    virtual int getMaxPlayers() { return 0; }
    virtual int getBluePlayerCount() { return 0; }
    virtual int getGreenPlayerCount() { return 0; }
    virtual int getBlueLimit() { return 0; }
    virtual int getGreenLimit() { return 0; }
    // Player 1 is the host; 0 none, 1 Blue, 2 the other side.
    virtual int getPlayerSide(int player) { return (void)player, 0; }
    virtual int localPlayer() { return 0; }
    virtual bool hasPendingHostRequest() { return false; }

    // --- The host's commands and the game ---
    virtual LobbyResult launchMultiplayerGame() { return {}; }
    // Command 1 (a mirrored button: id, code) to every player; only the host sends.
    virtual void sendLobbyCommand(int command, int a, int b) { (void)command, (void)a, (void)b; }
    virtual void setMultiplayerGameSettings(int weapons, int time, int reload, int theatre) {
        (void)weapons, (void)time, (void)reload, (void)theatre;
    }
    virtual void getMultiplayerGameSettings(int out[4]) { out[0] = 1, out[1] = 2, out[2] = 7, out[3] = 11; }
    virtual LobbyResult setLocalPlayerName(const std::string& name) { return (void)name, LobbyResult{}; }
    virtual void showPredefinedChat(int index) { (void)index; }
    // This player joined a game the host had already started.
    virtual bool isFlightInProgress() { return false; }

    // --- The application's calls of the lobby screens ---
    virtual std::string pilotCallsign() { return {}; }
    virtual bool selectPlayerSide(const std::string& missionName, const std::string& sideName) {
        return (void)missionName, (void)sideName, false;
    }
    virtual bool selectPlayerAircraft(const std::string& missionName, const std::string& aircraft) {
        return (void)missionName, (void)aircraft, false;
    }
    virtual void setRecorderFlag(bool on) { (void)on; }
    // A plain box with an OK button showing a failure's own text.
    virtual void showTextBox(const std::string& text);
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
LobbyServices& lobbyServices();
void setLobbyServices(LobbyServices* services);
