// Seats: which player flies which aircraft, and which machine simulates it (its master). The
// host arbitrates requests; a new master collects the other machines' answers before it takes
// the aircraft over.
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/PlayerSwitcher.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "mission/EntityDescription.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/PlayerAircraftMessage.h"
#include "platform/log.h"
#include "tables/TablesManager.h"

namespace {
constexpr int kMasterInput = 23;
constexpr int kControlledAircraftType = 28;

}  // namespace

// A seat keeps the packed id and not a pointer, and the aircraft is looked up anew on each call.
// Null covers both an unknown key and a seat whose aircraft has not been created yet (id 0), so
// callers must test the result.
CEntity* MultiplayerGameManager::seatEntity(int key) const {
    auto it = _seats.find(key);
    return it == _seats.end() || !it->second.entityId ? nullptr : EntityRegistry::findByPackedId(it->second.entityId);
}

// The machine that simulates the seat's aircraft; 0 when there is none.
int MultiplayerGameManager::seatMaster(int key) const {
    // For an aircraft simulated here the answer is this machine's own player number, not whatever
    // controller() would report, so results can be compared directly with a sender or with
    // _localPlayer.
    CEntity* e = seatEntity(key);
    if (!e || !e->netControl()) return 0;
    return e->netControl()->isLocal() ? _localPlayer : e->netControl()->controller();
}

// Player 0 must never match, because seatMaster also returns 0 for a seat without an aircraft.
bool MultiplayerGameManager::mastersSeat(int key, int player) const { return player && seatMaster(key) == player; }

// The test of player keeps a query for 0 from finding a free seat, since free seats hold 0. The
// search ends at the first seat of the player even if that seat has no aircraft, and the result is
// then null.
CEntity* MultiplayerGameManager::getEntityOfPlayer(int player) const {
    for (const auto& [key, seat] : _seats)
        if (seat.player == player && player) return seatEntity(key);
    return nullptr;
}

int MultiplayerGameManager::getPlayerOfEntity(uint32_t packedId) const {
    for (const auto& [key, seat] : _seats)
        if (seat.entityId == packedId && seat.player) return seat.player;
    return -1;
}

void MultiplayerGameManager::setPlayerOfEntity(uint32_t packedId, int player) {
    // Outside a seat list (single player tools): the aircraft gets a seat keyed by the player.
    for (auto& [key, seat] : _seats)
        if (seat.entityId == packedId) {
            // An invalid number frees the seat but leaves the aircraft bound to it.
            seat.player = validPlayer(player) ? player : 0;
            return;
        }
    if (!validPlayer(player)) return;
    SeatRecord& s = _seats[player];
    s.player = player;
    s.entityId = packedId;
}

// Returns -1 for none, because 0 can be a real key: formation 0, slot 0.
int MultiplayerGameManager::getSeatOfPlayer(int player) const {
    for (const auto& [key, seat] : _seats)
        if (seat.player == player && player) return key;
    return -1;
}

std::string MultiplayerGameManager::getSeatName(int key) const {
    auto it = _seats.find(key);
    if (it == _seats.end()) return std::string();
    // A name chosen in an all-out war comes first, so the seat can be named before its aircraft
    // exists. Otherwise the aircraft's own name serves, tested for null because a std::string
    // cannot be made from a null pointer.
    if (!it->second.name.empty()) return it->second.name;
    CEntity* e = seatEntity(key);
    return e && e->descriptor() && e->descriptor()->name() ? e->descriptor()->name() : std::string();
}

CEntity* MultiplayerGameManager::getLockedTargetOfOwnAircraft() const {
    CEntity* own = getEntityOfPlayer(_localPlayer);
    if (!own || !own->cockpit()) return nullptr;
    const EntityId target = own->cockpit()->getLockedTarget();
    return target.packed() ? EntityRegistry::findByPackedId(target.packed()) : nullptr;
}

// ---- Building and requesting ----

void MultiplayerGameManager::buildSeats() {
    // Starts from nothing, so earlier occupants are forgotten and every seat built here is free.
    _seats.clear();
    if (!theFormationsManager) return;
    for (const auto& [number, f] : theFormationsManager->formations()) {
        // The leader's own type (the top field of its packed id): a flight of controlled aircraft.
        if (!f || f->getMemberId(0).objectType != kControlledAircraftType) continue;
        for (int i = 0; i < Formation::kSlotCount; ++i) {
            CEntity* m = f->getMember(i);
            MStatus* s = m ? m->status() : nullptr;
            if (!s || s->lifeStatus() == 4 || s->lifeStatus() == 5 || s->controlStatus() == 0) continue;
            // The key is sent in commands, so each machine must arrive at the same one from the
            // same mission. Slot 2 of formation 3 gives 3 * 15 + 2 = 47. Keys stay distinct only
            // while a formation has at most 15 slots.
            SeatRecord& seat = _seats[number * 15 + i];
            seat.player = 0;
            seat.entityId = packedIdOf(m);
        }
    }
}

bool MultiplayerGameManager::requestSeat(int key, bool switchOnGrant) {
    // Remembered for later: the grant and the handover arrive in other calls, and these read the
    // flag to decide whether to switch the player to the aircraft.
    _switchOnGrant = switchOnGrant ? 1 : 0;
    auto it = _seats.find(key);
    // A seat known to be taken is turned down without asking. An unknown key still goes to the
    // host, which refuses it.
    if (it != _seats.end() && it->second.player != 0) return false;
    // The aircraft flown now goes back to its brain.
    if (CEntity* own = getEntityOfPlayer(_localPlayer))
        if (own->status() && own->status()->controlStatus() == MStatus::PLAYER_CONTROLLED)
            setEntityControl(packedIdOf(own), MStatus::BRAIN_CONTROLLED);
    commandToHost(31, _localPlayer, key, 0);
    if (!_isHost) _seatRequestPending = 1;
    return true;
}

void MultiplayerGameManager::onSeatRequest(int p, int k) {
    // Runs on the host, which handles one request after another: the first to arrive is written
    // into the seat, and a later one finds it taken. The host's own refusal is a direct notice,
    // since it receives no command from itself.
    auto it = _seats.find(k);
    if (it == _seats.end() || it->second.player != 0) {
        if (p == _localPlayer) {
            _seatRequestPending = 0;
            notify(kSeatRefused, std::string(), k);
        } else {
            sendCommand(32, k, 0, 0, p);
        }
        return;
    }
    // Whatever seat the player had before is given up first, so he ends with the new one only. The
    // iterator found above stays valid because the loop neither adds nor removes seats.
    for (auto& [j, seat] : _seats) {
        if (seat.player != p) continue;
        sendCommand(35, j, 0, 0, kEveryPlayer);
        onSeatReleased(j);
        if (seatMaster(j) != _localPlayer && seatEntity(j)) takeSeat(j);
    }
    it->second.player = p;
    sendCommand(33, p, k, 0, kEveryPlayer);
    if (p == _localPlayer) {
        if (_switchOnGrant && theFormationsManager) theFormationsManager->getPlayerSwitcher().switchToEntity();
        takeSeat(k);
    }
}

// Each client records the new occupant, but only the player named goes on to take the aircraft.
// The host has done its part in onSeatRequest.
void MultiplayerGameManager::onSeatGranted(int p, int k) {
    auto it = _seats.find(k);
    if (it == _seats.end()) return;
    it->second.player = p;
    if (p == _localPlayer) takeSeat(k);
}

void MultiplayerGameManager::onSeatReleased(int k) {
    auto it = _seats.find(k);
    if (it == _seats.end()) return;
    if (it->second.player == _localPlayer && theMissionLoader) {
        CEntity* e = seatEntity(k);
        (void)e;  // the flight's pending loadout is planned again with the next seat
    }
    // Only the occupant is cleared. The entity id stays, so the aircraft remains bound to the seat
    // and can be requested again.
    it->second.player = 0;
}

void MultiplayerGameManager::startFlyingNow() {
    // A late joiner's way into the air, without the 44 to 48 exchange that the others have behind
    // them. The session is reopened directly as well as by command 24, because this machine does
    // not receive its own broadcast.
    startFlight();
    sendCommand(24, 0, 0, 0, kEveryPlayer);
    setSessionClosed(false);
    _joiningInProgress = 0;
}

void MultiplayerGameManager::takeSeat(int k) {
    // Has two outcomes. If another machine simulates the aircraft, this only asks for it with 38,
    // and the rest happens in onMasterAck when the answers are in. If the aircraft is already
    // simulated here, the seat is taken at once.
    auto it = _seats.find(k);
    if (it == _seats.end()) return;
    // Reset before the request goes out, so answers left from an earlier handover do not count
    // towards this one.
    it->second.ackCount = 0;
    CEntity* e = seatEntity(k);
    if (!e || !e->netControl()) return;
    const int master = seatMaster(k);
    if (master != _localPlayer) {
        if (validPlayer(master)) sendCommand(38, k, 0, 0, master);
        return;
    }
    if (it->second.player != _localPlayer) return;
    // In a mission the player is switched to the aircraft if he asked for that. In an all-out war
    // he reports ready and waits for the others, unless he is joining a running game, when he
    // starts straight away. onMasterAck ends in the same way.
    if (!_allOutWar) {
        if (_switchOnGrant && theFormationsManager) theFormationsManager->getPlayerSwitcher().switchToEntity();
    } else if (!_joiningInProgress) {
        reportReadyToFly();
    } else {
        startFlyingNow();
    }
    _seatRequestPending = 0;
}

void MultiplayerGameManager::takeOwnSeat() {
    const int k = getLocalSeat();
    if (k >= 0) takeSeat(k);
}

// ---- Handover ----

void MultiplayerGameManager::postMasterEvent(CEntity* e) {
    if (!e || !e->motion()) return;
    MotionInput in;
    in.type = kMasterInput;
    // Read from the current control state, 0 for simulated here and 1 for elsewhere, so this must
    // be called after giveRemoteControl or takeLocalControl; called earlier it would report the
    // old state to the flight model.
    in.state = e->netControl() && e->netControl()->isLocal() ? 0 : 1;
    e->motion()->handleMotionInput(in);
}

void MultiplayerGameManager::onMasterRequest(int k, int from) {
    // Runs on the machine that flies the aircraft; anywhere else the request is dropped. It gives
    // up control before it announces the new master with 40 and sends its own answer 41, so the
    // old master has let go before the new one takes over.
    CEntity* e = seatEntity(k);
    if (!e || !e->netControl() || !e->netControl()->isLocal() || !validPlayer(from)) return;
    e->netControl()->giveRemoteControl(from);
    postMasterEvent(e);
    sendCommand(40, from, k, 0, kEveryPlayer);
    sendCommand(41, k, 0, 0, from);
}

void MultiplayerGameManager::onMasterChanged(int m, int k, bool answer) {
    if (!validPlayer(m)) return;
    CEntity* e = seatEntity(k);
    // The new master ignores the announcement about himself: he takes control in onMasterAck, once
    // the others have answered.
    if (m == _localPlayer || !e || !e->netControl()) return;
    e->netControl()->giveRemoteControl(m);
    postMasterEvent(e);
    if (answer) sendCommand(41, k, 0, 0, m);
}

void MultiplayerGameManager::onMasterAck(int k) {
    auto it = _seats.find(k);
    CEntity* e = seatEntity(k);
    if (it == _seats.end() || !e || !e->netControl()) return;
    // Every other machine answers once, and the 1 stands for this one. With four players the old
    // master and the two bystanders send 41; the third answer makes 3 + 1 = 4, and control is
    // taken. With two players the old master's answer is enough.
    if (++it->second.ackCount + 1 != _playerCount) return;
    e->netControl()->takeLocalControl();
    postMasterEvent(e);
    if (it->second.player != _localPlayer) return;
    if (_allOutWar) {
        if (_joiningInProgress) startFlyingNow();
        else reportReadyToFly();
    } else if (_switchOnGrant && theFormationsManager) {
        theFormationsManager->getPlayerSwitcher().switchToEntity();
    }
    _seatRequestPending = 0;
}

void MultiplayerGameManager::logSeatPoses(double t) const {
    for (const auto& [key, seat] : _seats) {
        CEntity* e = seatEntity(key);
        if (!e || !e->descriptor() || !e->motion() || !seat.player) continue;
        const Pose p = e->motion()->getLocation(SimTime(t));
        const char* name = e->descriptor()->name();
        // Angles are held in radians and printed in degrees: 1.5708 * 57.29578 is about 90. A life
        // of -1 means that the aircraft has no status object.
        plat::log::info("multiplayer: t=%.0f %s of player %d (%s) at (%.0f, %.0f, %.0f) heading %.1f pitch %.1f roll %.1f, "
                        "life %d, damage %.2f",
                        t, name ? name : "?", seat.player, seatMaster(key) == _localPlayer ? "own" : "copy",
                        double(p.position.x), double(p.position.y), double(p.position.z),
                        double(p.angles.yaw.value()) * 57.29578, double(p.angles.pitch.value()) * 57.29578,
                        double(p.angles.roll.value()) * 57.29578, e->status() ? e->status()->lifeStatus() : -1,
                        e->status() ? double(e->status()->damage()) : 0.0);
    }
}

// ---- Control status ----

void MultiplayerGameManager::setEntityControl(uint32_t packedId, int status) {
    CEntity* e = packedId ? EntityRegistry::findByPackedId(packedId) : nullptr;
    if (!e) return;
    // Records what was last announced for this aircraft; announcedControl returns it, or -1 if
    // nothing was.
    _announcedControl[packedId] = status;
    int key = -1;
    for (const auto& [k, seat] : _seats)
        if (seat.entityId == packedId) key = k;
    // An aircraft without a seat keeps key -1, which is sent as 65535. The change is then made
    // locally below, since the broadcast does not return to its sender.
    if (_inSession) sendCommand(36, key & 0xFFFF, status, 0, kEveryPlayer);
    if (e->status()) e->status()->switchControlStatus(status);
    postMasterEvent(e);
}

void MultiplayerGameManager::setEntityControl(CEntity* entity, int controlStatus) {
    if (entity) setEntityControl(packedIdOf(entity), controlStatus);
}

int MultiplayerGameManager::announcedControl(uint32_t packedId) const {
    auto it = _announcedControl.find(packedId);
    return it == _announcedControl.end() ? -1 : it->second;
}

void MultiplayerGameManager::setOwnAircraftControl(int status) {
    if (CEntity* e = getEntityOfPlayer(_localPlayer)) setEntityControl(packedIdOf(e), status);
}

// The receiving side of 36. It makes the change without announcing it again; calling
// setEntityControl here would send the command round once more.
void MultiplayerGameManager::onControlStatus(int k, int status) {
    CEntity* e = seatEntity(k);
    if (!e || !e->status()) return;
    e->status()->switchControlStatus(status);
    postMasterEvent(e);
}

void MultiplayerGameManager::releaseSeatsOf(int n) {
    for (auto& [k, seat] : _seats) {
        const int master = seatMaster(k);
        const bool elsewhere = master != 0 && master != _localPlayer;
        // Besides the seats of the leaving player this takes free seats whose aircraft another
        // machine still simulates, so those come back to the host as well. Seats occupied by other
        // players are left alone.
        if (seat.player != n && !(seat.player == 0 && elsewhere)) continue;
        seat.player = 0;
        sendCommand(35, k, 0, 0, kEveryPlayer);
        CEntity* e = seatEntity(k);
        if (elsewhere && e && e->netControl()) {
            // The host takes the aircraft without collecting answers, because the machine that
            // flew it may no longer be there to give one. 39 tells the rest who drives it now, and
            // the brain then flies it on.
            sendCommand(39, kHostPlayer, k, 0, kEveryPlayer);
            e->netControl()->takeLocalControl();
            setEntityControl(seat.entityId, MStatus::BRAIN_CONTROLLED);
        }
    }
}

// ---- Aircraft choice and creation (all-out war) ----

bool MultiplayerGameManager::selectAircraft(const std::string& missionName, const std::string& displayName) {
    if (!_inSession) return false;
    _aircraftRequests.push_back({missionName, displayName, 0});
    if (_aircraftRequests.size() > 16) _aircraftRequests.erase(_aircraftRequests.begin());
    // The base object whose display name was chosen; a name that is none keeps the text. The
    // lobby chooses before any mission has loaded its base objects, so the table is asked.
    std::string name = displayName;
    bool found = false;
    if (TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr) {
        const int32_t view = t->findRecordStringInTable("BaseObject", "DisplayName", displayName);
        std::string base;
        if (t->recordCount(view) > 0 && t->getStringByName(view, "Name", 0, base) && !base.empty())
            name = base, found = true;
        // The handle is closed whether or not a name was found; a negative view holds nothing to
        // close.
        if (view >= 0) t->closeHandle(view);
    }
    // The second source, used when the table gave no name: base objects already loaded with the
    // mission.
    if (theMissionLoader && !found)
        for (const auto& [baseName, record] : theMissionLoader->baseObjects())
            if (record.displayName() == displayName) {
                name = baseName;
                break;
            }
    _missionName = missionName;
    _allOutWar = 1;
    // The host books its choice directly. A client only sends the name; its own seat appears when
    // the host's kPlayerAircraft message comes back, so all machines take the choice from the
    // host.
    if (_isHost) onAircraftChoice(_localPlayer ? _localPlayer : kHostPlayer, name);
    else {
        GameTextMessage t(GameTextMessage::kOwnAircraft, kHostPlayer, name, 0);
        send(t);
    }
    if (!_joiningInProgress) showChatText(predefinedText(27));
    return true;
}

void MultiplayerGameManager::onAircraftChoice(int p, const std::string& name) {
    GameTextMessage t(GameTextMessage::kPlayerAircraft, kEveryPlayer, name, p);
    send(t);
    // Takes the text from the message and not the argument, so the host's seat holds the same name
    // that was sent to the others.
    onAircraftChosen(p, t.text());
    // The last choice to arrive completes the tally and the mission is selected; for a late joiner
    // it is only sent to him.
    acknowledge(57, p);
}

void MultiplayerGameManager::onAircraftChosen(int p, const std::string& name) {
    _allOutWar = 1;
    SeatRecord& s = _seats[p];
    // The old record is wiped together with its entity id. createPlayerAircraft skips seats that
    // have an id, so without this a new choice would never get its aircraft. The key here is the
    // player's number, not the formation key of buildSeats.
    s = SeatRecord{};
    s.player = p;
    s.name = name;
    if (p != _localPlayer) showPlayerChat(predefinedText(17), p, true);
}

// Places a joiner near the action: the centre is the average position of the other players'
// aircraft, at a fixed height of 3500. Aircraft at (1000, 0) and (3000, 2000) give (2000, 1000,
// 3500), from which computeStartPose derives his own place. With no other aircraft the result is a
// default pose, which also avoids dividing by zero.
Pose MultiplayerGameManager::computeJoinPose(int n) const {
    double x = 0, y = 0;
    int count = 0;
    const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    for (const auto& [k, seat] : _seats) {
        if (seat.player == n || !seat.player) continue;
        CEntity* e = seatEntity(k);
        if (!e || !e->motion()) continue;
        const Pose at = e->motion()->getLocation(SimTime(t));
        x += at.position.x, y += at.position.y, ++count;
    }
    if (!count) return Pose();
    Pose centre;
    centre.position.x = float(x / count);
    centre.position.y = float(y / count);
    centre.position.z = 3500.0f;
    return computeStartPose(centre, n);
}

namespace {
// A formation of its own for a created aircraft: the first free number from the counter on.
void addOwnFormation(int& counter, CEntity* e) {
    // The counter belongs to the caller and moves on with each call. Starting at 5 with 5 and 6
    // taken, the aircraft gets formation 7 and the counter is left at 8.
    if (!theFormationsManager || !e || !e->descriptor()) return;
    while (theFormationsManager->hasFormation(counter)) ++counter;
    if (Formation* f = theFormationsManager->addFormation(counter, 8, std::string())) f->setMember(0, e->descriptor()->id);
    ++counter;
}

CEntity* createAircraft(const std::string& name, const Pose& pose, int player, bool flying = false) {
    if (!theMissionLoader) return nullptr;
    EntityDescription d;
    d.baseObjectName = d.name = d.displayName = name;
    d.brainName = "Default brain";
    d.pose = pose;
    d.playerSlot = player;
    // A seat's jet has no mission path to follow: under its brain its revival starts the flight
    // model at the ring point, so that the flight's start hands the pilot a jet in the air.
    d.brainControlled = flying;
    return theMissionLoader->createEntity(d);
}

Pose warZoneCentre() {
    Pose p;
    if (theMissionLoader) p.position = theMissionLoader->scenarioManager().warZoneCenter();
    return p;
}

// Points the global player variables at this aircraft. The descriptor is used without a test, so
// callers must have checked it.
void becomePlayerAircraft(CEntity* e) {
    playerEntity = e;
    playerEntityId = e->descriptor()->id;
    playerCockpit = e->cockpit();
}
}  // namespace

void MultiplayerGameManager::createPlayerAircraft(int n) {
    Pose pose = slot(n).lateJoiner ? computeJoinPose(n) : computeStartPose(warZoneCentre(), n);
    for (auto& [k, seat] : _seats) {
        // A seat that already has an aircraft is passed over, so calling this again for the same
        // player creates no second one. If creation fails the id stays 0, and a later call can try
        // again.
        if (seat.player != n || seat.name.empty() || seat.entityId) continue;
        CEntity* e = createAircraft(seat.name, pose, n, true);
        if (!e || !e->descriptor()) {
            plat::log::warning("multiplayer: no aircraft \"%s\" for player %d", seat.name.c_str(), n);
            continue;
        }
        if (theSimGameEventHandler) {
            GameEventPayload payload;
            payload.word0 = reinterpret_cast<intptr_t>(e);
            theSimGameEventHandler->postGameEvent(GameEvent::CockpitCommand22, &payload);
        }
        addOwnFormation(_formationCounter, e);
        // From here on getEntityOfPlayer finds the aircraft; createAllPlayerAircraft relies on
        // that, and on the spawn point stored next, to revive it in its place.
        seat.entityId = packedIdOf(e);
        setSpawnPoint(n, pose);
        if (n == _localPlayer) becomePlayerAircraft(e);
    }
}

void MultiplayerGameManager::createAllPlayerAircraft() {
    for (int n = 1; n <= 16; ++n) {
        // The local player is included even if his slot has no number yet, so he too gets an
        // aircraft.
        if (!slot(n).number && n != _localPlayer) continue;
        createPlayerAircraft(n);
        if (CEntity* e = getEntityOfPlayer(n))
            if (e->status()) e->status()->revive(true, spawnPoint(n));
    }
}

void MultiplayerGameManager::createRemoteAircraft(const PlayerAircraftMessage& m) {
    const int owner = m.owner();
    // Checked before the seat map is touched, since indexing it with a bad number would add a
    // seat.
    if (!validPlayer(owner)) return;
    CEntity* e = createAircraft(m.name(), m.pose(), owner);
    if (!e || !e->descriptor()) {
        plat::log::warning("multiplayer: no aircraft \"%s\" for player %d", m.name(), owner);
        return;
    }
    if (theSimGameEventHandler) {
        GameEventPayload payload;
        payload.word0 = reinterpret_cast<intptr_t>(e);
        theSimGameEventHandler->postGameEvent(GameEvent::CockpitCommand22, &payload);
    }
    if (e->motion()) {
        MotionInput in;
        in.type = 8;
        in.value = float(m.motionValue(2));
        e->motion()->handleMotionInput(in);
    }
    if (e->status()) e->status()->revive(true, m.pose());
    // Every copy starts under the host's control, the receiver's own aircraft included. A joiner
    // gets his through the normal handover when command 42 makes him take his seat. The host's own
    // aircraft on the host is the one exception.
    if (e->netControl() && !(_isHost && owner == _localPlayer)) e->netControl()->giveRemoteControl(kHostPlayer);
    addOwnFormation(_remoteFormationCounter, e);
    // Written only after the aircraft exists, and under the same key as onAircraftChosen, so an
    // existing choice is completed rather than doubled.
    SeatRecord& s = _seats[owner];
    s.player = owner;
    s.name = m.name();
    s.entityId = packedIdOf(e);
    if (owner == _localPlayer) becomePlayerAircraft(e);
}

void MultiplayerGameManager::sendGameState(int j) {
    if (!_isHost || !validPlayer(j)) return;
    // The joiner's aircraft is made first so that the loop below finds it among the others and
    // sends it too.
    createPlayerAircraft(j);
    for (int i = 1; i <= 16; ++i) {
        if (!slot(i).number && i != _localPlayer) continue;
        for (const auto& [k, seat] : _seats) {
            if (seat.player != i) continue;
            CEntity* e = seatEntity(k);
            if (!e) continue;
            PlayerAircraftMessage pa;
            pa.fillFromAircraft(e, i);
            // The joiner's aircraft is new to everyone, the rest only to him. If player 4 joins,
            // the aircraft of 1 to 3 go to 4 alone and that of 4 goes to all.
            pa.setDestination(i == j ? kEveryPlayer : j);
            send(pa);
        }
    }
    if (CEntity* e = getEntityOfPlayer(j))
        if (e->status()) e->status()->revive(true, Pose());
    for (int i = 1; i <= 16; ++i)
        if (slot(i).number || i == _localPlayer) sendCommand(22, i, playerKills(i), playerDeaths(i), j);
    // Sent last, because it makes the joiner take his seat, and that needs the seat and aircraft
    // created from the messages above.
    sendCommand(42, 0, 0, 0, j);
}

void MultiplayerGameManager::onStationQuantity(int key, int station, int quantity) {
    CEntity* e = seatEntity(key);
    if (!e || !e->cockpit() || station < 0 || station >= 11) return;
    // The loaded record is read, changed and loaded again, so only the quantity differs and the
    // kind of store stays as it was. Valid stations are 0 to 10.
    StationRecord r = e->cockpit()->loadedStation(station);
    r.quantity = quantity;
    e->cockpit()->loadStation(r, station);
}
