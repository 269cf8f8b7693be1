/*
 * Gives the multiplayer screens plain functions over two global objects, the network session
 * thread and the multiplayer game manager. Hosting and joining from the screens run in a fixed
 * order: choose the protocol, refuse a player already in a session, then act, with failures thrown
 * as the lobby exceptions. The simple queries answer with 0, false or an empty text while their
 * object does not exist. Direct use of the thread's comm object is made under its lock.
 */
#include "multiplayer/LobbyInterface.h"

#include <mutex>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CommTnet/CommTnet.h"
#include "CommTnet/NetSessionThread.h"
#include "MStatus/MStatus.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/log.h"
#include "tables/TablesManager.h"

namespace {
MultiplayerGameManager* game() { return theMultiplayerGameManager; }
bool inSession() { return game() && game()->isInSession(); }
// The gate for the host's actions: the functions that check it do nothing for a client or outside
// a session, and report no error.
bool hosting() { return inSession() && game()->isHost(); }

void requireFreeToConnect() {
    if (inSession()) throw PlayerAlreadyConnectedException();
}

// Empties the list first, so a missing network thread leaves no old rows behind. At most 64
// sessions are listed.
int listed(std::vector<LobbySessionRow>& out) {
    out.clear();
    if (!theNetSessionThread) return 0;
    SessionRow rows[64];
    const int n = theNetSessionThread->listSessions(rows, 64);
    for (int i = 0; i < n; ++i) out.push_back({rows[i].name, rows[i].count, rows[i].open != 0});
    return n;
}
}  // namespace

std::string hostFailureReason() {
    if (!theNetSessionThread) return {};
    std::string said;
    {
        // The text is copied under the lock and searched after the lock is released.
        std::lock_guard<std::recursive_mutex> g(theNetSessionThread->commLock());
        said = theNetSessionThread->comm().driverMessage();
    }
    // A second copy on this machine finds the game's port taken on every address.
    if (said.find("in use") != std::string::npos || said.find("ADDRINUSE") != std::string::npos)
        return "The game's port is in use on this machine (another copy of VEXA?). Give each copy "
               "[Communication] LocalIpAddress=loopback in its sim.ibx.";
    // Anything else is passed on in the driver's own words, which may be empty.
    return said;
}

bool isNetProtocolAvailable(int code) { return theNetSessionThread && theNetSessionThread->isProtocolAvailable(code); }

// Never returns false: a protocol that cannot be had is thrown. Since a missing network thread
// also counts as not available, callers may use theNetSessionThread without a check once this has
// returned.
bool selectNetProtocol(int code) {
    if (!isNetProtocolAvailable(code)) throw ProtocolNotAvailableException();
    NetSessionThread& t = *theNetSessionThread;
    // Code 2 matches a running protocol 2, and every other code matches a running 3. With a match
    // the running session layer is kept and nothing is started again, so the pilot's name is not
    // taken anew either.
    if (t.isSessionActive() && t.protocolCode() == (code == 2 ? 2 : 3)) return true;
    t.start();
    t.initComm(code);
    // The current pilot's name is what the other players will be told, so it has to be set before
    // hosting or joining goes on.
    if (game() && theMissionLoader && theMissionLoader->pilotManager())
        game()->setPlayerName(theMissionLoader->pilotManager()->currentPilot());
    return true;
}

// The two steps fail differently: a refused createSession is reported as a name already taken,
// while a failed startHosting carries the driver's reason, read right after the failure.
void hostMultiplayerSession(int code, const char* sessionName) {
    selectNetProtocol(code);
    requireFreeToConnect();
    if (!theNetSessionThread->createSession(sessionName)) throw SessionNameNotUniqueException();
    if (!theNetSessionThread->startHosting()) throw FailedToCreateASessionException(hostFailureReason());
}

// The return value is true on every path, and a refused address is thrown. True means that the
// attempt was accepted, not that a session answered; a later failure shows in hasJoinFailed and
// takeJoinFailure.
bool joinSessionByAddress(int code, const char* addressText, bool direct) {
    if (direct) {
        // The command line's join skips the protocol choice, where the pilot's name is taken:
        // without it the player announces an empty name.
        if (game() && theMissionLoader && theMissionLoader->pilotManager())
            game()->setPlayerName(theMissionLoader->pilotManager()->currentPilot());
        // A text that is no address is refused now: the join would otherwise wait out its time
        // on nothing.
        if (theNetSessionThread && !theNetSessionThread->joinDirect(addressText)) throw IPAddressNotValidException();
        return true;
    }
    selectNetProtocol(code);
    requireFreeToConnect();
    if (!theNetSessionThread->joinByAddress(addressText)) throw IPAddressNotValidException();
    return true;
}

void joinSessionByName(int code, const char* sessionName) {
    selectNetProtocol(code);
    requireFreeToConnect();
    const std::string wanted = sessionName ? sessionName : "";
    SessionRow rows[64];
    const int n = theNetSessionThread->listSessions(rows, 64);
    for (int i = 0; i < n; ++i) {
        // Names must match exactly, upper and lower case included. The first match decides: if it
        // is closed, a later session of the same name is not tried. A null name is looked up as an
        // empty one.
        if (wanted != rows[i].name) continue;
        if (!rows[i].open) throw SessionClosedException();
        // The row's own number is passed on, not its place in this local array.
        if (!theNetSessionThread->joinSession(rows[i].row)) throw FailedConnectingASessionException();
        // The name is kept only once the join was accepted, so a failed attempt leaves the earlier
        // one in place.
        if (game()) game()->setSessionName(wanted);
        return;
    }
    throw SessionDoesNotExistException();
}

bool getSessions(int code, std::vector<LobbySessionRow>* rows, int& count) {
    selectNetProtocol(code);
    {
        // Lets the network layer do its pending work before the list is read. The lock is held
        // just for the update and is released before the listing.
        std::lock_guard<std::recursive_mutex> g(theNetSessionThread->commLock());
        theNetSessionThread->comm().update();
    }
    // With no list to fill, the call still chooses the protocol and runs the update, and count is
    // left as it was.
    if (!rows) return false;
    count = listed(*rows);
    return true;
}

std::string getLocalAddressText() { return theNetSessionThread ? theNetSessionThread->localAddressText() : std::string(); }
int getJoinRemoteIpTimeout() { return theNetSessionThread ? theNetSessionThread->joinRemoteIpTimeout() : 0; }
bool hasJoinFailed() { return theNetSessionThread && theNetSessionThread->joinFailed(); }

// The reason is written only when a join has failed; on false the caller's text is untouched.
bool takeJoinFailure(std::string& reason) {
    if (!hasJoinFailed()) return false;
    int refusal = 0;
    {
        std::lock_guard<std::recursive_mutex> g(theNetSessionThread->commLock());
        refusal = theNetSessionThread->comm().joinRefusal();
    }
    // A refusal code of 0 means that no one turned the player away, so the failure is put down to
    // silence at the address.
    reason = refusal ? CommTnet::refusalText(refusal) : "no session answered at that address";
    return true;
}

namespace {
// The display name of a base object; a name that is none is shown as it is.
std::string displayNameOf(const std::string& baseName) {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t || baseName.empty()) return baseName;
    std::string out;
    // The lookup gives a handle that must be closed again, and a negative value means there is
    // none to close. Only the first record found is used.
    const int32_t view = t->findRecordStringInTable("BaseObject", "Name", baseName);
    if (t->recordCount(view) > 0) t->getStringByName(view, "DisplayName", 0, out);
    if (view >= 0) t->closeHandle(view);
    return out.empty() ? baseName : out;
}
}  // namespace

bool getSessionPlayers(std::vector<LobbyPlayerRow>* rows, int& count) {
    if (!rows) return false;
    // count works both ways: it comes in as the room the caller has and goes out as the rows
    // filled. It must be saved here because the next line overwrites it.
    const int capacity = count;
    count = theNetSessionThread ? theNetSessionThread->localPlayerCount() : 0;
    rows->clear();
    if (count == 0 || !game()) return true;
    const MultiplayerGameManager& m = *game();
    // At most the rows the caller has room for.
    for (int p = 1; p <= 16 && int(rows->size()) < capacity && int(rows->size()) < count; ++p) {
        // Player numbers run from 1 to 16. An empty slot is passed over, except the local
        // player's, who is listed even before the slot has a number.
        if (!m.slot(p).number && p != m.localPlayer()) continue;
        LobbyPlayerRow r;
        r.name = m.getPlayerName(p);
        r.side = m.getPlayerSide(p);
        const int seat = m.getSeatOfPlayer(p);
        // A negative seat means the player has none, and then the seat name and the aircraft
        // choice stay empty. The choice is filled only in an all-out war.
        if (seat >= 0) r.seatName = m.getSeatName(seat);
        if (seat >= 0 && m.allOutWar()) r.aircraftChoice = displayNameOf(m.seats().at(seat).name);
        // A player without an entity still gets a row, with the entity's type and name empty.
        if (CEntity* e = m.getEntityOfPlayer(p)) {
            const EntityDescriptor* d = e->descriptor();
            r.entityType = d ? d->getText2() : std::string();  // the base object's display name
            r.entityName = d && d->name() ? d->name() : "";
        }
        rows->push_back(std::move(r));
    }
    // Corrects the count to what was really listed: with room for 4 and 6 players in the session,
    // the caller gets 4 rows and a count of 4.
    count = int(rows->size());
    return true;
}

int getMaxPlayers() { return game() ? game()->playerCount() : 0; }
int getBluePlayerCount() { return game() ? game()->blueCount() : 0; }
int getGreenPlayerCount() { return game() ? game()->greenCount() : 0; }
int getBlueLimit() { return game() ? game()->blueLimit() : 0; }
int getGreenLimit() { return game() ? game()->greenLimit() : 0; }
int getLocalPlayerSide() { return game() ? game()->localSide() : 0; }

void launchMultiplayerGame() {
    // A host alone in the session cannot launch; at least two players are needed.
    if (!hosting() || game()->playerCount() <= 1) return;
    MultiplayerGameManager& m = *game();
    m.launchGame();
    std::vector<MissionListRow> own(256);
    // n goes in as the room in the array, 256, and comes back as the number of missions. Without a
    // mission loader it is set to 0, and the players are told of 0 missions.
    int n = int(own.size());
    if (theMissionLoader) theMissionLoader->scenarioManager().getMissionList(own.data(), &n, "Single Missions - My Missions");
    else n = 0;
    if (n > MultiplayerGameManager::kHostMissionLimit) n = MultiplayerGameManager::kHostMissionLimit;
    // The count and the names share one message kind, so the fixed text is what marks the count.
    // It goes out first, with the number in the index field; 3 missions make 4 messages, the names
    // carrying index 0 to 2.
    GameTextMessage count(GameTextMessage::kHostMission, MultiplayerGameManager::kEveryPlayer,
                          "NUMBER_OF_HOST_CREATED_MISSIONS", n);
    m.sendMessage(count);
    for (int i = 0; i < n; ++i) {
        GameTextMessage item(GameTextMessage::kHostMission, MultiplayerGameManager::kEveryPlayer, own[size_t(i)].name, i);
        m.sendMessage(item);
    }
}

void sendLobbyCommand(int command, int a, int b) {
    if (hosting()) game()->sendLobbyCommand(command, a, b);
}

void sendLobbyNotice(int value) {
    // Open to any player in a session, unlike the command above, which only the host can send.
    if (inSession()) game()->sendLobbyNotice(value);
}

void setMultiplayerGameSettings(int a, int b, int c, int d) {
    if (!hosting()) return;
    game()->setGameSettings(uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d));
    uint32_t s[4] = {};
    // The settings are read back so that the log shows what the game holds and not merely what was
    // asked for.
    game()->getGameSettings(s);
    plat::log::info("lobby: game options %u %u %u %u", s[0], s[1], s[2], s[3]);
}

void getMultiplayerGameSettings(int out[4]) {
    // These values are what the screen shows while there is no game manager.
    uint32_t s[4] = {1, 2, 7, 11};
    if (game()) game()->getGameSettings(s);
    for (int i = 0; i < 4; ++i) out[i] = int(s[i]);
}

void resetMultiplayerSides(bool forAll) {
    if (!game()) return;
    // The choice is between the game's reset for everyone and its local one; without a game
    // manager neither runs.
    if (forAll) game()->resetSides();
    else game()->resetSidesLocally();
}

void resetMultiplayerGame(bool forAll) {
    if (!game()) return;
    if (forAll) game()->resetGameForAll();
    else game()->resetGame();
}

void selectHostMission(const std::string& name) {
    if (hosting()) game()->selectHostMission(name);
}

int getHostMissionCount() { return game() ? game()->getHostMissionCount() : 0; }
int copyHostMissionNames(std::vector<std::string>& out, int n) { return game() ? game()->copyHostMissionNames(out, n) : 0; }
void setLocalPlayerName(const char* text) {
    // A null text becomes an empty name, since a std::string must not be built from a null
    // pointer.
    if (game()) game()->setPlayerName(std::string(text ? text : ""));
}
void showPredefinedChat(int index) {
    if (game()) game()->showChatText(game()->predefinedText(index));
}
bool isFlightInProgress() { return game() && game()->isFlightInProgress(); }
std::string getSeatName(int key) { return game() ? game()->getSeatName(key) : std::string(); }

void endEntityControl(uint32_t packedId) {
    // The id may belong to an entity that is gone by now or has no status, and then the call does
    // nothing.
    CEntity* e = EntityRegistry::findByPackedId(packedId);
    if (e && e->status()) e->status()->handleUncontrolledEnd(1);
}
