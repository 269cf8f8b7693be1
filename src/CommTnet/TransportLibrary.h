#pragma once
// The transport as one object: drivers, sockets, players and the session protocol (hosting,
// joining, the player mesh, discovery), guarded by one recursive lock and heard from through
// one event callback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommTnet/PlayerConnection.h"
#include "CommTnet/SessionHandshake.h"
#include "CommTnet/SocketTable.h"
#include "CommTnet/TransportDriver.h"
#include "platform/thread.h"

// Library events.
enum MpEvent {
    MPE_PLAYER_CONNECTED = 1, MPE_CONNECT_FAILED = 2, MPE_ERROR = 3, MPE_PLAYER_NEW = 4, MPE_TEXT_MESSAGE = 5,
    MPE_DRIVER_MESSAGE = 8, MPE_PLAY_GAME = 10, MPE_SESSION_FOUND = 11, MPE_PLAYER_INFO = 12,
    MPE_PLAYER_LIST_DISCONNECT = 13, MPE_SESSION_STATE = 16, MPE_SESSION_DESCRIPTION = 17,
};

// Library protocols.
constexpr int MP_NET_SPX_PLAY = 1;
constexpr int MP_NET_TCP_PLAY = 4;

struct MpEventRecord {
    NetAddress address;
    uint32_t state = 0;
    char name[32] = {};
    uint32_t lifetimeSeconds = 0;
};

// The start-up block's fields.
struct MpStartBlock {
    char name[31] = {};
    uint32_t protocol = 0;
    TcpIpSettings tcp;
};

struct MpSettings {
    uint32_t periodMs = 100;
    uint32_t keepOpen = 0;
    char joinKey[30] = {};
    char gameName[30] = {};
};

// The fifteen operations the communication object reaches the library through; a cleared
// slot must not be called.
struct MpFunctions {
    enum Slot { kNothing, kPlayerList, kMasks, kSend, kSendAll, kFlush, kFlushAll, kRead, kPeek, kDisconnect,
                kGetSettings, kSetSettings, kShutdown, kLibraryShutdown, kSettingsChanged, kCount };
    uint16_t filled = 0;
    bool has(Slot s) const { return (filled >> s) & 1; }
    void fill(Slot s) { filled = uint16_t(filled | (1u << s)); }
    void clear() { filled = 0; }
};

struct MpPlayerList {
    char names[16][30] = {};
    uint32_t othersMask = 0;
    int ownIndex = -1;
    int count = 0;
};

class TransportLibrary : public SocketOwner {
public:
    // (event, parameter, record or null, text for text-carrying events)
    using Callback = std::function<void(int event, int parameter, const MpEventRecord* record, const char* text)>;

    // tcp: the TCP/IP driver to use (its bind address makes this node's own address).
    explicit TransportLibrary(std::unique_ptr<TcpIpDriver> tcp = nullptr);
    ~TransportLibrary() override;
    TransportLibrary(const TransportLibrary&) = delete;
    TransportLibrary& operator=(const TransportLibrary&) = delete;

    plat::thread::RecursiveMutex& lock() { return _lock; }

    // Drivers and addresses.
    static int driverIdFor(int protocol) { return protocol == 1 ? 2 : (protocol == 4 || protocol == 5) ? 1 : protocol; }
    TransportDriver* findDriver(int id);
    bool selectDriver(int protocol, std::string& text);
    bool isProtocolUsable(int protocol);
    std::string localAddressText();
    bool parseAddressText(const char* text, NetAddress& out);
    bool isLocalAddress(const NetAddress& a);
    TransportDriver* driver() { return _driver; }
    TcpIpDriver& tcp() { return *_tcp; }

    bool init(const MpStartBlock& block, MpFunctions& functions, Callback callback);
    bool startSearch(const MpStartBlock& block);
    void setQueryTarget(bool on, const NetAddress& address);
    void stopSearch();
    void setStateValue(uint32_t value);
    void setSessionDescription(const uint8_t block[492]);
    MpSettings getSettings() const { return _settings; }
    void setSettings(const MpSettings& s);

    int masterInit(const MpStartBlock& block, const char* gameName);
    int slaveInit(const MpStartBlock& block, const NetAddress& host, const char* hostText, int seconds);
    void masterStop();
    void slaveStop();
    void startGame();
    void masterRejectPlayer(const NetAddress& address, const char* name);
    void requestSessionInfo(const NetAddress& address);
    void stopSessionInfo();
    void shutdown(MpFunctions* functions = nullptr);

    // The operations behind the function table.
    int playerList(MpPlayerList& out);
    void masks(uint32_t& present, uint32_t& unread);
    int sendToPlayer(int index, const uint8_t* data, int length);
    int sendToAll(const uint8_t* data, int length);
    bool flushPlayer(int index);
    void flushAllPlayers();
    int readData(int index, uint8_t* out, int max, bool whole);
    int peekByte(int index);
    void disconnectPlayer(int index);

    // Polls the sockets (waiting up to timeoutMs) and runs a due timer tick; answers the
    // number of socket reports. Reports go to the report sink when one is set (the session
    // thread's queue), else they are dispatched at once.
    int pump(int timeoutMs);
    int dispatch(int message, uintptr_t wparam, intptr_t lparam);
    void setReportSink(std::function<void(SockHandle, int, int)> sink) { _reportSink = std::move(sink); }

    // The communication object's hooks.
    std::function<void(int ownIndex)> onJoined;
    std::function<void(int index)> onDisconnect;
    std::function<void(int index)> onData;
    std::function<void(int box)> onMessageBox;

    // State, for the communication object and tests.
    int ownIndex() const { return _ownIndex; }
    int hostIndex() const { return _hostIndex; }
    int playerCount() const { return _playerCount; }
    bool hosting() const { return _hosting; }
    uint32_t stateValue() const { return _stateValue; }
    bool inPlay() const { return _inPlay; }
    bool started() const { return _initialised; }
    uint32_t presentMask() const { return _present; }
    const PlayerConnection* player(int i) const { return i >= 0 && i < 16 ? _players[i].get() : nullptr; }
    SocketTable& table() { return _table; }
    // The game name a join request carries (the program's own by default) and the own
    // transport name, for tools and tests.
    void setJoinGameName(const char* g);
    void setOwnName(const char* n);
    // Makes the host believe it holds this many players (tests of a full session).
    void overridePlayerCount(int n) { _playerCount = n; }
    // Ends the waits for a full ring or a peer that takes nothing (the session is stopping).
    void abortWaits() { _abort = true; }
    bool aborted() const { return _abort; }
    SockHandle discoverySocket() const { return _discovery; }

    // SocketOwner
    void onSocketEvent(int handler, SockHandle socket, int event, int error, SocketSlot& slot) override;
    void onTimerTick() override;
    void onClosingSocket(SocketSlot& slot) override;

    // Reads one whole frame of a handshake connection; a frame cut by the socket is kept for
    // the next read (for 1000 ms). 1 a frame, 2 nothing yet, 0 failure.
    int readFrame(SocketSlot& slot, uint8_t* out);

private:
    enum Handler { kHostHandler = 1, kJoinHandler = 2, kInfoHandler = 3, kDiscoveryHandler = 4, kDataHandler = 5 };

    void raise(int event, int parameter, const MpEventRecord* record = nullptr, const char* text = nullptr);
    MpEventRecord recordOf(const PlayerConnection& p) const;
    PlayerConnection* createPlayer(int index, SockHandle s, const char* name);
    void freePlayers();
    int firstFreeIndex() const;
    bool allAcknowledged() const;
    bool sendOn(SockHandle s, const uint8_t* f, int n, bool stateFrame = false);
    bool sendToIndex(int index, const uint8_t* f, int n);
    void sendToConnections(const uint8_t* f, int n, int exceptIndex, bool alsoInfo);
    void switchToData(int index);
    SessionHandshake::PlayerEntry entryOf(const PlayerConnection& p) const;
    SessionHandshake::PlayerList listOf() const;
    void acceptOn(SockHandle listening, int handler);
    void closeNow(SockHandle s);
    void handleTextFrame(const uint8_t* f, int n, int fromIndex);

    void hostEvent(SockHandle s, int event, int error, SocketSlot& slot);
    void hostFrame(SocketSlot& slot, const uint8_t* f, int n);
    void joinEvent(SockHandle s, int event, int error, SocketSlot& slot);
    void joinFrame(SocketSlot& slot, const uint8_t* f, int n);
    void infoEvent(SockHandle s, int event, int error, SocketSlot& slot);
    void discoveryEvent(SockHandle s, int event, int error);
    void dataEvent(SockHandle s, int event, int error, SocketSlot& slot);

    void buildMesh(const SessionHandshake::PlayerList& list);
    void finishMesh(SockHandle lastAck);
    void startPlay();
    bool reconnect(SocketSlot& slot);
    void runTimeouts();
    void announce();
    void openBroadcastListener();
    void query();
    void flushNotices();

    mutable plat::thread::RecursiveMutex _lock;
    SocketTable _table;
    std::unique_ptr<IpxSpxDriver> _ipx;
    std::unique_ptr<TcpIpDriver> _tcp;
    TransportDriver* _driver = nullptr;
    Callback _callback;
    std::function<void(SockHandle, int, int)> _reportSink;
    MpFunctions* _functions = nullptr;
    MpSettings _settings;
    MpStartBlock _block;

    std::unique_ptr<PlayerConnection> _players[16];
    // the host's word on who is where (from 32 and the lists), for checking hellos
    NetAddress _listed[16];
    bool _initialised = false, _hosting = false, _inPlay = false, _starting = false, _shuttingDown = false;
    bool _otherGameShown = false;
    int _ownIndex = -1, _hostIndex = -1, _playerCount = 0, _ackCount = 0;
    uint32_t _present = 0, _unread = 0;
    char _ownName[30] = {};
    char _gameName[7] = {};
    char _joinGame[7] = {};
    char _forcedName[30] = {};
    uint32_t _stateValue = 0;
    uint8_t _description[492] = {};
    bool _haveDescription = false;
    SockHandle _discovery = -1, _broadcastListener = -1, _listening = -1, _info = -1, _hostSocket = -1;
    std::vector<NetAddress> _targets;
    uint32_t _joinDeadline = 0;
    NetAddress _hostAddress;
    std::string _hostText;
    uint32_t _nextAnnounce = 0, _nextQuery = 0;
    std::vector<int> _notices;
    std::atomic<bool> _abort{false};
};
