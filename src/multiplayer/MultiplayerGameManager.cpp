/*
 * Keeps one machine's view of a multiplayer session: who is in it, their sides, names and scores,
 * and the lobby and launch steps the host announces to the others. Network notices enter through
 * an inbox or as pending flags, and update, called on the owner's thread, turns them into state
 * changes. Outgoing messages pass through send and shell notices through notify, both of which can
 * be redirected by installed callbacks. Player numbers run from 1 to 16 and a slot number of 0
 * marks a free slot. Resets are layered: resetAll covers the whole session, resetGame one game,
 * and resetSidesLocally the side choice.
 */
#include "multiplayer/MultiplayerGameManager.h"

#include <cmath>
#include <cstring>

#include "CEntity/EntityCollision.h"
#include "CommTnet/NetSessionThread.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "MCockpit/MessageLines.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/PlayerLeftMessage.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {
// slot() returns a reference, so an invalid player number needs an object that outlives the call;
// this one has number 0 and so reads as a free slot.
const MultiplayerGameManager::PlayerSlot kNoSlot{};
}  // namespace

// Null while no manager exists, so code that can run at such a time tests it first.
MultiplayerGameManager* theMultiplayerGameManager = nullptr;

namespace {
// A collision reported from another machine is applied only for an entity of the sender's.
[[maybe_unused]] const bool collisionOwnerRegistered =
    (registerCollisionSessionCalls({nullptr,
                                    [](std::uint32_t packedId, int& player) {
                                        // The pointer is looked up on each call, because this
                                        // registration runs at program start, before a manager is
                                        // created. False tells the caller that no owner could be
                                        // determined.
                                        if (!theMultiplayerGameManager) return false;
                                        player = theMultiplayerGameManager->getPlayerOfEntity(packedId);
                                        return true;
                                    }}),
     true);
}  // namespace

MultiplayerGameManager::MultiplayerGameManager() {
    resetAll();
    loadChatMessages();
    _sideNames[0] = "No Side";
    _sideNames[1] = "Blue";
    _sideNames[3] = "Green";
}

MultiplayerGameManager::~MultiplayerGameManager() {
    // Closed first, so work queued by other threads is discarded instead of running on a destroyed
    // manager.
    _inbox->close();
    closeReceiveFile();
    if (_outFile) std::fclose(_outFile);
}

// ---- Where messages and notices go ----

void MultiplayerGameManager::send(NetMessage& m) {
    // An installed sender replaces the router entirely; with neither present the message is
    // dropped.
    if (_sender) _sender(m);
    else if (theNetMessageRouter) theNetMessageRouter->send(m);
}

void MultiplayerGameManager::notify(int code, const std::string& text, int value) {
    if (_notifier) {
        _notifier(code, text, value);
        return;
    }
    // The shell reads a text argument as a C string and numbers as 32-bit words behind the
    // pointer: a relayed control's two halves (id or list, code or row) as two words.
    int32_t words[2] = {value, 0};
    // For the four relay codes the value carries two 16-bit halves. For example 0x00050003 becomes
    // the words 3 and 5; for other codes the value is passed whole with 0 behind it.
    if (code >= kLobbyRelay1 && code < kLobbyRelay1 + 4) {
        words[0] = int32_t(uint32_t(value) & 0xFFFF);
        words[1] = int32_t(uint32_t(value) >> 16);
    }
    // The argument points into this call's stack or the caller's string, so it is valid only until
    // notify returns. An empty text means the numbers are sent.
    void* arg = text.empty() ? static_cast<void*>(words) : const_cast<char*>(text.c_str());
    SimGlobals::instance().shellNotifier().notify(code, arg);
}

void MultiplayerGameManager::postGameEvent(int id) {
    if (theSimGameEventHandler) theSimGameEventHandler->postGameEvent(id, nullptr);
}

void MultiplayerGameManager::setSessionClosed(bool closed) {
    if (theNetSessionThread) theNetSessionThread->setSessionClosed(closed);
}

void MultiplayerGameManager::selectMissionNamed(const std::string& name) {
    // The mission is chosen by an installed callback; a missing callback or a refused name is only
    // logged, and the caller is not told.
    if (!_selectMission) {
        plat::log::warning("multiplayer: no mission selection for \"%s\"", name.c_str());
        return;
    }
    if (!_selectMission(name)) plat::log::warning("multiplayer: the mission \"%s\" could not be selected", name.c_str());
}

// ---- Session state ----

void MultiplayerGameManager::setInSession(bool on) {
    // Worked out before the flag is overwritten, so a repeated call with true does not set the
    // player count back to 1 in a running session.
    const bool starting = on && !_inSession;
    _inSession = on ? 1 : 0;
    if (theNetSessionThread) theNetSessionThread->channels().setInSession(on);
    if (starting) {
        _playerCount = 1;  // this machine
    } else if (!on) {
        // Leaving the session also gives up the host role, here and in the network channels.
        _isHost = 0;
        _hostMissionNameReceived = 0;
        if (theNetSessionThread) theNetSessionThread->channels().setHost(false);
    }
}

void MultiplayerGameManager::setHost(bool on) {
    _isHost = on ? 1 : 0;
    if (theNetSessionThread) theNetSessionThread->channels().setHost(on);
}

// The host enters its own name in its slot here, so the host flag and local name have to be set
// before this call. A client only stores the number.
void MultiplayerGameManager::setLocalPlayer(int player) {
    _localPlayer = player;
    if (_isHost && validPlayer(player)) {
        std::snprintf(_players[player - 1].name, sizeof _players[0].name, "%s", _localName.c_str());
        _players[player - 1].number = player;
    }
}

// Only leaves a request; the actual leaving happens in the next update.
void MultiplayerGameManager::onSessionLost(bool) {
    ++_sessionsLost;
    requestLocalEnd(false);
}

// ---- Resets ----

void MultiplayerGameManager::resetAll() {
    // Clears the session flags, the player slots and pending requests, then the game and side
    // state. Anything that depends on the old values, such as the saved graphics value, must be
    // used before this call.
    _isHost = _inSession = 0;
    _localPlayer = 0;
    _localName.clear();
    _playerCount = 0;
    _gameLaunched = 0;
    for (PlayerSlot& s : _players) s.number = 0, s.name[0] = 0, s.lateJoiner = 0;
    _endPending = 0, _dropMask = 0, _endWithResult = 0;
    resetGame();
    resetSidesLocally();
    _joiningInProgress = 0;
    _hostMissionCount = 0;
    _hostMissions.clear();
    _savedGraphicsValue = 0;
    _hostDataCheckReceived = false;
    if (theMessageLines) theMessageLines->reset();
}

// Ends one game but keeps the session, host role, player slots and sides, so the same players can
// go on to another.
void MultiplayerGameManager::resetGame() {
    _readySent = 0;
    _seats.clear();
    for (AckEntry& a : _acks) a = AckEntry{};
    _seatRequestPending = _sideRequestPending = _switchOnGrant = 0;
    _allOutWar = _sideChosen = 0;
    _hostMissionNameReceived = 0;
    _hostMissionName.clear();
    _missionName.clear();
    _flightStarted = 0;
    closeReceiveFile();
    _receiveCount = 0;
    _receiveTotal = 0;
}

void MultiplayerGameManager::resetSidesLocally() {
    // The counts and every slot's side are cleared together, because setSlotSide adjusts the
    // counts from the slot's old side.
    _blueCount = _greenCount = 0;
    _blueLimit = _greenLimit = 0;
    for (PlayerSlot& s : _players) s.side = 0;
    if (theMissionLoader) theMissionLoader->scenarioManager().setPlayerSide("Blue");
}

void MultiplayerGameManager::resetSides() {
    // Only the host tells the others; on a client this resets nothing but its own machine.
    if (_isHost) sendCommand(29, 0, 0, 0, kEveryPlayer);
    resetSidesLocally();
}

void MultiplayerGameManager::resetGameForAll() {
    if (_isHost) sendCommand(30, 0, 0, 0, kEveryPlayer);
    resetGame();
}

// ---- Lobby ----

void MultiplayerGameManager::setBlueLimit(int n) {
    // The host broadcasts the limit before storing it; a client calling this changes only its own
    // copy.
    if (_isHost) sendCommand(59, n, 0, 0, kEveryPlayer);
    _blueLimit = n;
}

void MultiplayerGameManager::setGreenLimit(int n) {
    if (_isHost) sendCommand(60, n, 0, 0, kEveryPlayer);
    _greenLimit = n;
}

void MultiplayerGameManager::sendLobbyNotice(int value) {
    if (_isHost) sendCommand(0, value, 0, 0, kEveryPlayer);
}

void MultiplayerGameManager::sendLobbyCommand(int command, int a, int b) {
    // Commands outside 1 to 4, and calls on a client, are dropped silently.
    if (_isHost && command >= 1 && command <= 4) sendCommand(command, a, b, 0, kEveryPlayer);
}

void MultiplayerGameManager::launchGame() {
    _gameLaunched = 1;
    // The network side is told of the launch before the launch command goes out.
    if (theNetSessionThread) theNetSessionThread->channels().markLaunched();
    sendCommand(52, 0, 0, 0, kEveryPlayer);
    for (int i = 1; i <= 16; ++i)
        if (_players[i - 1].number) askName(i);
    announceName();
    sendDataCheck();
    const std::string version = _versionSource ? _versionSource() : ownVersion();
    if (!version.empty()) {
        // The version text is cut to 30 characters, and an empty version is not sent at all.
        GameTextMessage v(GameTextMessage::kVersion, kEveryPlayer, version.substr(0, 30), 0);
        send(v);
    }
}

void MultiplayerGameManager::sendLeave() {
    // The host tells every player, a client only the host. The command has to go out before
    // leaveGame, which clears the role that decides this.
    if (_isHost) sendCommand(51, 0, 0, 0, kEveryPlayer);
    else sendCommand(50, 0, 0, 0, kHostPlayer);
    leaveGame();
}

// On a client, ending the game means leaving the session. The host announces the end and resets
// only the game, so its session stays up.
void MultiplayerGameManager::endGame() {
    if (!_inSession) return;
    if (!_isHost) {
        sendLeave();
        return;
    }
    sendCommand(9, 0, 0, 0, kEveryPlayer);
    // Must come before resetGame, which clears the all-out-war flag.
    if (_allOutWar) setSessionClosed(true);
    resetGame();
}

void MultiplayerGameManager::leaveGame() {
    // Taken before resetAll, which clears both flags.
    const bool client = _inSession && !_isHost;
    PreferencesManager& prefs = PreferencesManager::instance();
    // The host's gameplay settings (command 19) go with the game.
    if (client && prefs.loaded()) prefs.load();
    // Puts back the saved effects detail only if the current one is still 0: with 2 saved, 0
    // becomes 2 while 1 stays. This has to precede resetAll, which forgets the saved value.
    if (_savedGraphicsValue != 0) {
        GraphicsPrefs g;
        prefs.getGraphicsPreset(g, -1);
        if (g.specialFxLod == 0) {
            g.specialFxLod = _savedGraphicsValue;
            prefs.applyGraphicsPrefs(g);
        }
    }
    resetAll();
    if (theNetMessageRouter) theNetMessageRouter->reset();
    if (theMissionLoader) theMissionLoader->scenarioManager().abortMission();
}

void MultiplayerGameManager::requestPlayerDrop(int player) {
    if (!_inSession || !validPlayer(player)) return;
    // Bit p stands for player p, so player 3 sets the value 8. The update acts on it later, and
    // asking twice for one player has no further effect.
    _dropMask |= 1u << player;
}

void MultiplayerGameManager::requestLocalEnd(bool withResult) {
    // The result flag is set before the pending flag, so an update that sees the request also sees
    // its kind.
    _endWithResult = withResult ? 1 : 0;
    _endPending = 1;
}

// Runs the work at once on the owner's thread and queues it from others. Work run directly can
// therefore overtake work still waiting in the queue. After close it is discarded.
void MultiplayerGameManager::Inbox::deliver(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> g(_mutex);
        if (!_open) return;
        if (!onOwnerThread()) {
            _pending.push_back(std::move(work));
            return;
        }
    }
    // Only the owner's thread closes the inbox, so the game is there while this runs.
    work();
}

void MultiplayerGameManager::Inbox::drain() {
    // The queue is swapped out under the lock and run without it, so the work may itself call
    // deliver without deadlock. Work queued meanwhile waits for the next drain.
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> g(_mutex);
        if (_pending.empty()) return;
        work.swap(_pending);
    }
    for (auto& w : work) w();
}

void MultiplayerGameManager::Inbox::close() {
    std::lock_guard<std::mutex> g(_mutex);
    // Later deliveries are refused under the same lock, so nothing can enter the queue after it is
    // emptied.
    _open = false;
    _pending.clear();
}

void MultiplayerGameManager::update() {
    ++_updates;
    // Delivered work runs first, so a drop or an end it requests is handled in this same update.
    _inbox->drain();
    // Each departure as if the player had asked to leave.
    if (const uint32_t drops = _dropMask.exchange(0))
        for (int p = 1; p <= 16; ++p)
            if ((drops >> p) & 1u && _isHost) onLeaveRequest(p);
    // The exchange reads and clears the request in one step, so it is acted on once.
    if (_endPending.exchange(0)) {
        // Read before leaveGame, whose reset clears this flag as well.
        const bool withResult = _endWithResult.exchange(0) != 0;
        leaveGame();
        postGameEvent(GameEvent::MissionEnd);
        notify(withResult ? kLocalEndWithResult : kLocalEnd);
    }
    // A name sent before the peer's channel stood is lost: while the lobby stands the host asks
    // again, once a second, for the names of players it knows that have none.
    if (_isHost && _inSession && !_gameLaunched) {
        // Milliseconds; an installed clock has to use the same unit for the one-second spacing to
        // hold.
        const int64_t now = _clock ? _clock() : plat::time::highResNs() / 1000000;
        if (now - _lastNameAsk >= 1000) {
            _lastNameAsk = now;
            for (int p = 1; p <= 16; ++p)
                if (p != _localPlayer && _players[p - 1].number && !_players[p - 1].name[0]) askName(p);
        }
    }
    pumpTransfer();
    // Every 10 s of flight the seats' aircraft as this machine has them: its own and the copies.
    if (_flightStarted && theSimGameEventHandler) {
        const double t = theSimGameEventHandler->getSimTime();
        if (t >= _nextPoseLog) {
            // At the mark itself, so that two machines' lines of one mark compare.
            const double mark = std::floor(t / 10.0) * 10.0;
            // At 23.4 s the mark is 20 and the next line is due at 30. After a long gap, marks
            // that were passed over are not made up.
            logSeatPoses(mark);
            _nextPoseLog = mark + 10.0;
        }
    }
}

// ---- Players ----

void MultiplayerGameManager::onPlayerJoined(int player) {
    // Registers a newcomer. If the game is already launched, the host also brings that one player
    // up to date with the launch command, the taken seats and the settings.
    if (!validPlayer(player)) return;
    PlayerSlot& s = _players[player - 1];
    if (s.number == player) return;  // told twice
    if (player == _localPlayer) {
        s.number = player;  // counted since the session began
        return;
    }
    // The local player returned above because setInSession already counted this machine as 1.
    ++_playerCount;
    s.number = player;
    if (_gameLaunched) {
        // A join after the launch closes the session to further players and marks the slot as a
        // late joiner.
        setSessionClosed(true);
        s.lateJoiner = 1;
        if (_isHost) {
            sendCommand(52, 0, 0, 0, player);
            // Sent to the newcomer alone; seats without a player or an aircraft name are skipped.
            for (const auto& [key, seat] : _seats)
                if (seat.player >= 1 && !seat.name.empty()) {
                    GameTextMessage t(GameTextMessage::kPlayerAircraft, player, seat.name, seat.player);
                    send(t);
                }
            sendGameSettings(player);
            sendCommand(16, 0, 0, 0, player);
            sendDataCheck();
        }
    }
    // A client introduces itself once the host appears, and the host asks each newcomer for its
    // name.
    if (player == kHostPlayer && !_isHost) announceName();
    if (_isHost) askName(player);
}

void MultiplayerGameManager::onPlayerLeft(int player) {
    if (!validPlayer(player)) return;
    PlayerSlot& s = _players[player - 1];
    // Only an occupied slot lowers the count and shows the notice, so a second report of the same
    // departure does not count twice.
    if (s.number) {
        --_playerCount;
        showPlayerChat(predefinedText(13), player, true);
        plat::log::info("multiplayer: %s left the game%s", s.name[0] ? s.name : "a player", _flightStarted ? "; the flight goes on" : "");
    }
    // In an all-out-war game the scoreboard keeps his name through the mission's log.
    if (_allOutWar && theMissionLoader && theMissionLoader->messageLog())
        theMissionLoader->messageLog()->post(new PlayerLeftMessage(player));
    s.number = 0;
    s.lateJoiner = 0;
    // Going through setSlotSide also takes the player off his side's count.
    setSlotSide(player, 0);
    if (theNetMessageRouter) theNetMessageRouter->playerRemoved(player);
}

const MultiplayerGameManager::PlayerSlot& MultiplayerGameManager::slot(int player) const {
    return validPlayer(player) ? _players[player - 1] : kNoSlot;
}

void MultiplayerGameManager::setSlotSide(int player, int side) {
    if (!validPlayer(player)) return;
    PlayerSlot& s = _players[player - 1];
    // The old side is uncounted before the new one is counted, so a move from 1 to 2 lowers blue
    // and raises green by one, and setting the same side again changes nothing. Side 0 is not
    // counted.
    if (s.side == 1) --_blueCount;
    if (s.side == 2) --_greenCount;
    s.side = side;
    if (side == 1) ++_blueCount;
    if (side == 2) ++_greenCount;
}

int MultiplayerGameManager::getPlayerSide(int player) const { return validPlayer(player) ? _players[player - 1].side : 0; }

void MultiplayerGameManager::setPlayerName(int player, const std::string& name) {
    if (!validPlayer(player)) return;
    // Cut to 31 characters, and the bounded print keeps the slot's text terminated.
    std::snprintf(_players[player - 1].name, sizeof _players[0].name, "%s", name.substr(0, 31).c_str());
}

std::string MultiplayerGameManager::getPlayerName(int player) const {
    return validPlayer(player) ? std::string(_players[player - 1].name) : std::string();
}

const std::string& MultiplayerGameManager::sideName(int side) const {
    static const std::string none;
    return side >= 0 && side < 4 ? _sideNames[side] : none;
}

int MultiplayerGameManager::revivalDelay() const {
    // Seconds by the value of game setting 1: 3 gives 10, 4 gives 20 and 5 gives 60. Smaller
    // values and those beyond the table mean no delay.
    static constexpr int kSeconds[] = {0, 0, 0, 10, 20, 60};
    const uint32_t index = _gameSettings[1];
    return index < sizeof kSeconds / sizeof kSeconds[0] ? kSeconds[index] : 0;
}

void MultiplayerGameManager::setSpawnPoint(int player, const Pose& pose) {
    // Spawn points and scores are indexed by the player number itself, unlike the slots, which use
    // the number minus one.
    if (validPlayer(player)) _spawn[player] = pose;
}

Pose MultiplayerGameManager::spawnPoint(int player) const { return validPlayer(player) ? _spawn[player] : Pose(); }

void MultiplayerGameManager::setPlayerScore(int player, int kills, int deaths) {
    if (!validPlayer(player)) return;
    _kills[player] = kills;
    _deaths[player] = deaths;
}

int MultiplayerGameManager::playerKills(int player) const { return validPlayer(player) ? _kills[player] : 0; }
int MultiplayerGameManager::playerDeaths(int player) const { return validPlayer(player) ? _deaths[player] : 0; }

// ---- Free functions ----

namespace {
// Each answer is false while no manager exists, so callers behave as in single player.
bool managerInSession() { return theMultiplayerGameManager && theMultiplayerGameManager->isInSession(); }
bool managerIsHost() { return theMultiplayerGameManager && theMultiplayerGameManager->isHost(); }
bool managerGameActive() { return theMultiplayerGameManager && theMultiplayerGameManager->isGameActive(); }
bool managerAllOutWar() { return theMultiplayerGameManager && theMultiplayerGameManager->gameMode(); }
// The code below the manager asks through SimUnit/MultiplayerSession.h; linking this library in
// gives it the answers.
const MultiplayerSessionAnswers managerAnswers{&managerInSession, &managerIsHost, &managerGameActive, &managerAllOutWar};
[[maybe_unused]] const bool multiplayerAnswersRegistered = (registerMultiplayerSessionAnswers(managerAnswers), true);
// Registered as a function rather than a pointer, so that callers get the manager of the moment,
// or null.
MultiplayerPlayers* currentPlayers() { return theMultiplayerGameManager; }
[[maybe_unused]] const bool multiplayerPlayersRegistered = (registerMultiplayerPlayers(&currentPlayers), true);
}  // namespace

namespace {
bool scoreReporting = false;
}
bool isScoreReportingEnabled() { return scoreReporting; }
void setScoreReportingEnabled(bool on) { scoreReporting = on; }

// The free limit setters do nothing without a manager; with one, the host rule of its methods
// applies.
void setBlueLimit(int limit) {
    if (theMultiplayerGameManager) theMultiplayerGameManager->setBlueLimit(limit);
}

void setGreenLimit(int limit) {
    if (theMultiplayerGameManager) theMultiplayerGameManager->setGreenLimit(limit);
}
