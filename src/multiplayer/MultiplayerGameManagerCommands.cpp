// The manager's side of the messages it receives, and the control commands that keep the game
// in step: each is read from the router's buffer and acts only when it comes from a player
// allowed to send it (the sender is the one the connection stamped).
#include <cstdio>
#include <string>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MBrain/EntityNetControl.h"
#include "MMotion/MMotion.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "debrief/MissionDebrief.h"
#include "flightmodel/AircraftControls.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/WaypointEditMessage.h"
#include "platform/log.h"
#include "platform/log_limited.h"

namespace {
// Logs a rejected message and returns false in every case, so a caller can refuse and leave in one
// statement. The limiting key holds the type, the detail and the reason but not the sender: the
// same refusal for two players shares one limit, and the printed line names the player whose
// message got through it.
bool refuse(int typeId, int detail, int sender, const char* why) {
    // A peer can send the same forgery by the thousand: one line a second for each.
    // The kind is made without the heap: a flood of forgeries must not allocate in the frame.
    char kind[96];
    std::snprintf(kind, sizeof kind, "game %d/%d %s", typeId, detail, why);
    plat::log::warningLimited(kind, "game message %d (%d) from player %d refused: %s", typeId, detail, sender, why);
    return false;
}

// Who may send a command: the host to others, anyone to the host, or anyone.
enum Direction { FromHost, ToHost, Any, Never };

// Sorts command numbers by who may send them. A number missing from these lists falls to Never and
// is refused when it arrives from another player, even if dispatchCommand has a case for it, so a
// new command must be entered in both switches. FromHost is tested against the sender, ToHost
// against the receiving machine.
Direction directionOf(int command) {
    switch (command) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 9: case 16: case 17: case 18: case 19: case 21:
    case 26: case 27: case 29: case 30: case 32: case 33: case 35: case 39: case 42: case 45: case 48:
    case 49: case 51: case 52: case 53: case 58: case 59: case 60:
        return FromHost;
    case 6: case 20: case 25: case 31: case 44: case 46: case 50: return ToHost;
    case 22: case 24: case 36: case 38: case 40: case 41: return Any;
    default: return Never;  // 34 is the host's own; the rest are not sent
    }
}
}  // namespace

// Reads one message by its type and hands it on; false means it was malformed, refused or of an
// unknown type. Messages stamped with this machine's own number are dropped here, so whoever
// broadcasts a command must also carry out its effect locally.
bool MultiplayerGameManager::receive(BitPackBuffer& buffer, int typeId, int sender) {
    if (!validSender(sender) || sender == _localPlayer) return false;
    const bool fromHost = sender == kHostPlayer;
    switch (typeId) {
    case ControlMessage::kTypeId: {
        ControlMessage m(0, 0, 0, 0, 0);
        if (!m.read(buffer)) return false;
        // Set after the read, so the number stamped by the connection stands whatever the buffer
        // held.
        m.setSender(sender);
        return dispatchCommand(m, sender);
    }
    case PredefinedChatMessage::kTypeId: {
        PredefinedChatMessage m;
        if (!m.read(buffer)) return false;
        if (m.index() >= kPredefinedTexts) return refuse(typeId, m.index(), sender, "no such text");
        onPredefinedChat(m, sender);
        return true;
    }
    case DataCheckMessage::kTypeId: {
        DataCheckMessage m;
        if (!m.read(buffer)) return false;
        if (!fromHost) return refuse(typeId, 0, sender, "only the host checks the data");
        onDataCheck(m.value());
        return true;
    }
    case GameTextMessage::kTypeId: {
        GameTextMessage m;
        if (!m.read(buffer)) return false;
        const int kind = m.textKind();
        // The middle test is a range over the enumeration, so the order of the kinds matters: one
        // inserted between kMissionChunk and kVersion becomes a host-only kind without any change
        // here.
        const bool hostKind = kind == GameTextMessage::kMissionName ||
                              (kind >= GameTextMessage::kMissionChunk && kind <= GameTextMessage::kVersion) ||
                              kind == GameTextMessage::kPlayerAircraft || kind == GameTextMessage::kNameAssigned;
        if (hostKind && !fromHost) return refuse(typeId, kind, sender, "only the host sends it");
        switch (kind) {
        case GameTextMessage::kMissionName: onMissionNameText(m.text()); return true;
        case GameTextMessage::kMissionChunk: onMissionFileChunk(m); return true;
        case GameTextMessage::kMissionEnd: onMissionFileEnd(); return true;
        case GameTextMessage::kHostMission: onHostMissionListItem(m); return true;
        case GameTextMessage::kHostMissionChosen:
            onHostMission(m.text());
            notify(kHostMissionName, _hostMissionName);
            return true;
        case GameTextMessage::kVersion: checkVersion(m.text()); return true;
        // This kind travels the other way, from a player to the host. The choice is booked under
        // the connection's sender and not under an index from the message, so a player can choose
        // only for himself.
        case GameTextMessage::kOwnAircraft:
            if (!_isHost) return refuse(typeId, kind, sender, "only the host takes aircraft choices");
            onAircraftChoice(sender, m.text());
            return true;
        case GameTextMessage::kPlayerAircraft:
            // onAircraftChosen creates a seat under whatever number it is given, so a number out
            // of range has to stop here.
            if (!validPlayer(m.index())) return refuse(typeId, kind, sender, "no such player");
            onAircraftChosen(m.index(), m.text());
            return true;
        case GameTextMessage::kChat: onChatText(m, sender); return true;
        case GameTextMessage::kNameAnnounced:
            if (!_isHost) return refuse(typeId, kind, sender, "only the host takes names");
            onNameAnnounced(m.text(), sender);
            return true;
        case GameTextMessage::kNameAssigned:
            if (!validPlayer(m.index())) return refuse(typeId, kind, sender, "no such player");
            onNameAssigned(m.text(), m.index());
            return true;
        default: return false;
        }
    }
    case WaypointEditMessage::kTypeId: {
        WaypointEditMessage m;
        if (!m.read(buffer)) return false;
        m.setSender(sender);
        if (!fromHost) return refuse(typeId, m.editKind(), sender, "only the host edits waypoints");
        return m.apply() != 0;
    }
    default: return false;
    }
}

// Only sends; nothing runs on this machine. That is why the host's code pairs a broadcast with a
// direct call, as removePlayer does with command 49 and onPlayerRemoved.
void MultiplayerGameManager::sendCommand(int command, int p1, int p2, int p3, int destination) {
    ControlMessage m(command, p1, p2, p3, destination);
    send(m);
}

// Lets host and client code make a request in the same way. On the host the request is carried out
// before this returns, including anything it completes, so state the handler reads must be set
// before the call. On a client it only leaves a message, and the answer comes later as another
// command.
void MultiplayerGameManager::commandToHost(int command, int p1, int p2, int p3) {
    if (_isHost) {
        ControlMessage m(command, p1, p2, p3, kHostPlayer);
        dispatchCommand(m, _localPlayer ? _localPlayer : kHostPlayer);
    } else {
        sendCommand(command, p1, p2, p3, kHostPlayer);
    }
}

// Works in two stages: a command from another player must first pass the direction check and then
// the checks on whom or which seat it names; only then does the second switch act. A request of
// the local player skips the first stage, which is how 34 can run at all.
bool MultiplayerGameManager::dispatchCommand(const ControlMessage& m, int sender) {
    const int c = m.command();
    const int a = m.param1(), b = m.param2(), d = m.param3();
    const bool local = sender == _localPlayer;  // the host running its own request
    if (!local) {
        switch (directionOf(c)) {
        case FromHost:
            if (sender != kHostPlayer) return refuse(0, c, sender, "not the host");
            break;
        case ToHost:
            if (!_isHost) return refuse(0, c, sender, "only the host takes it");
            break;
        case Any: break;
        case Never: return refuse(0, c, sender, "not a command of the game");
        }
        // A player speaks only for himself.
        if ((c == 22 || c == 31) && a != sender) return refuse(0, c, sender, "names another player");
        // A control status (36) is taken from the host, from the machine that simulates the seat's
        // aircraft, or from the player sitting in it. The count comes before at() because at()
        // throws for a key that is not in the map.
        if ((c == 36 || c == 40) && sender != kHostPlayer && !mastersSeat(a, sender) &&
            !(c == 36 && _seats.count(a) && _seats.at(a).player == sender))
            return refuse(0, c, sender, "not his seat");
        // Outside the host, only the player already recorded in a seat may ask for its aircraft.
        // The grant (33) therefore has to reach the machine that flies it before the new player's
        // 38 does.
        if (c == 38 && sender != kHostPlayer && !(_seats.count(a) && _seats.at(a).player == sender))
            return refuse(0, c, sender, "not his seat");
        // An answer counts only while this player holds the seat and this machine does not yet
        // simulate the aircraft. Once takeLocalControl has run, a late or repeated answer is
        // refused instead of being counted.
        if (c == 41 && !(_seats.count(a) && _seats.at(a).player == _localPlayer && !mastersSeat(a, _localPlayer)))
            return refuse(0, c, sender, "no handover of that seat here");
    }
    switch (c) {
    case 0: notify(kLobbyNotice, std::string(), a); return true;
    // The four notices must stay consecutive, since the command number picks one by offset. Both
    // parameters share one integer, the first in the low 16 bits: 3 and 2 give 3 + 2 * 65536 =
    // 131075.
    case 1: case 2: case 3: case 4: notify(kLobbyRelay1 + c - 1, std::string(), (a & 0xFFFF) | (b << 16)); return true;
    case 6: acknowledge(6, sender); return true;
    // The clients' half of the step that the host does for itself in acknowledge under case 6; the
    // two must stay alike.
    case 7:
        if (_allOutWar) {
            takeOwnSeat();
        } else {
            showChatText(predefinedText(28));
            notify(kChooseFormation);
        }
        return true;
    case 9:
        // The notice is picked from _flightStarted, and the session closed according to
        // _allOutWar, before resetGame runs, so both still go by the game that is ending.
        postGameEvent(GameEvent::MissionEnd);
        notify(_flightStarted ? kGameEndedInFlight : kGameEnded);
        if (_allOutWar) setSessionClosed(true);
        resetGame();
        return true;
    case 16:
        // This flag sends onMissionLoaded down the joiner's path: it asks for the host's state
        // with 20 instead of reporting 6 and waiting for the others. startFlyingNow clears it.
        _joiningInProgress = 1;
        notify(kFlightInProgress);
        return true;
    case 17: _gameSettings[0] = uint32_t(a), _gameSettings[1] = uint32_t(b), _gameSettings[2] = uint32_t(d); return true;
    case 18: _gameSettings[3] = uint32_t(a); return true;
    case 19: applyGameplayPrefs(a, b); return true;
    case 20: sendGameState(sender); return true;
    case 21: onStationQuantity(a, b, d); return true;
    case 22: onScore(a, b, d); return true;
    // A late joiner sends this when he starts to fly. Every machine reopens the session, and the
    // host also marks him in the tally of 48, where the lateJoiner test keeps the flight from
    // being started a second time.
    case 24:
        setSessionClosed(false);
        if (_isHost) acknowledge(48, sender);
        return true;
    case 25: onSideRequest(sender, a); return true;
    case 26:
        _sideRequestPending = 0;
        notify(kSideRefused, std::string(), a);
        return true;
    case 27:
        if (!validPlayer(a)) return refuse(0, c, sender, "no such player");
        onSideGranted(a, b);
        return true;
    case 29: resetSidesLocally(); return true;
    case 30: resetGame(); return true;
    case 31: onSeatRequest(a, b); return true;
    case 32:
        _seatRequestPending = 0;
        notify(kSeatRefused, std::string(), a);
        return true;
    case 33:
        if (!validPlayer(a)) return refuse(0, c, sender, "no such player");
        onSeatGranted(a, b);
        return true;
    case 34:
        // The host's own release of a seat.
        if (!_isHost) return false;
        onSeatReleased(a);
        sendCommand(35, a, 0, 0, kEveryPlayer);
        return true;
    case 35: onSeatReleased(a); return true;
    case 36: onControlStatus(a, b); return true;
    // The new master is the sender himself, not a number taken from the message.
    case 38: onMasterRequest(a, sender); return true;
    // 39 and 40 both announce a new master, but only 40 asks for an answer. After 39 the host
    // takes control at once, as in releaseSeatsOf, and waits for nobody.
    case 39: onMasterChanged(a, b, false); return true;
    case 40: onMasterChanged(a, b, true); return true;
    case 41: onMasterAck(a); return true;
    case 42: takeOwnSeat(); return true;
    case 44: acknowledge(44, sender); return true;
    case 45: onAllReadyToFly(); return true;
    // Booked under 48, the command that the full tally sets off, and not under 46. Command 24 adds
    // to the same entry.
    case 46: acknowledge(48, sender); return true;
    case 48:
        startFlight();
        if (_allOutWar) setSessionClosed(false);
        return true;
    case 49:
        if (!validPlayer(a)) return refuse(0, c, sender, "no such player");
        onPlayerRemoved(a);
        return true;
    case 50: onLeaveRequest(sender); return true;
    case 51:
        leaveGame();
        postGameEvent(GameEvent::MissionEnd);
        notify(kHostLeft);
        return true;
    // Marks the stretch between launch and flight, during which onLeaveRequest may end the game
    // instead of only removing a player. The session is closed to newcomers until the flight
    // starts or a joiner is through.
    case 52:
        _gameLaunched = 1;
        setSessionClosed(true);
        return true;
    case 53: {
        MissionDebrief* debrief = theMissionLoader ? theMissionLoader->debriefManager() : nullptr;
        if (!debrief) return false;
        if (a == 1) debrief->setMissionPassed(true);
        else debrief->setMissionFailed(true);
        return true;
    }
    case 58: announceName(); return true;
    case 59: _blueLimit = a; return true;
    case 60: _greenLimit = a; return true;
    default: return false;
    }
}

// ---- Acknowledgements ----

void MultiplayerGameManager::acknowledge(int c, int p) {
    // A meeting point kept by the host: every tallied step has an entry, and the answer that
    // brings its count up to _playerCount sets off the next step. With three players, the third
    // different player to answer 6 makes the count 3 and command 7 goes out. The range checks
    // guard the two array indexes, and on a client the call does nothing.
    if (!_isHost || c < 0 || c >= kCommandCount || !validPlayer(p)) return;
    AckEntry& e = _acks[c];
    if (e.acked[p]) return;  // a second answer of one player counts once
    e.acked[p] = 1;
    // The test is for equality, so the step runs on the answer that completes the tally and not
    // again on those that push the count past it.
    if (++e.count != _playerCount) return;
    // Each broadcast below is followed by the same work done directly, because the host does not
    // receive its own commands. 28 and 57 serve as tally numbers only; directionOf refuses them
    // from other players.
    switch (c) {
    case 6:
        sendCommand(7, 0, 0, 0, kEveryPlayer);
        if (_allOutWar) {
            takeOwnSeat();
        } else {
            showChatText(predefinedText(28));
            notify(kChooseFormation);
        }
        break;
    case 28: selectMissionNamed(_missionName); break;
    case 44:
        sendCommand(45, 0, 0, 0, kEveryPlayer);
        onAllReadyToFly();
        break;
    case 48:
        // The others are already flying when a late joiner completes this tally, so the start must
        // not be repeated for them.
        if (slot(p).lateJoiner) break;
        sendCommand(48, 0, 0, 0, kEveryPlayer);
        startFlight();
        if (_allOutWar) setSessionClosed(false);
        break;
    case 57:
        // A late joiner alone is sent the mission; selecting it again would disturb a game that is
        // already running.
        if (slot(p).lateJoiner) sendSelectedMission(_missionName, p);
        else selectMissionNamed(_missionName);
        break;
    default: break;
    }
}

// Takes a leaving player out of every tally without stalling those who stay. Say two of three have
// answered and the third leaves silent: the count goes from 2 to 1, acknowledge raises it to 2
// again, and if _playerCount is 2 by then the step runs. Had he answered, the count would simply
// stay one lower.
void MultiplayerGameManager::clearAcknowledgements(int p) {
    if (!validPlayer(p)) return;
    for (int c = 0; c < kCommandCount; ++c) {
        AckEntry& e = _acks[c];
        --e.count;
        if (!e.acked[p]) {
            if (slot(p).lateJoiner) ++e.count;  // he was never counted in
            else acknowledge(c, p);              // may complete what only he held up
        }
        // Comes last because acknowledge may just have set the mark; it has to be clear for
        // whoever gets this number next.
        _acks[c].acked[p] = 0;
    }
}

// ---- Sides ----

bool MultiplayerGameManager::selectSide(const std::string& missionName, const std::string& sideName) {
    // Keeps the latest 16 requests and drops the oldest when a seventeenth comes in.
    _sideRequests.push_back({missionName, sideName, 0});
    if (_sideRequests.size() > 16) _sideRequests.erase(_sideRequests.begin());
    // Every name other than "Blue", an empty one included, means side 2.
    const int side = sideName == "Blue" ? 1 : 2;
    // The mission and the choice are stored before the checks below, so they remain set even when
    // the result is false because there is no session or the side is full.
    _missionName = missionName;
    _sideChosen = 1;
    if (!_inSession) return false;
    // An early answer from this machine's own counts. The host tests again in onSideRequest, since
    // another player may have taken the last place meanwhile.
    const bool full = side == 1 ? _blueCount >= _blueLimit : _greenCount >= _greenLimit;
    if (full) return false;
    commandToHost(25, side, 0, 0);
    // Only a client has an answer to wait for; on the host the request has already been settled
    // inside commandToHost, and setting the flag now would leave it standing.
    if (!_isHost) _sideRequestPending = 1;
    return true;
}

void MultiplayerGameManager::onSideRequest(int player, int side) {
    // The limits apply to sides 1 and 2 alone; any other value is granted. With a limit of 4, the
    // fourth player gets in (3 < 4) and the fifth is refused.
    const bool granted = (side != 1 && side != 2) || (side == 1 ? _blueCount < _blueLimit : _greenCount < _greenLimit);
    if (!granted) {
        sendCommand(26, side, 0, 0, player);
        return;
    }
    // The grant goes to everyone because each machine keeps the slots' sides. The tally of 28
    // comes last: when it is full the mission is selected, and by then this player's side is
    // recorded.
    sendCommand(27, player, side, 0, kEveryPlayer);
    onSideGranted(player, side);
    acknowledge(28, player);
}

void MultiplayerGameManager::onSideGranted(int player, int side) {
    setSlotSide(player, side);
    showPlayerChat(predefinedText(side == 2 ? 18 : 19), player, true);
    if (player == _localPlayer) _sideRequestPending = 0;
}

// ---- Gameplay settings ----

void MultiplayerGameManager::packGameplayFlags(const GameplayPrefs& p, int& flags1, int& flags2) {
    // The order of both lists is the message format and must match unpackGameplayFlags exactly.
    // The first entry takes the highest bit: in flags1 collisionDetection is bit 8 (256) and
    // easyTargeting bit 0 (1), so collisionDetection with noStalls, bit 3, gives 256 + 8 = 264.
    const bool f1[9] = {p.collisionDetection, p.noWind, p.noWeather, p.noBlackouts, p.noSpins,
                        p.noStalls, p.easyLanding, p.easyAiming, p.easyTargeting};
    const bool f2[10] = {p.invulnerable, p.noCrashes, p.noMalfunctions, p.unlimitedWeapon, p.unlimitedFuel,
                         p.basicFlightModel, p.enemyLevel[0], p.enemyLevel[1], p.enemyLevel[2], p.cheatRadar};
    flags1 = flags2 = 0;
    for (int i = 0; i < 9; ++i) flags1 |= f1[i] ? 1 << (8 - i) : 0;
    for (int i = 0; i < 10; ++i) flags2 |= f2[i] ? 1 << (9 - i) : 0;
}

void MultiplayerGameManager::unpackGameplayFlags(int flags1, int flags2, GameplayPrefs& p) {
    bool* f1[9] = {&p.collisionDetection, &p.noWind, &p.noWeather, &p.noBlackouts, &p.noSpins,
                   &p.noStalls, &p.easyLanding, &p.easyAiming, &p.easyTargeting};
    bool* f2[10] = {&p.invulnerable, &p.noCrashes, &p.noMalfunctions, &p.unlimitedWeapon, &p.unlimitedFuel,
                    &p.basicFlightModel, &p.enemyLevel[0], &p.enemyLevel[1], &p.enemyLevel[2], &p.cheatRadar};
    // Reverses the packing one bit at a time: 264 >> 8 is 1 for collisionDetection and 264 >> 3 is
    // 33, whose lowest bit sets noStalls. Bits above those listed are ignored.
    for (int i = 0; i < 9; ++i) *f1[i] = (flags1 >> (8 - i)) & 1;
    for (int i = 0; i < 10; ++i) *f2[i] = (flags2 >> (9 - i)) & 1;
}

void MultiplayerGameManager::sendGameSettings(int player) {
    // A command carries three parameters and there are four setting words, so the last one needs a
    // command of its own.
    sendCommand(17, int(_gameSettings[0]), int(_gameSettings[1]), int(_gameSettings[2]), player);
    sendCommand(18, int(_gameSettings[3]), 0, 0, player);
}

void MultiplayerGameManager::sendGameplayPrefs(int player) {
    GameplayPrefs p;
    PreferencesManager::instance().getGameplayPreset(p, -1);
    int f1 = 0, f2 = 0;
    packGameplayFlags(p, f1, f2);
    sendCommand(19, f1, f2, 0, player);
}

void MultiplayerGameManager::applyGameplayPrefs(int flags1, int flags2) {
    PreferencesManager& prefs = PreferencesManager::instance();
    GameplayPrefs p;
    // Filled from the local preferences first, so that whatever the 19 flags do not cover keeps
    // its local value when the whole structure is applied.
    prefs.getGameplayPreset(p, -1);
    unpackGameplayFlags(flags1, flags2, p);
    prefs.applyGameplayPrefs(p);
}

// ---- Scores ----

void MultiplayerGameManager::onScore(int player, int kills, int losses) {
    // The manager's own table is always updated; the aircraft's counters and the debrief follow
    // only if they exist, so a score may arrive before the player has an aircraft.
    setPlayerScore(player, kills, losses);
    if (CEntity* e = getEntityOfPlayer(player))
        if (MStatus* s = e->status()) s->setScoreCounters(kills, losses);
    MissionDebrief* debrief = theMissionLoader ? theMissionLoader->debriefManager() : nullptr;
    if (debrief && (_allOutWar || _joiningInProgress)) debrief->setPlayerScore(player, kills, losses);
}

// ---- The flow of a game ----

namespace {
// A joiner's and an all-out-war game's flight is recorded as the last mission.
void recordLastMission() {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    if (r) r->startRecording(MissionRecorder::kLastMission);
}
}  // namespace

// Decides how this machine enters the game once its mission is in memory. Outside a session it
// only counts the load. A late joiner asks the host for the state of the game and goes no further;
// anyone else reports 6 and waits for the rest.
void MultiplayerGameManager::onMissionLoaded() {
    ++_missionsLoaded;
    if (!_inSession) return;
    // The seats of an all-out-war game are the players' aircraft choices, keyed by player; the
    // mission's own flights would replace them, and no aircraft would be made to fly.
    if (!_allOutWar) buildSeats();
    if (_joiningInProgress) {
        recordLastMission();
        commandToHost(20, 0, 0, 0);
        return;
    }
    if (_allOutWar) {
        recordLastMission();
        // Must precede command 6: on the host that call may complete the tally at once and run
        // takeOwnSeat, which needs the aircraft to be there.
        createAllPlayerAircraft();
    }
    sendPredefinedChat(14, 0, 0);
    commandToHost(6, 0, 0, 0);
}

void MultiplayerGameManager::reportReadyToFly() {
    if (_readySent) return;
    // Set before anything is sent, because on the host the 44 below can run on through 45 and 46
    // within this same call. It also makes a repeated call do nothing.
    _readySent = 1;
    if (theNetMessageRouter) theNetMessageRouter->resubscribe();
    commandToHost(44, 0, 0, 0);
    sendPredefinedChat(16, 0, 0);
    if (!_allOutWar) showChatText(predefinedText(27));
}

// Second half of the ready check: all have reported 44, and each machine now applies the loadouts
// and answers 46. The host collects those under 48, whose full tally starts the flight.
void MultiplayerGameManager::onAllReadyToFly() {
    if (!_allOutWar && theMissionLoader) theMissionLoader->loadoutManager().applyAll();
    commandToHost(46, 0, 0, 0);
}

namespace {
// What the pilot is handed at the start: a jet without fuel, speed or stores shows here first.
void logOwnAircraft(CEntity* e) {
    if (!e || !e->motion() || !e->cockpit()) return;
    const SimTime t(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
    StoresList& stores = e->cockpit()->getSms()->storesList();
    int weapons = 0;
    // Stations below kGun are added up as stores; the gun's rounds are read separately, so they do
    // not swell that sum.
    for (int i = 0; i < StoresList::kGun; ++i)
        if (const WeaponStation* s = stores.station(i)) weapons += s->record().quantity;
    const WeaponStation* gun = stores.station(StoresList::kGun);
    const char* name = e->descriptor() ? e->descriptor()->name() : nullptr;
    plat::log::info("multiplayer: own aircraft %s: fuel %.0f lb, %.0f kt, %.0f m, %d stores, %d rounds",
                    name ? name : "?", double(e->cockpit()->engine().getCachedLevel()),
                    double(e->motion()->getParameter(5, t) * 1.9427955f), double(e->motion()->getLocation(t).position.z),
                    weapons, gun ? gun->record().quantity : 0);
}
}  // namespace

void MultiplayerGameManager::startFlight() {
    if (!_allOutWar && theMissionLoader) theMissionLoader->loadoutManager().applyAll();
    if (_playerCount > 3) {
        PreferencesManager& prefs = PreferencesManager::instance();
        GraphicsPrefs g;
        prefs.getGraphicsPreset(g, -1);
        // A value that is already 0 is left alone, so a second start cannot overwrite the saved
        // setting with 0.
        if (g.specialFxLod != 0) {
            _savedGraphicsValue = g.specialFxLod;
            g.specialFxLod = 0;
            prefs.applyGraphicsPrefs(g);
        }
    }
    if (theNetMessageRouter) theNetMessageRouter->resubscribe();
    if (SimGameEventHandler* h = theSimGameEventHandler) {
        // A stopped simulation needs both events, start before resume; a paused one only the
        // resume. If it is already running, nothing is posted.
        if (h->runState() == SimGameEventHandler::Stopped) {
            h->postGameEvent(GameEvent::MissionStart, nullptr);
            h->postGameEvent(GameEvent::ResumeSimulation, nullptr);
        } else if (h->runState() == SimGameEventHandler::Paused) {
            h->postGameEvent(GameEvent::ResumeSimulation, nullptr);
        }
    }
    // Also announces the new status with 36, so that the copies on the other machines switch too.
    setOwnAircraftControl(MStatus::PLAYER_CONTROLLED);
    // The seat's jet flew under its brain until now; handed over with the stick at rest and no
    // trim it pitched away (15 degrees up or 10 down within 40 s). It starts trimmed for level
    // flight at its speed, as a single player's jet does.
    if (CEntity* own = getEntityOfPlayer(_localPlayer); own && own->motion() && (!own->netControl() || own->netControl()->isLocal()))
        if (AircraftControls* c = own->motion()->aircraftControls())
            c->trimLevelFlight(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
    notify(kFlightStarted);
    if (CEntity* own = getEntityOfPlayer(_localPlayer); own && theCameraManager) {
        const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        theCameraManager->switchCamera(6, own, t, 0, 0, true);
    }
    plat::log::info("multiplayer: flight started");
    _nextPoseLog = 0.0;
    logOwnAircraft(getEntityOfPlayer(_localPlayer));
    // The other players' aircraft fly here as copies their machines drive.
    for (const auto& [key, seat] : _seats) {
        CEntity* e = seat.player && seat.player != _localPlayer ? seatEntity(key) : nullptr;
        if (!e || !e->descriptor()) continue;
        const char* name = e->descriptor()->name();
        plat::log::info("multiplayer: player %d (%s) flies %s, a copy driven by player %d", seat.player,
                        getPlayerName(seat.player).c_str(), name ? name : "?", seatMaster(key));
    }
    // Set at the end of the start; from here on onLeaveRequest removes a leaving player instead of
    // ending the host's game.
    _flightStarted = 1;
}

// ---- Leaving ----

void MultiplayerGameManager::onLeaveRequest(int p) {
    // A slot whose number is 0 has no player in it, so a second leave request of the same player
    // has no effect once his slot is empty.
    if (!validPlayer(p) || !slot(p).number) return;
    // In flight the host flies on: the last other player's departure is told on the message
    // lines and his aircraft goes to its brain, as any other player's would; ending the
    // host's own mission for it took his flight from him.
    if (_playerCount <= 2 && _gameLaunched && !_flightStarted) {
        leaveGame();
        postGameEvent(GameEvent::MissionEnd);
        notify(kLastClientLeft);
        return;
    }
    removePlayer(p);
}

void MultiplayerGameManager::removePlayer(int p) {
    // The order matters. onPlayerRemoved finds his aircraft through his seat, so the seats are
    // released last; the tallies are cleared after the removal because acknowledge compares them
    // with the current player count.
    sendCommand(49, p, 0, 0, kEveryPlayer);
    onPlayerRemoved(p);
    clearAcknowledgements(p);
    releaseSeatsOf(p);
}

void MultiplayerGameManager::onPlayerRemoved(int p) {
    if (!validPlayer(p)) return;
    // A late joiner who goes before he flies will never send the 24 that reopens the session, so
    // it is reopened here. This reads his mark in the tally of 48, which removePlayer clears only
    // afterwards.
    if (slot(p).lateJoiner && !_acks[48].acked[p]) setSessionClosed(false);
    if (_allOutWar) {
        if (CEntity* e = getEntityOfPlayer(p))
            if (MStatus* s = e->status()) s->applyDamage(1.0f, 5, EntityId());
    }
    onPlayerLeft(p);
}
