#pragma once
// The state of one multiplayer game on this machine: whether a session runs, whether this
// machine hosts it (the host is always player 1), the sixteen player slots with names and
// sides, the seats (who flies which aircraft), the host's acknowledgement barriers, the
// mission transfer and the lobby's game settings. It receives the game messages the registry
// does not handle and sends the game's control commands.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/MultiplayerSession.h"
#include "kernel/Pose.h"

class BitPackBuffer;
class CEntity;
class ControlMessage;
class GameTextMessage;
class NetMessage;
class PlayerAircraftMessage;
class PredefinedChatMessage;
struct GameplayPrefs;

class MultiplayerGameManager : public MultiplayerPlayers {
public:
    static constexpr int kMaxPlayers = 16;
    static constexpr int kCommandCount = 71;
    static constexpr int kPredefinedTexts = 34;
    static constexpr int kNameLength = 28;
    static constexpr int kHostMissionLimit = 256;
    static constexpr long kReceiveLimit = 1 << 20;

    // Shell notification codes the game raises.
    enum Notice {
        kChooseFormation = 4, kFlightStarted = 7, kLocalEnd = 8, kLocalEndWithResult = 9, kLastClientLeft = 10,
        kHostLeft = 11, kSeatRefused = 12, kSideRefused = 14, kLobbyNotice = 15, kLobbyRelay1 = 16,
        kHostMissionName = 20, kGameEndedInFlight = 21, kGameEnded = 22, kCheckFailed = 23, kTransferFailed = 24,
        kFlightInProgress = 25,
    };

    struct PlayerSlot {
        int number = 0;  // 0: empty, else the player number
        int side = 0;    // 0 none, 1 Blue, 2 Green
        char name[32] = {};
        unsigned char lateJoiner = 0;
    };
    struct AckEntry {
        int count = 0;
        unsigned char acked[17] = {};  // by player number 1..16
    };
    // The aircraft is held by its packed id and looked up when needed.
    struct SeatRecord {
        int player = 0;
        uint32_t entityId = 0;
        int ackCount = 0;
        std::string name;
    };

    // Work handed to the game from another thread (the session thread's notices and units),
    // done on the game's own thread: at once when raised there, else by its next update. Whoever
    // raises it shares the inbox, so a notice after the game has gone reaches only the inbox,
    // which drops it.
    class Inbox {
    public:
        explicit Inbox(std::thread::id owner) : _owner(owner) {}
        void deliver(std::function<void()> work);
        // The game's thread: the work queued since the last drain, in order.
        void drain();
        void close();
        bool onOwnerThread() const { return std::this_thread::get_id() == _owner; }
        bool isOpen() {
            std::lock_guard<std::mutex> g(_mutex);
            return _open;
        }

    private:
        std::mutex _mutex;
        std::vector<std::function<void()>> _pending;
        bool _open = true;
        const std::thread::id _owner;
    };

    MultiplayerGameManager();
    ~MultiplayerGameManager() override;
    MultiplayerGameManager(const MultiplayerGameManager&) = delete;
    MultiplayerGameManager& operator=(const MultiplayerGameManager&) = delete;

    // ---- Where the manager's messages and notices go (tests put doubles here) ----
    // Every message leaves through this; by default the router's send.
    using Sender = std::function<void(NetMessage&)>;
    void setSender(Sender s) { _sender = std::move(s); }
    // Shell notifications (code, text argument or empty, number argument); by default the
    // shell notifier.
    using Notifier = std::function<void(int code, const std::string& text, int value)>;
    void setNotifier(Notifier n) { _notifier = std::move(n); }
    // The front end's mission selection; false when the name is not a mission of the list.
    using MissionSelector = std::function<bool(const std::string&)>;
    void setMissionSelector(MissionSelector s) { _selectMission = std::move(s); }
    // The host's version text ("" when there is none) and the data check value.
    void setVersionSource(std::function<std::string()> f) { _versionSource = std::move(f); }
    void setDataCheckSource(std::function<uint32_t()> f) { _dataCheckSource = std::move(f); }
    // The file of a mission to send (empty when it is not one made in the game) and where a
    // received one is written.
    void setMissionFileSource(std::function<std::string(const std::string&)> f) { _missionFileOf = std::move(f); }
    void setReceivedMissionPath(std::string path) { _receivedPath = std::move(path); }
    // A message of the lobby's own, sent as the manager sends its messages.
    void sendMessage(NetMessage& m) { send(m); }
    // The clock the transfer paces itself by, in milliseconds (tests: a virtual clock).
    void setClock(std::function<int64_t()> c) { _clock = std::move(c); }

    // ---- Session state from the comm layer ----
    // Switching the session off also clears the host flag.
    void setInSession(bool on);
    void setHost(bool on);
    // On the host the local name goes into the own slot.
    void setLocalPlayer(int player);

    bool isMultiplayer() const { return _inSession != 0; }
    bool isInSession() const { return _inSession != 0; }
    bool isNotInSession() const { return _inSession == 0; }
    bool isHost() const { return _isHost != 0; }
    bool isMultiplayerHost() const { return _inSession != 0 && _isHost != 0; }
    // The game of the session has been launched from the lobby.
    bool isGameActive() const { return _inSession != 0 && _gameLaunched != 0; }
    void setGameActive(bool on) { _gameLaunched = on ? 1 : 0; }
    bool gameLaunched() const { return _gameLaunched != 0; }
    bool flightStarted() const { return _flightStarted != 0; }
    bool joiningInProgress() const { return _joiningInProgress != 0; }
    bool isFlightInProgress() const { return _joiningInProgress != 0; }
    bool readySent() const { return _readySent != 0; }
    bool sideChosen() const { return _sideChosen != 0; }
    void setSideChosen(bool on) { _sideChosen = on ? 1 : 0; }
    // A client's seat or side request waits for the host's answer.
    bool hasPendingHostRequest() const { return !_isHost && (_seatRequestPending || _sideRequestPending); }

    // Once per main-loop pass: the work other threads handed over, a recorded end or
    // departure, then the mission transfer.
    void update();
    const std::shared_ptr<Inbox>& inbox() const { return _inbox; }
    void flushOutgoing() {}
    int updateCount() const { return _updates; }
    // The comm layer's callbacks record work here; the next update does it.
    void requestPlayerDrop(int player);
    void requestLocalEnd(bool withResult);

    int localPlayer() const override { return _localPlayer; }
    bool isLocalPlayerRegistered() const override { return _localPlayer >= 1 && _localPlayer <= 16; }
    const std::string& localName() const { return _localName; }

    // ---- Lobby ----
    void setBlueLimit(int n);
    void setGreenLimit(int n);
    void resetSides();
    void resetSidesLocally();
    void resetGameForAll();
    void resetGame();
    void resetAll();
    // The host launches the game (more than one player: the lobby checks).
    void launchGame();
    void sendLobbyNotice(int value);
    void sendLobbyCommand(int command, int a, int b);
    // The host leaves (51 to all), a client asks to (50 to the host); then this machine leaves.
    void sendLeave();
    // The host ends the game for everyone; a client leaves.
    void endGame();
    void leaveGame();

    // ---- Players, sides, names ----
    void onPlayerJoined(int player);
    void onPlayerLeft(int player);
    int playerCount() const { return _playerCount; }
    const PlayerSlot& slot(int player) const;
    void setSlotSide(int player, int side);
    void setPlayerSide(int player, int side) { setSlotSide(player, side); }
    int getPlayerSide(int player) const override;
    int localSide() const { return getPlayerSide(_localPlayer); }
    int blueCount() const { return _blueCount; }
    int greenCount() const { return _greenCount; }
    // The local name (at most 28 characters), announced once a player number is known.
    void setPlayerName(const std::string& name);
    // A slot's name as the host assigned it.
    void setPlayerName(int player, const std::string& name);
    std::string getPlayerName(int player) const override;
    void announceName();
    void askName(int player);
    const std::string& sideName(int side) const;

    // ---- Control protocol ----
    // A command from player `sender` (stamped by the connection). False when it is unknown or
    // refused (one log line).
    bool dispatchCommand(const ControlMessage& m, int sender) override;
    void acknowledge(int command, int player);
    void clearAcknowledgements(int player);
    const AckEntry& ackEntry(int command) const { return _acks[command < 0 || command >= kCommandCount ? 0 : command]; }
    void sendGameSettings(int player);
    void sendGameplayPrefs(int player);
    // Command 19's two words from gameplay preferences and back into them.
    static void packGameplayFlags(const GameplayPrefs& p, int& flags1, int& flags2);
    static void unpackGameplayFlags(int flags1, int flags2, GameplayPrefs& p);
    void onMissionLoaded();
    int missionsLoaded() const { return _missionsLoaded; }
    void reportReadyToFly();
    void requestReady() override { reportReadyToFly(); }
    bool readyRequested() const { return _readySent != 0; }
    void onAllReadyToFly();
    void startFlight();
    // The lobby's side choice: false when the side is full.
    bool selectSide(const std::string& missionName, const std::string& sideName);
    void onLeaveRequest(int player);
    void removePlayer(int player);
    void onPlayerRemoved(int player);

    // ---- Seats ----
    const std::map<int, SeatRecord>& seats() const { return _seats; }
    void buildSeats();
    // The player switching's request to fly a seat: false when someone holds it already.
    bool requestSeat(int key, bool switchOnGrant);
    bool requestSwitch(int slotId, int flag) override { return requestSeat(slotId, flag != 0); }
    void takeSeat(int key);
    void takeOwnSeat();
    void setEntityControl(uint32_t packedId, int status);
    void setEntityControl(CEntity* entity, int controlStatus) override;
    void setOwnAircraftControl(int status);
    int announcedControl(uint32_t packedId) const;
    void releaseSeatsOf(int player);
    bool selectAircraft(const std::string& missionName, const std::string& displayName);
    void createPlayerAircraft(int player);
    void createAllPlayerAircraft();
    // Message 6 for an aircraft this machine does not have yet.
    void createRemoteAircraft(const PlayerAircraftMessage& m);
    void sendGameState(int player);
    CEntity* getEntityOfPlayer(int player) const;
    int getPlayerOfEntity(uint32_t packedId) const override;
    void setPlayerOfEntity(uint32_t packedId, int player);
    int getSeatOfPlayer(int player) const;
    int getLocalSeat() const { return getSeatOfPlayer(_localPlayer); }
    bool holdsSeat() const { return getLocalSeat() >= 0; }
    std::string getSeatName(int key) const;
    CEntity* getLockedTargetOfOwnAircraft() const;
    Pose computeJoinPose(int player) const;
    void setSpawnPoint(int player, const Pose& pose);
    Pose spawnPoint(int player) const override;

    // ---- Mission transfer and checks ----
    bool sendSelectedMission(const std::string& missionName, int destination);
    // Starts sending the file; update sends its chunks, pausing as the players' count asks.
    void sendMissionFile(const std::string& missionName, int destination);
    bool transferRunning() const { return _outFile != nullptr; }
    // Milliseconds between two chunks for this many players.
    static int chunkPauseMs(int players);
    void sendDataCheck();
    uint32_t computeDataCheck() const;
    // The check value of the game data in a missions folder (ends with a separator).
    static uint32_t dataCheckOf(const std::string& folder);
    int getHostMissionCount() const { return _hostMissionCount; }
    // The first n received names of the host's missions.
    int copyHostMissionNames(std::vector<std::string>& out, int n) const;
    void selectHostMission(const std::string& name);
    // The host's mission name (kind 14 or 5), once it arrived.
    bool hostMission(std::string& out) const {
        if (!_hostMissionNameReceived) return false;
        out = _hostMissionName;
        return true;
    }
    void onHostMission(const std::string& name) { _hostMissionNameReceived = 1, _hostMissionName = name; }
    bool hostDataCheck(uint32_t& value) const {
        if (!_hostDataCheckReceived) return false;
        value = _hostDataCheck;
        return true;
    }

    // ---- Chat ----
    void loadChatMessages();
    void setPredefinedText(int i, const std::string& text);
    const std::string& predefinedText(int i) const;
    // Audience 0 everyone, 1 the own side, 2 the other sides, 3 the locked target's pilot.
    void sendChatText(const std::string& text, int audience, int plain) override;
    void sendPredefinedChat(int number, int audience, int showLocally);
    void showChatText(const std::string& text) override;
    void showPlayerChat(const std::string& text, int sender, bool plain);
    // The text of a pre-defined number with up to three placeholders filled.
    std::string formatPredefined(int number, uint32_t value1, int value2, int value3) const;
    // Lines shown here, oldest first (the last 40).
    const std::vector<std::string>& shownChat() const { return _shownChat; }
    const std::vector<std::string>& sentChat() const { return _sentChat; }
    const std::vector<int>& predefinedChat() const { return _predefinedChat; }

    // ---- Game settings and what they answer ----
    void setRevival(bool on) { _revival = on ? 1 : 0; }
    bool revivalEnabled() const { return _revival != 0; }
    void setGameType(int type) { _gameSettings[2] = uint32_t(type); }
    int gameType() const override { return int(_gameSettings[2]); }
    int maxPlayers() const { return _maxPlayers ? _maxPlayers : _playerCount; }
    void setMaxPlayers(int n) { _maxPlayers = n; }
    bool isGunsOnlySetting() const { return _gameSettings[0] == 0; }
    void setGunsOnlySetting(bool on) { _gameSettings[0] = on ? 0u : 1u; }
    bool reloadSettingIs7() const { return _gameSettings[2] == 7; }
    void setReloadSetting(int v) { _gameSettings[2] = uint32_t(v); }
    // Seconds before a destroyed aircraft comes back, by the lobby's second setting (2 to 5).
    int revivalDelay() const;
    void setGameMode(bool on) { _allOutWar = on ? 1 : 0; }
    bool gameMode() const override { return _allOutWar != 0; }
    bool allOutWar() const { return _allOutWar != 0; }
    void setAllOutWar(bool on) { _allOutWar = on ? 1 : 0; }
    void getGameSettings(uint32_t out[4]) const {
        for (int i = 0; i < 4; ++i) out[i] = _gameSettings[i];
    }
    void setGameSettings(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        _gameSettings[0] = a, _gameSettings[1] = b, _gameSettings[2] = c, _gameSettings[3] = d;
    }
    void setSideLimits(int blue, int green) { _blueLimit = blue, _greenLimit = green; }
    int blueLimit() const { return _blueLimit; }
    int greenLimit() const { return _greenLimit; }

    // ---- Scores (command 22) ----
    void setPlayerScore(int player, int kills, int deaths) override;
    int playerKills(int player) const;
    int playerDeaths(int player) const;

    // The manager's own messages (0, 1, 2, 5 and 7) from the router, read from the buffer with
    // the sender the connection stamped; false when they are not read or refused.
    bool receive(BitPackBuffer& buffer, int typeId, int sender);

    void onJoinFailed() { ++_joinFailures; }
    void onSessionLost(bool joinedByAddress);
    int joinFailures() const { return _joinFailures; }
    int sessionsLost() const { return _sessionsLost; }
    const std::string& sessionName() const { return _sessionName; }
    void setSessionName(const std::string& name) { _sessionName = name; }

    // What the front end asked for, the last few of each (the shell's facades are tested by it).
    struct Request {
        std::string entry, value;
        int address = 0;
    };
    const std::vector<Request>& sentMissions() const { return _sentMissions; }
    const std::vector<Request>& sideRequests() const { return _sideRequests; }
    const std::vector<Request>& aircraftRequests() const { return _aircraftRequests; }

private:
    std::shared_ptr<Inbox> _inbox = std::make_shared<Inbox>(std::this_thread::get_id());
    void send(NetMessage& m);
    void sendCommand(int command, int p1, int p2, int p3, int destination);
    // A command for the host: the host runs it itself.
    void commandToHost(int command, int p1, int p2, int p3);
    void notify(int code, const std::string& text = std::string(), int value = 0);
    void postGameEvent(int id);
    void setSessionClosed(bool closed);
    void selectMissionNamed(const std::string& name);
    static std::string ownVersion();
    bool validSender(int sender) const { return sender >= 1 && sender <= 16; }
    static bool validPlayer(int p) { return p >= 1 && p <= 16; }

    // Commands.
    void onSideRequest(int player, int side);
    void onSideGranted(int player, int side);
    void applyGameplayPrefs(int flags1, int flags2);
    void onScore(int player, int kills, int losses);

    // Seats.
    void onSeatRequest(int player, int key);
    void onSeatGranted(int player, int key);
    void onSeatReleased(int key);
    void onControlStatus(int key, int status);
    void onMasterRequest(int key, int from);
    void onMasterChanged(int master, int key, bool answer);
    void onMasterAck(int key);
    void onStationQuantity(int key, int station, int quantity);
    void onAircraftChoice(int player, const std::string& name);
    void onAircraftChosen(int player, const std::string& name);
    void postMasterEvent(CEntity* e);
    // One log line per seat's aircraft: where this machine has it, its own or a copy.
    void logSeatPoses(double t) const;
    void startFlyingNow();
    CEntity* seatEntity(int key) const;
    int seatMaster(int key) const;
    bool mastersSeat(int key, int player) const;

    // Transfer.
    void onMissionNameText(const std::string& name);
    void onMissionFileChunk(const GameTextMessage& m);
    void onMissionFileEnd();
    void onHostMissionListItem(const GameTextMessage& m);
    void checkVersion(const std::string& hostVersion);
    void onDataCheck(uint32_t value);
    void failTransfer(const char* why);
    void closeReceiveFile();
    void pumpTransfer();

    // Chat.
    void sendToAudience(NetMessage& m, int audience);
    void onChatText(const GameTextMessage& m, int sender);
    void onPredefinedChat(const PredefinedChatMessage& m, int sender);
    void onNameAnnounced(const std::string& name, int player);
    void onNameAssigned(const std::string& name, int player);
    void addShownLine(const std::string& line);
    void showLines(std::string line);

    // State of the game, in the order the game keeps it.
    unsigned char _isHost = 0;
    unsigned char _inSession = 0;
    int _blueCount = 0, _greenCount = 0;
    int _blueLimit = 0, _greenLimit = 0;
    unsigned char _readySent = 0;
    unsigned char _flightStarted = 0;
    unsigned char _gameLaunched = 0;
    PlayerSlot _players[kMaxPlayers];
    std::map<int, SeatRecord> _seats;
    uint32_t _gameSettings[4] = {1, 2, 7, 11};
    int _playerCount = 0;
    int _localPlayer = 0;
    std::string _localName;
    AckEntry _acks[kCommandCount];
    unsigned char _seatRequestPending = 0;
    unsigned char _sideRequestPending = 0;
    unsigned char _allOutWar = 0;
    unsigned char _sideChosen = 0;
    std::string _missionName;
    std::string _sessionName;
    unsigned char _joiningInProgress = 0;
    // The received mission, gathered until its end and then written whole: a transfer that fails
    // or a program killed midway leaves the mission received before as it was.
    bool _receiving = false;
    std::string _received;
    std::string _receiveTarget;
    int _receiveCount = 0;
    long _receiveTotal = 0;
    int _hostMissionCount = 0;
    std::vector<std::string> _hostMissions;
    unsigned char _hostMissionNameReceived = 0;
    std::string _hostMissionName;
    unsigned char _switchOnGrant = 0;
    int _savedGraphicsValue = 0;
    std::atomic<unsigned char> _endPending{0};
    // Departures waiting for the update, one bit per player: two may come before one pass.
    std::atomic<uint32_t> _dropMask{0};
    std::atomic<unsigned char> _endWithResult{0};
    std::string _sideNames[4];

    // This machine's own bookkeeping.
    Sender _sender;
    Notifier _notifier;
    MissionSelector _selectMission;
    std::function<std::string()> _versionSource;
    std::function<uint32_t()> _dataCheckSource;
    std::function<std::string(const std::string&)> _missionFileOf;
    std::function<int64_t()> _clock;
    std::string _receivedPath;
    std::string _predefined[kPredefinedTexts];
    // The file being sent, its destination, next chunk, total and when the next chunk is due.
    std::FILE* _outFile = nullptr;
    std::string _outName;
    int _outDestination = 0, _outIndex = 0;
    long _outTotal = 0;
    int64_t _outDue = 0;
    int64_t _lastNameAsk = 0;  // the host's last ask for the names it lacks
    int _formationCounter = 0, _remoteFormationCounter = 0;
    std::map<uint32_t, int> _announcedControl;
    Pose _spawn[17];
    int _kills[17] = {};
    int _deaths[17] = {};
    int _updates = 0;
    double _nextPoseLog = 0.0;  // simulation time of the next line of the seats' poses
    int _joinFailures = 0;
    int _sessionsLost = 0;
    int _missionsLoaded = 0;
    int _maxPlayers = 0;
    unsigned char _revival = 0;
    uint32_t _hostDataCheck = 0;
    bool _hostDataCheckReceived = false;
    std::vector<std::string> _shownChat, _sentChat;
    std::vector<int> _predefinedChat;
    std::vector<Request> _sentMissions, _sideRequests, _aircraftRequests;
};

extern MultiplayerGameManager* theMultiplayerGameManager;

// Match results are reported to the matchmaking service (a command-line launch).
bool isScoreReportingEnabled();
// The session's most players on the Blue and on the Green side; nothing without a manager.
void setBlueLimit(int limit);
void setGreenLimit(int limit);
void setScoreReportingEnabled(bool on);
