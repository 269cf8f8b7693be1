/*
 * Adapts the global lobby calls and the multiplayer game manager to the interface used by the
 * screens. Methods that return a LobbyResult run their call through lobbyResultOf, which turns
 * lobby exceptions into values. The session and player lists are first fetched into member vectors
 * and then copied into the caller's array as far as it has room; a null array asks for the count
 * alone. One instance serves all callers, so they share those vectors.
 */
#include "app/AppLobbyServices.h"

#include <algorithm>
#include <mutex>

#include "CommTnet/NetSessionThread.h"
#include "app/ShellFacades.h"
#include "gamedb/UtExceptionBase.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerGameManager.h"

// Handlers are tried in order, so the general UtExceptionBase must stay last or it would take the
// specific kinds as Other. Exceptions outside these types pass through to the caller.
LobbyResult lobbyResultOf(const std::function<void()>& call) {
    try {
        call();
        // A default result means that the call threw none of the exceptions below.
        return {};
    } catch (const ProtocolNotAvailableException& e) {
        return {LobbyFailure::ProtocolNotAvailable, e.message};
    } catch (const PlayerAlreadyConnectedException& e) {
        return {LobbyFailure::PlayerAlreadyConnected, e.message};
    } catch (const SessionNameNotUniqueException& e) {
        return {LobbyFailure::SessionNameNotUnique, e.message};
    } catch (const FailedToCreateASessionException& e) {
        // The one kind that also carries a detail next to its message.
        return {LobbyFailure::FailedToCreateASession, e.message, e.detail};
    } catch (const SessionDoesNotExistException& e) {
        return {LobbyFailure::SessionDoesNotExist, e.message};
    } catch (const SessionClosedException& e) {
        return {LobbyFailure::SessionClosed, e.message};
    } catch (const FailedConnectingASessionException& e) {
        return {LobbyFailure::FailedConnectingASession, e.message};
    } catch (const IPAddressNotValidException& e) {
        return {LobbyFailure::IPAddressNotValid, e.message};
    } catch (const UtExceptionBase& e) {
        return {LobbyFailure::Other, e.message};
    }
}

namespace {

// May be null, so the methods below test it and answer 0 or false without a manager.
MultiplayerGameManager* manager() { return theMultiplayerGameManager; }
// The session table shows at most eight sessions.
constexpr int kShownSessions = 8;

class AppLobbyServices : public LobbyServices {
public:
    LobbyResult selectNetProtocol(int code) override {
        // The leading :: selects the global function; without it the name would find this class's
        // own method.
        return lobbyResultOf([code] { ::selectNetProtocol(code); });
    }
    LobbyResult hostMultiplayerSession(int code, const std::string& name) override {
        return lobbyResultOf([&] { ::hostMultiplayerSession(code, name.c_str()); });
    }
    LobbyResult joinSessionByName(int code, const std::string& name) override {
        return lobbyResultOf([&] { ::joinSessionByName(code, name.c_str()); });
    }
    LobbyResult joinSessionByAddress(int code, const std::string& address, bool direct) override {
        return lobbyResultOf([&] { ::joinSessionByAddress(code, address.c_str(), direct); });
    }
    LobbyResult getSessions(int code, LobbySessionRow* rows, int& count) override {
        // On entry count is the room in rows, on return the number of rows. If the call throws,
        // count and rows are left as the caller passed them, so the result must be checked before
        // rows are read.
        const int capacity = count;
        return lobbyResultOf([&] {
            int n = 0;
            ::getSessions(code, &_sessions, n);
            // The vector's size decides, not the n filled by the call. With 12 sessions, a null
            // array is told 8, and an array with room for 5 receives 5.
            n = std::min(int(_sessions.size()), kShownSessions);
            if (!rows) {
                count = n;
                return;
            }
            // The lower bound turns a negative capacity into 0, so nothing is copied.
            count = std::clamp(std::min(n, capacity), 0, kShownSessions);
            for (int i = 0; i < count; ++i) rows[i] = _sessions[size_t(i)];
        });
    }
    std::string getLocalAddressText() override {
        const std::string text = ::getLocalAddressText();
        // An empty address is replaced here, so the screens have text to show.
        return text.empty() ? "Error" : text;
    }
    int getJoinRemoteIpTimeout() override { return ::getJoinRemoteIpTimeout(); }
    bool hasJoinFailed() override { return ::hasJoinFailed(); }
    void keepSessionAlive() override {
        // Does nothing without a network thread or an active session, so it can be called at any
        // time.
        if (theNetSessionThread && theNetSessionThread->isSessionActive()) theNetSessionThread->keepAlive();
    }

    bool getSessionPlayers(LobbyPlayerRow* rows, int& count) override {
        const int capacity = count;
        int n = 16;
        ::getSessionPlayers(&_players, n);
        // The comma expression stores the full player count and then returns true.
        if (!rows) return count = int(_players.size()), true;
        // Extra players are dropped: 6 players with room for 4 give 4 rows, and count tells the
        // caller how many were written.
        count = std::clamp(std::min(int(_players.size()), capacity), 0, capacity);
        for (int i = 0; i < count; ++i) rows[i] = _players[size_t(i)];
        return true;
    }
    int getMaxPlayers() override { return ::getMaxPlayers(); }
    int getBluePlayerCount() override { return ::getBluePlayerCount(); }
    int getGreenPlayerCount() override { return ::getGreenPlayerCount(); }
    int getBlueLimit() override { return ::getBlueLimit(); }
    int getGreenLimit() override { return ::getGreenLimit(); }
    int getPlayerSide(int player) override { return manager() ? manager()->getPlayerSide(player) : 0; }
    int localPlayer() override { return manager() ? manager()->localPlayer() : 0; }
    bool hasPendingHostRequest() override { return manager() && manager()->hasPendingHostRequest(); }

    LobbyResult launchMultiplayerGame() override {
        return lobbyResultOf([] { ::launchMultiplayerGame(); });
    }
    void sendLobbyCommand(int command, int a, int b) override { ::sendLobbyCommand(command, a, b); }
    void setMultiplayerGameSettings(int weapons, int time, int reload, int theatre) override {
        ::setMultiplayerGameSettings(weapons, time, reload, theatre);
    }
    void getMultiplayerGameSettings(int out[4]) override { ::getMultiplayerGameSettings(out); }
    LobbyResult setLocalPlayerName(const std::string& name) override {
        return lobbyResultOf([&] { ::setLocalPlayerName(name.c_str()); });
    }
    void showPredefinedChat(int index) override { ::showPredefinedChat(index); }
    bool isFlightInProgress() override { return ::isFlightInProgress(); }

    // The return type has no room for a failure, so a database exception gives the same empty
    // callsign as having no current pilot.
    std::string pilotCallsign() override {
        PilotInfo info;
        try {
            return ::getCurrentPilot(info) ? info.callsign : std::string();
        } catch (const UtExceptionBase&) {
            return {};
        }
    }
    bool selectPlayerSide(const std::string& mission, const std::string& side) override {
        return ::selectPlayerSide(mission, side);
    }
    bool selectPlayerAircraft(const std::string& mission, const std::string& aircraft) override {
        return ::selectPlayerAircraft(mission, aircraft);
    }
    void setRecorderFlag(bool on) override { ::setRecorderFlag(on ? 1 : 0); }

private:
    // Rows are copied out of these buffers, so callers keep no reference into them and a later
    // call may refill them.
    std::vector<LobbySessionRow> _sessions;
    std::vector<LobbyPlayerRow> _players;
};

}  // namespace

LobbyServices& appLobbyServices() {
    // Built on the first call and kept until the process ends, so the returned reference can be
    // stored.
    static AppLobbyServices services;
    return services;
}
