#pragma once
// The one communication object: reads the [Communication] settings, starts the transport for
// TCP/IP (or IPX/SPX), keeps the sessions found on the network, hosts and joins, turns the
// transport's events into player numbers for the player channels and notices for the game,
// and moves game units between the channels and the transport on the session thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CommTnet/TransportLibrary.h"

class PlayerChannelSet;

struct CommSettings {
    int playerListSwitchTimeMsec = 1000;
    int timeToDelSessionMsec = 10000;
    int defaultSessionJoinState = 1;
    int joinRemoteIpTimeout = 2500;
    int joinFailedTimeout = 2500;
    int joinDirectAutoJoinDelayMsec = 400;
    int commThreadPriorityIsHigh = 1;
    int commEventsByThread = 0;
    int joinDirectWait = 400;
    // The one IPv4 address this program's sockets bind to ("LocalIpAddress"); empty: any.
    std::string localIpAddress;
    // Reads section "Communication" of the simulation settings.
    static CommSettings read();
};

struct SessionRow {
    char name[80] = {};
    int row = 0;
    int count = 0;
    int open = 0;
    uint32_t lastSeen = 0;
    bool inUse() const { return name[0] != 0; }
};

// Thread messages of the session thread.
enum CommThreadMessage { kMsgReceive = 1244, kMsgSend = 1245, kMsgStateValue = 1246, kMsgSocket = 1247,
                         kMsgTimer = 1248, kMsgQuit = 1249 };

struct SendBlock {
    uint8_t data[252];
    int length = 0;
    int player = 0;
    int flag = 0;
};

struct ThreadMessage {
    int message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    SendBlock block;
};

// What the game is told: the least the game manager needs of the comm layer.
struct CommNotices {
    std::function<void(bool)> setInSession;
    std::function<void(bool)> setHost;
    std::function<void()> joinFailed;
    std::function<void(bool byAddress)> sessionLost;
    std::function<void(int player)> playerLeft;
};

class CommTnet {
public:
    static constexpr int kRows = 8;
    static constexpr const char* kGameName = "VXA2";

    CommTnet(const CommSettings& settings = CommSettings::read(), std::unique_ptr<TransportLibrary> library = nullptr);
    ~CommTnet();
    CommTnet(const CommTnet&) = delete;
    CommTnet& operator=(const CommTnet&) = delete;

    void setChannels(PlayerChannelSet* channels) { _channels = channels; }
    void setNotices(CommNotices n) { _notices = std::move(n); }
    const CommNotices& notices() const { return _notices; }
    // Posts a thread message to the session thread; without one the work runs at once.
    void setPoster(std::function<bool(const ThreadMessage&)> poster) { _poster = std::move(poster); }

    bool init(int protocolCode);
    bool hostSession();
    bool joinSession(int row);
    bool joinSessionDirect(const char* addressText);
    void connectionShutdown();
    void removePlayer(int playerNumber);
    void notifyDisconnect(int transportIndex);
    void closeSession();
    // The game manager opens the session to newcomers again (a late joiner flies or leaves).
    void reopenSession();
    void update();
    int listSessions();
    const SessionRow& listed(int i) const { return _copy[i]; }
    bool isSessionNameUnique(const char* name) const;
    int localPlayerCount() const { return _localCount; }
    int localPlayerNumber() const { return _library->ownIndex() + 1; }
    std::string localAddressText() { return _library->localAddressText(); }
    bool isProtocolUsable(int code) { return _library->isProtocolUsable(code == 2 ? MP_NET_SPX_PLAY : MP_NET_TCP_PLAY); }
    bool queueSend(const uint8_t* data, int length, int playerNumber, int flag);
    void postReceive(int transportIndex);
    void routeSocketMessage(int message, uintptr_t wparam, intptr_t lparam);
    void onJoined(int ownIndex);
    void callShutdown();
    // The session thread's work for one message; false for 1249.
    bool handleThreadMessage(const ThreadMessage& m);
    // The transport's pump: socket reports and its timer (from the main loop or a tool).
    int pump(int timeoutMs);

    void setSessionName(const char* name);
    const char* sessionName() const { return _sessionName; }
    const char* transportName() const { return _ownName; }
    void setAutoJoin(bool on) { _autoJoin = on; }
    void storeRow(int row, const SessionRow& r);
    const SessionRow& row(int i) const { return _rows[i]; }
    bool joinFailedFlag(bool clear);
    // The code of the host's last refusal of this machine's join (0: none since the join began).
    int joinRefusal() const { return _refusal; }
    // What the transport's driver last said went wrong (a socket that did not open), for the
    // player's box; empty when it said nothing since the last host or join.
    const std::string& driverMessage() const { return _driverMessage; }
    // The player's words for a refusal code.
    static const char* refusalText(int code);
    bool isClosed() const { return _closed; }
    int mode() const { return _mode; }
    bool inSession() const { return _inSession; }
    bool initialised() const { return _initialised; }
    int protocol() const { return _protocol; }
    const CommSettings& settings() const { return _settings; }
    TransportLibrary& library() { return *_library; }
    // Logged lines are also kept here for tools and tests (the last one).
    std::function<void(const char*)> onLog;

    // The transport's events.
    void onEvent(int event, int parameter, const MpEventRecord* record, const char* text);
    int updateCount() const { return _updates; }

private:
    void stopSearchAndRequests();
    void requestInfo(int row);
    int findOrTakeRow(const char* name);
    void addPlayer(int index);
    void reportJoinFailed();
    void sendUnit(const SendBlock& b);
    void receiveUnits(int index);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void applyLocalAddress(const std::string& text);

    CommSettings _settings;
    std::unique_ptr<TransportLibrary> _library;
    PlayerChannelSet* _channels = nullptr;
    CommNotices _notices;
    std::function<bool(const ThreadMessage&)> _poster;
    MpFunctions _mp;
    MpStartBlock _block;

    SessionRow _rows[kRows];
    NetAddress _rowAddress[kRows];
    SessionRow _copy[kRows];
    bool _initialised = false;
    int _mode = 0;
    int _protocol = MP_NET_TCP_PLAY;
    int _ownRow = 0;
    char _sessionName[30] = {};
    char _ownName[30] = {};
    int _localCount = 0;
    bool _added[16] = {};
    bool _inSession = false, _closed = false, _joinFailureReported = false, _searching = false;
    bool _infoRunning = false;
    int _infoRow = -1;
    uint32_t _infoTime = 0;
    NetAddress _directTarget;
    int _foundRow = -1;
    NetAddress _foundAddress;  // where the session joined by address answered
    bool _directPending = false, _joiningByAddress = false, _autoJoin = false, _retried = false, _joinFailed = false;
    int _refusal = 0;
    std::string _driverMessage;
    uint32_t _directStart = 0;
    int _autoJoinDelay = 400;
    uint32_t _slaveStart = 0;
    bool _transportGameStarted = false;
    int _updates = 0;
    // a unit cut by the read limit waits here for its tail
    uint8_t _carry[16][256];
    int _carryLength[16] = {};
};

extern CommTnet* theCommTnet;
