/*
 * Runs both sides of a multiplayer session over non-blocking sockets: sessions are found by
 * datagram, a framed handshake links the players with one another, then game data flows. pump
 * polls sockets and timer and feeds dispatch; the handler id in a socket's slot picks the event
 * method. A host admits joiners and then gives them the player list one at a time, each reporting
 * its links before the next starts, until switchToData moves the connections to data. Handlers
 * defer closes and queue disconnect notices. The recursive _lock guards the shared state, and
 * dispatch does nothing before init has succeeded.
 */
#include "CommTnet/TransportLibrary.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/log.h"
#include "platform/time.h"

namespace hs = SessionHandshake;

namespace {
// Winsock's WSAEWOULDBLOCK. On a non-blocking socket it means nothing to read or no room to send
// just now, so the callers must not treat it as a broken connection.
constexpr int kWouldBlock = 10035;
// Gives 0 when the socket API has no getLastError entry. readFrame counts 0 as "nothing more to
// read yet", so such an API does not cost a connection.
int lastError() {
    SocketApi& api = theSocketApi();
    return api.getLastError ? api.getLastError() : 0;
}
uint32_t now() { return plat::time::tickMs(); }
// The signed difference keeps the test right when the 32-bit tick count wraps. With a deadline of
// 0x10 and now at 0xFFFFFFF0 the difference is -32, so it has not passed; at 0x10 it is 0 and has.
// This holds for deadlines less than 2^31 ms away, about 24 days.
bool passed(uint32_t deadline) { return int32_t(now() - deadline) >= 0; }
// The whole field is written: the text cut to field - 1 characters, zeros after it.
void copyName(char* out, const char* in, int field) {
    // A null text counts as empty and gives a field of zeros. With field 7, "ABCDEFGHI" becomes
    // "ABCDEF" and one zero. The field is zeroed before the copy, so in must not point into out.
    const size_t n = in ? strnlen(in, size_t(field - 1)) : 0;
    std::memset(out, 0, size_t(field));
    if (n) std::memcpy(out, in, n);
}
using Guard = std::lock_guard<plat::thread::RecursiveMutex>;
}  // namespace

// A null tcp gets a plain TcpIpDriver, so both drivers exist from the start. Neither is in use
// until selectDriver sets _driver.
TransportLibrary::TransportLibrary(std::unique_ptr<TcpIpDriver> tcp)
    : _table(this), _ipx(std::make_unique<IpxSpxDriver>()), _tcp(tcp ? std::move(tcp) : std::make_unique<TcpIpDriver>()) {}

// The callbacks go and the table loses its owner before the sockets are closed, so that closing
// them cannot call into an object half taken down. The guard is released at the end of this body,
// before the members, _lock among them, are destroyed.
TransportLibrary::~TransportLibrary() {
    Guard g(_lock);
    _callback = nullptr;
    onJoined = nullptr;
    onDisconnect = nullptr;
    onData = nullptr;
    _table.setOwner(nullptr);
    _table.closeAllSockets();
}

// ---- drivers ----

TransportDriver* TransportLibrary::findDriver(int id) {
    // Starts the socket API on first need and then the driver itself, so even a mere question such
    // as isProtocolUsable has that effect. Id 1 is TCP/IP, 2 is IPX/SPX; another id, or a driver
    // whose runStart fails, gives null.
    std::string text;
    SocketApi& api = theSocketApi();
    if (!api.started && !startSocketApi(text)) return nullptr;
    TransportDriver* d = id == 1 ? static_cast<TransportDriver*>(_tcp.get()) : id == 2 ? _ipx.get() : nullptr;
    return d && d->runStart() ? d : nullptr;
}

// On success text receives the driver's name, on failure a message fit to show. A failed choice
// leaves _driver as it was, so a driver selected earlier stays in use.
bool TransportLibrary::selectDriver(int protocol, std::string& text) {
    Guard g(_lock);
    const int id = driverIdFor(protocol);
    if (TransportDriver* d = findDriver(id)) {
        _driver = d;
        text = d->name();
        return true;
    }
    char t[128];
    std::snprintf(t, sizeof t, "The Microsoft %s driver is required for net play.", id == 1 ? "TCP/IP" : id == 2 ? "IPX/SPX" : "");
    text = t;
    return false;
}

bool TransportLibrary::isProtocolUsable(int protocol) {
    Guard g(_lock);
    return findDriver(driverIdFor(protocol)) != nullptr;
}

// Joins the machine's own addresses into one line, two of them as "first  or  second". An address
// that cannot be formatted shows as "Error" in its place, and so does the whole text when no
// driver is selected; a driver without addresses gives an empty text.
std::string TransportLibrary::localAddressText() {
    Guard g(_lock);
    if (!_driver) return "Error";
    std::string all;
    for (int i = 0; i < _driver->ownCount(); ++i) {
        std::string t;
        if (!_driver->addressText(_driver->own(i), t)) t = "Error";
        if (i) all += "  or  ";
        all += t;
    }
    return all;
}

bool TransportLibrary::parseAddressText(const char* text, NetAddress& out) {
    Guard g(_lock);
    return _driver && _driver->parseAddressText(text, out);
}

bool TransportLibrary::isLocalAddress(const NetAddress& a) {
    Guard g(_lock);
    return _driver && _driver->isOwn(a);
}

// ---- start, settings, discovery ----

bool TransportLibrary::init(const MpStartBlock& block, MpFunctions& functions, Callback callback) {
    Guard g(_lock);
    // Table and settings are reset before anything is checked, so a failed init wipes them too.
    functions.clear();
    _settings = MpSettings{};
    // The pointer is kept because shutdown clears the table through it when it is called without
    // one. The caller's table has to outlive the session for that.
    _functions = &functions;
    _abort = false;
    // Other protocol values fail here, before a driver is looked for.
    bool ok = block.protocol == 1 || block.protocol == 4 || block.protocol == 5;
    // Selects a driver when the socket API is not running yet; the next step does so when none has
    // been chosen. With the API started and _driver set neither runs, so an earlier selectDriver
    // outranks block.protocol.
    if (ok && !theSocketApi().started) {
        std::string t;
        ok = selectDriver(int(block.protocol), t);
    }
    if (ok && !_driver) {
        std::string t;
        ok = selectDriver(int(block.protocol), t);
    }
    if (ok) {
        _callback = std::move(callback);
        for (MpFunctions::Slot s : {MpFunctions::kNothing, MpFunctions::kPlayerList, MpFunctions::kMasks, MpFunctions::kSend,
                                    MpFunctions::kSendAll, MpFunctions::kFlush, MpFunctions::kFlushAll, MpFunctions::kRead,
                                    MpFunctions::kPeek, MpFunctions::kDisconnect, MpFunctions::kLibraryShutdown,
                                    MpFunctions::kSettingsChanged})
            functions.fill(s);
        // From here the session state starts from nothing. The handle fields are simply set to -1,
        // so sockets of an earlier session are expected to have been closed by masterStop,
        // slaveStop or shutdown.
        _hostIndex = _ownIndex = -1;
        _playerCount = _ackCount = 0;
        _present = _unread = 0;
        freePlayers();
        _discovery = _broadcastListener = _listening = _info = _hostSocket = -1;
        _hosting = _starting = false;
        _table.deactivateAllTasks();
        _block = block;
        _driver->configure(block.tcp);
        _table.startTimer(100, now());
        _initialised = true;
    }
    // These three are filled even when init fails, so that the caller can still read and change
    // the settings and shut down.
    functions.fill(MpFunctions::kGetSettings);
    functions.fill(MpFunctions::kSetSettings);
    functions.fill(MpFunctions::kShutdown);
    return ok;
}

void TransportLibrary::setSettings(const MpSettings& s) {
    Guard g(_lock);
    const MpSettings old = _settings;
    _settings = s;
    // A zero in the last byte ends both texts whatever the caller passed. hostFrame compares
    // joinKey with strcmp and relies on it.
    _settings.joinKey[29] = 0;
    _settings.gameName[29] = 0;
    // A running timer is restarted when the period changes. With the timer stopped the new value
    // is only stored.
    if (old.periodMs != s.periodMs && _table.timerRunning()) _table.startTimer(int(s.periodMs), now());
}

// Searches for sessions on one discovery socket, which is opened on the first call and reused by
// later ones until stopSearch closes it. Calling again with the socket open just sends a fresh
// query.
bool TransportLibrary::startSearch(const MpStartBlock& block) {
    Guard g(_lock);
    if (!_initialised || !_driver) return false;
    if (_discovery < 0) {
        std::string text;
        const SockHandle s = _driver->openDiscovery(block.tcp, text);
        if (s < 0) {
            raise(MPE_DRIVER_MESSAGE, 0, nullptr, text.c_str());
            return false;
        }
        if (!_table.registerSocket(s, kDiscoveryHandler, 1)) {
            // The table did not take the handle, so nobody else would close it.
            SocketTable::closeHandle(s, false);
            return false;
        }
        _table.selectEvents(s);
        _discovery = s;
        // The extra listener is optional: if it cannot be opened, the search goes on with the
        // discovery socket alone.
        openBroadcastListener();
    }
    // With the flag cleared, discoveryEvent no longer answers the queries of others.
    _hosting = false;
    query();
    // Due at once: the first timer tick sends a second query, and later ones follow at the
    // driver's period.
    _nextQuery = now();
    _table.activateTask(1);
    return true;
}

// Switching off empties the list, after which query passes null instead of addresses. Switching on
// replaces the former target and asks the new one right away if the discovery socket is open.
void TransportLibrary::setQueryTarget(bool on, const NetAddress& address) {
    Guard g(_lock);
    _targets.clear();
    if (!on) return;
    _targets.push_back(address);
    // A blank address ends the list; the driver is given a bare pointer and no count.
    _targets.push_back(NetAddress{});
    if (_discovery >= 0 && _driver) _driver->sendQuery(_discovery, _targets.data());
}

void TransportLibrary::stopSearch() {
    Guard g(_lock);
    _table.deactivateTask(1);
    // While hosting, both sockets stay open, because announcements and the answers to queries use
    // them. The fields return to -1 in onClosingSocket, not here.
    if (_discovery >= 0 && !_hosting) _table.closeSocket(_discovery);
    if (_broadcastListener >= 0 && !_hosting) _table.closeSocket(_broadcastListener);
    flushNotices();
}

void TransportLibrary::openBroadcastListener() {
    if (_broadcastListener >= 0 || _discovery < 0 || !_driver) return;
    const SockHandle s = _driver->openBroadcastListener();
    if (s < 0) return;
    if (!_table.registerSocket(s, kDiscoveryHandler, 1)) {
        SocketTable::closeHandle(s, false);
        return;
    }
    _table.selectEvents(s);
    _broadcastListener = s;
}

void TransportLibrary::query() {
    if (_discovery >= 0 && _driver) _driver->sendQuery(_discovery, _targets.empty() ? nullptr : _targets.data());
}

void TransportLibrary::announce() {
    if (_discovery < 0 || !_driver) return;
    char name[128];
    discoveryName(name, sizeof name, _gameName, _ownName);
    _driver->sendAnnouncement(_discovery, nullptr, name, false);
}

void TransportLibrary::setStateValue(uint32_t value) {
    Guard g(_lock);
    // Stored even with no session running: masterInit and the later join request or hello take the
    // value from here.
    _stateValue = value;
    if (!_initialised || _ownIndex < 0 || !_players[_ownIndex]) return;
    uint8_t f[NetFrameHeader::kMaxFrame];
    const int n = hs::playerFrame(f, 36, entryOf(*_players[_ownIndex]));
    if (_hosting) {
        // Walks the sockets rather than the players, because connections of kind 2, which asked
        // for session information, have no player and must hear of it as well.
        for (int i = 0; i < _table.highWater(); ++i) {
            SocketSlot& s = _table.slot(i);
            const bool playerConn = s.player >= 0 && s.player != _ownIndex;
            // The last argument lets a full send buffer pass, so a slow receiver is not dropped
            // over a state frame. Real failures are closed after the walk, since closing here
            // would change the slots being walked.
            if (s.inUse && (playerConn || s.kind == 2) && !sendOn(s.socket, f, n, true)) _table.deferClose(s.socket);
        }
        MpEventRecord r = recordOf(*_players[_ownIndex]);
        raise(MPE_PLAYER_INFO, 0, &r);
    } else if (_hostIndex >= 0 && _players[_hostIndex]) {
        // A joiner tells only the host, whose handling of frame 36 passes it on to the other
        // players.
        sendOn(_players[_hostIndex]->socket, f, n, true);
    }
    _table.runDeferredCloses();
    flushNotices();
}

// Takes exactly 492 readable bytes; the array bound in the signature is not enforced by the
// language. The copy is kept when not hosting too, and a later request for session information is
// answered from it until masterStop drops it.
void TransportLibrary::setSessionDescription(const uint8_t block[492]) {
    Guard g(_lock);
    std::memcpy(_description, block, 492);
    _haveDescription = true;
    if (!_hosting) return;
    uint8_t f[NetFrameHeader::kMaxFrame];
    const int n = hs::description(f, _description, _inPlay, nullptr);
    sendToConnections(f, n, -1, true);
}

// Six characters fit, the seventh byte being the terminator. If this stays empty, the join request
// names "VXA2".
void TransportLibrary::setJoinGameName(const char* g) {
    Guard l(_lock);
    copyName(_joinGame, g, 7);
}

// Takes the place of the start block's name in slaveInit, which reads it once; a change during a
// session has no effect on that session. masterInit does not look at it.
void TransportLibrary::setOwnName(const char* n) {
    Guard l(_lock);
    copyName(_forcedName, n, 30);
}

// ---- players ----

void TransportLibrary::raise(int event, int parameter, const MpEventRecord* record, const char* text) {
    // Without a callback the event is dropped. record and text point to the caller's locals, so a
    // callback must copy what it wants to keep. It mostly runs with _lock held, and because the
    // lock is recursive it may call back in from the same thread.
    if (_callback) _callback(event, parameter, record, text);
}

MpEventRecord TransportLibrary::recordOf(const PlayerConnection& p) const {
    MpEventRecord r;
    r.address = p.address;
    r.state = p.state;
    copyName(r.name, p.name, 30);
    return r;
}

hs::PlayerEntry TransportLibrary::entryOf(const PlayerConnection& p) const {
    hs::PlayerEntry e;
    e.index = p.index;
    e.address = p.address;
    e.state = p.state;
    copyName(e.name, p.name, 30);
    return e;
}

// Entries are packed while each keeps its player index: with players 0, 1 and 3 present, count is
// 3 and the third entry carries index 3. With no host known, hostIndex is given as 0.
hs::PlayerList TransportLibrary::listOf() const {
    hs::PlayerList list;
    list.hostIndex = _hostIndex < 0 ? 0 : _hostIndex;
    for (int i = 0; i < 16; ++i)
        if (_players[i] && _players[i]->inUse && ((_present >> i) & 1)) list.entries[list.count++] = entryOf(*_players[i]);
    return list;
}

// Sets up the record at index and ties the socket's slot to it; sendOn, onClosingSocket and the
// event methods find the player through that tie. An index outside 0 to 15 gives null, including
// the -1 of firstFreeIndex when the session is full.
PlayerConnection* TransportLibrary::createPlayer(int index, SockHandle s, const char* name) {
    if (index < 0 || index >= 16) return nullptr;
    if (!_players[index]) _players[index] = std::make_unique<PlayerConnection>();
    PlayerConnection& p = *_players[index];
    // Whatever was in the record is lost here, so name must not point into it.
    p = PlayerConnection{};
    p.index = index;
    p.socket = s;
    p.inUse = true;
    // Each record points to the library's one flag instead of holding a copy.
    p.abort = &_abort;
    copyName(p.name, name, 30);
    // Counted only when the bit is new, so setting up an index a second time does not count it
    // twice.
    if (!((_present >> index) & 1)) ++_playerCount;
    _present |= 1u << index;
    if (SocketSlot* slot = _table.findSlot(s)) {
        slot->player = index;
        slot->kind = 1;
        p.address = slot->far;
        // The far port belongs to this one connection; the record is meant to name the machine.
        p.address.port = 0;
    }
    return &p;
}

// Drops the records but closes no sockets. Callers close those first, because onClosingSocket
// needs the record to report who left.
void TransportLibrary::freePlayers() {
    for (auto& p : _players) p.reset();
    _present = _unread = 0;
    _playerCount = _ackCount = 0;
    for (NetAddress& a : _listed) a = NetAddress{};
}

// The lowest free index wins, so the place of a player who left is given out again.
int TransportLibrary::firstFreeIndex() const {
    for (int i = 0; i < 16; ++i)
        if (!_players[i] || !_players[i]->inUse) return i;
    return -1;
}

// True as well when nobody is present. The own player is marked acknowledged when its record is
// made, so what this waits for is the others.
bool TransportLibrary::allAcknowledged() const {
    for (int i = 0; i < 16; ++i)
        if (((_present >> i) & 1) && _players[i] && !_players[i]->acknowledged) return false;
    return true;
}

// A socket that belongs to a player goes through that player's sendFrame, which keeps its output
// in one path with the send ring. Other sockets are written directly, with nowhere to keep a
// remainder: of an 8-byte frame with 5 bytes sent, the result is false, as the stream is now cut
// inside a frame. With stateFrame set, "would block" counts as success and the frame is simply
// skipped.
bool TransportLibrary::sendOn(SockHandle s, const uint8_t* f, int n, bool stateFrame) {
    SocketSlot* slot = _table.findSlot(s);
    if (slot && slot->player >= 0 && _players[slot->player] && _players[slot->player]->socket == s)
        return _players[slot->player]->sendFrame(f, n, _table);
    SocketApi& api = theSocketApi();
    const int sent = api.send(s, f, n, 0);
    if (sent == n) return true;
    return sent < 0 && stateFrame && lastError() == kWouldBlock;
}

// The own player also gives false, since it has no connection. Loops over the indices may
// therefore include it without harm.
bool TransportLibrary::sendToIndex(int index, const uint8_t* f, int n) {
    if (index < 0 || index >= 16 || !_players[index] || !_players[index]->inUse || _players[index]->isSelf) return false;
    return _players[index]->sendFrame(f, n, _table);
}

void TransportLibrary::sendToConnections(const uint8_t* f, int n, int exceptIndex, bool alsoInfo) {
    for (int i = 0; i < 16; ++i)
        if (i != exceptIndex && ((_present >> i) & 1)) sendToIndex(i, f, n);
    // Connections that asked for session information have no player, so the loop above misses
    // them. With alsoInfo they get the frame too, and one that fails is closed later.
    if (!alsoInfo) return;
    for (int i = 0; i < _table.highWater(); ++i) {
        SocketSlot& s = _table.slot(i);
        if (s.inUse && s.kind == 2 && s.player < 0 && !sendOn(s.socket, f, n)) _table.deferClose(s.socket);
    }
}

// Ends the handshake on one connection. Absent players and the own one are skipped, so callers can
// run it over all 16 indices.
void TransportLibrary::switchToData(int index) {
    if (index < 0 || index >= 16 || !_players[index] || _players[index]->isSelf) return;
    PlayerConnection& p = *_players[index];
    p.dataMode = true;
    if (SocketSlot* slot = _table.findSlot(p.socket)) {
        // From now on events reach dataEvent instead of hostEvent or joinEvent. Clearing the
        // deadline keeps runTimeouts from closing a connection that has finished its handshake.
        slot->handler = kDataHandler;
        slot->deadline = 0;
        // frames that came in behind the handshake are waiting already
        _table.selectEvents(p.socket);
    }
}

void TransportLibrary::closeNow(SockHandle s) {
    // In spite of the name the close is only noted. The slot and its player therefore stay valid
    // for the rest of the handler, which often still reads them.
    _table.deferClose(s);
}

// Clears up after a socket that is being closed: the player behind it, the field that held its
// handle, and the notice for onDisconnect. The player is removed only if its record still names
// this very socket, so an outdated slot cannot take away a newer connection's player.
void TransportLibrary::onClosingSocket(SocketSlot& slot) {
    const int index = slot.player;
    if (index >= 0 && index < 16 && _players[index] && _players[index]->socket == slot.socket) {
        // The bits go first, so the callback below already sees masks without the leaving player
        // and the sends to the others pass it by.
        _present &= ~(1u << index);
        _unread &= ~(1u << index);
        PlayerConnection& p = *_players[index];
        if (p.inUse) {
            MpEventRecord r = recordOf(p);
            raise(MPE_PLAYER_INFO, 1, &r);
        }
        // Copied before the record is freed, as the frame for the others is built from it.
        const hs::PlayerEntry gone = entryOf(p);
        if (p.acknowledged && _ackCount > 0) --_ackCount;
        _players[index].reset();
        if (_playerCount > 0) --_playerCount;
        _listed[index] = NetAddress{};
        // Only the host spreads the news; a joiner just updates its own state.
        if (_hosting) {
            uint8_t f[NetFrameHeader::kMaxFrame];
            const int n = hs::playerFrame(f, 33, gone);
            sendToConnections(f, n, index, true);
        }
    }
    if (slot.socket == _discovery) _discovery = -1;
    if (slot.socket == _broadcastListener) _broadcastListener = -1;
    if (slot.socket == _listening) _listening = -1;
    if (slot.socket == _hostSocket) _hostSocket = -1;
    // Raised only while _info still names this socket. stopSessionInfo clears the field first and
    // so closes quietly.
    if (slot.socket == _info) {
        _info = -1;
        MpEventRecord r;
        r.address = slot.far;
        raise(MPE_PLAYER_LIST_DISCONNECT, slot.socket, &r);
    }
    // Queued rather than called, because the table is in the middle of closing. A socket without a
    // player gives -1.
    _notices.push_back(index >= 0 && index < 16 ? index : -1);
}

// Each notice is taken out before its call, so a callback that leads back here does not get it
// twice. Notices added during a call are delivered by the same loop.
void TransportLibrary::flushNotices() {
    while (!_notices.empty()) {
        const int i = _notices.front();
        _notices.erase(_notices.begin());
        if (onDisconnect) onDisconnect(i);
    }
}

// ---- the function table's operations ----

int TransportLibrary::playerList(MpPlayerList& out) {
    Guard g(_lock);
    out = MpPlayerList{};
    if (!_initialised) return 0;
    for (int i = 0; i < 16; ++i)
        if (_players[i] && _players[i]->inUse) {
            copyName(out.names[i], _players[i]->name, 30);
            if (i != _ownIndex && ((_present >> i) & 1)) out.othersMask |= 1u << i;
        }
    out.ownIndex = _ownIndex;
    out.count = _playerCount;
    return 1;
}

void TransportLibrary::masks(uint32_t& present, uint32_t& unread) {
    // Both masks are read under one lock, so they belong to the same moment.
    Guard g(_lock);
    present = _present;
    unread = _unread;
}

// Returns what the connection took, or -1 when there is no such player or the send has cost the
// player its connection.
int TransportLibrary::sendToPlayer(int index, const uint8_t* data, int length) {
    Guard g(_lock);
    if (!_initialised || index < 0 || index >= 16 || !_players[index] || !_players[index]->inUse) return -1;
    PlayerConnection& p = *_players[index];
    const int r = p.sendData(data, length, _table);
    if (r < length) {
        // A short send may have marked the connection for closing. That is carried out now, which
        // can free the player, so p must not be used beyond this point and the index is looked up
        // again.
        _table.runDeferredCloses();
        flushNotices();
        if (!_players[index]) return -1;
    }
    return r;
}

// Returns length whatever the single sends gave; a player lost on the way shows up through
// onDisconnect. The present bit is tested on each turn, since a send can remove players.
int TransportLibrary::sendToAll(const uint8_t* data, int length) {
    Guard g(_lock);
    for (int i = 0; i < 16; ++i)
        if (i != _ownIndex && ((_present >> i) & 1)) sendToPlayer(i, data, length);
    return length;
}

bool TransportLibrary::flushPlayer(int index) {
    Guard g(_lock);
    if (!_initialised || index < 0 || index >= 16 || !_players[index]) return false;
    if (_players[index]->flushData(_table)) return true;
    _table.runDeferredCloses();
    flushNotices();
    return false;
}

void TransportLibrary::flushAllPlayers() {
    Guard g(_lock);
    for (int i = 0; i < 16; ++i)
        if (i != _ownIndex && ((_present >> i) & 1) && _players[i] && !_players[i]->isSelf) _players[i]->flushData(_table);
}

void TransportLibrary::handleTextFrame(const uint8_t* f, int n, int fromIndex) {
    std::string text;
    if (!hs::readText(f, n, text)) return;
    // Type 23 asks for the text to be passed on, and it goes out as type 22, which nobody passes
    // on again; that keeps it from circling. If player 3 sends it to host 0, players 1 and 2 get a
    // 22 and player 3 nothing. Either type is shown here as well.
    if (NetFrameHeader::read(f).type == 23) {
        uint8_t out[NetFrameHeader::kMaxFrame];
        const int m = hs::text(out, 22, text.c_str());
        for (int i = 0; i < 16; ++i)
            if (i != _ownIndex && i != fromIndex && ((_present >> i) & 1)) sendToIndex(i, out, m);
    }
    raise(MPE_TEXT_MESSAGE, 0, nullptr, text.c_str());
}

int TransportLibrary::readData(int index, uint8_t* out, int max, bool whole) {
    Guard g(_lock);
    if (!_initialised || index < 0 || index >= 16) return -1;
    if (!_players[index]) return -1;
    PlayerConnection& p = *_players[index];
    // Of the frames the connection hands to this function, text frames are shown and other types
    // ignored, so chat goes on working during play.
    const int n = p.readData(out, max, whole, [this, index](const uint8_t* f, int len) {
        const int type = NetFrameHeader::read(f).type;
        if (type == 22 || type == 23) handleTextFrame(f, len, index);
    });
    // Looked up again because a text event's callback may have removed the player. The bit stays
    // set while input is held, so the next look at the masks still shows this player.
    if (_players[index] && !_players[index]->holdsInput()) _unread &= ~(1u << index);
    return n;
}

int TransportLibrary::peekByte(int index) {
    Guard g(_lock);
    if (!_initialised || index < 0 || index >= 16 || !_players[index]) return -1;
    return _players[index]->peekByte([this, index](const uint8_t* f, int len) {
        const int type = NetFrameHeader::read(f).type;
        if (type == 22 || type == 23) handleTextFrame(f, len, index);
    });
}

void TransportLibrary::disconnectPlayer(int index) {
    Guard g(_lock);
    if (!_initialised || index < 0 || index >= 16 || !_players[index] || _players[index]->isSelf) return;
    // Closed at once and not deferred: no table walk is running at this point, and the notice can
    // follow directly.
    _table.closeSocket(_players[index]->socket);
    flushNotices();
}

// ---- dispatch ----

int TransportLibrary::pump(int timeoutMs) {
    if (_table.lingeringCount()) _table.closeLingering(plat::time::tickMs());
    const int n = _table.reactor().poll(timeoutMs, [this](SockHandle s, int event, int error) {
        // With a sink set, socket events go there and not to dispatch. The timer below is still
        // handled here.
        if (_reportSink) {
            _reportSink(s, event, error);
            return;
        }
        // The event sits in the low 16 bits and the error above it, the layout of Winsock's
        // asynchronous select messages. Event 1 with error 10061 becomes 0x274D0001.
        dispatch(SocketTable::kMessageSocket, uintptr_t(s), intptr_t(event | (error << 16)));
    });
    bool due;
    {
        Guard g(_lock);
        // Asking and marking as fired happen under one lock, so two threads in pump cannot both
        // take the same tick. The lock is released before dispatch takes it anew.
        due = _table.timerDue(now());
        if (due) _table.timerFired(now());
    }
    if (due) dispatch(SocketTable::kMessageTimer, 1, 0);
    return n;
}

int TransportLibrary::dispatch(int message, uintptr_t wparam, intptr_t lparam) {
    Guard g(_lock);
    if (!_initialised) return 0;
    _table.dispatch(message, wparam, lparam);
    // Notices go out after the table has finished the message, so onDisconnect may close or open
    // sockets without disturbing it.
    flushNotices();
    return 0;
}

// The id was given at registerSocket and changes only in switchToData. One handler serves a
// listening socket and the connections accepted from it. Unknown ids are ignored.
void TransportLibrary::onSocketEvent(int handler, SockHandle s, int event, int error, SocketSlot& slot) {
    switch (handler) {
    case kHostHandler: hostEvent(s, event, error, slot); break;
    case kJoinHandler: joinEvent(s, event, error, slot); break;
    case kInfoHandler: infoEvent(s, event, error, slot); break;
    case kDiscoveryHandler: discoveryEvent(s, event, error); break;
    case kDataHandler: dataEvent(s, event, error, slot); break;
    default: break;
    }
}

void TransportLibrary::onTimerTick() {
    // Comes first and on each tick, so data collected for the players waits no longer than one
    // timer period.
    flushAllPlayers();
    if (_table.taskActive(0) && passed(_nextAnnounce)) {
        announce();
        // Counted from now and not from the old due time, so a late tick is followed by a full
        // pause and not by a burst. Without a driver the pause is 10 seconds.
        _nextAnnounce = now() + uint32_t(_driver ? _driver->discoveryPeriodSeconds() : 10) * 1000u;
    }
    if (_table.taskActive(1) && passed(_nextQuery)) {
        query();
        _nextQuery = now() + uint32_t(_driver ? _driver->discoveryPeriodSeconds() : 10) * 1000u;
    }
    if (_table.taskActive(2)) runTimeouts();
}

// Collects one handshake frame, across several events if need be. Returns 1 with the whole frame
// in out, 2 when more has to arrive, 0 when the connection should be closed.
int TransportLibrary::readFrame(SocketSlot& slot, uint8_t* out) {
    SocketApi& api = theSocketApi();
    PendingFrame& p = slot.pending;
    // Reading is held off while the loop runs. Each way out is a break, never a return, so
    // selectEvents at the end always undoes this.
    _table.holdReads(slot.socket);
    int result = 2;
    if (p.have == 0) p.since = now();
    for (;;) {
        // First the rest of the 4-byte header, then the rest of the frame. For a length of 20 it
        // wants 4, then 16; if 10 of those come, then 6. It never asks for bytes of the next
        // frame, which stay in the socket, where data mode may have to find them.
        int want = p.have < 4 ? 4 - p.have : NetFrameHeader::read(p.bytes).length - p.have;
        if (want == 0) {
            std::memcpy(out, p.bytes, size_t(p.have));
            p.have = 0;
            result = 1;
            break;
        }
        const int got = api.recv(slot.socket, p.bytes + p.have, want, 0);
        // A read of 0 bytes means the other side has closed.
        if (got == 0) {
            result = 0;
            break;
        }
        if (got < 0) {
            // a frame cut by the socket waits for its tail, but not for ever
            result = lastError() == kWouldBlock || lastError() == 0 ? (p.have > 0 && now() - p.since > 1000 ? 0 : 2) : 0;
            if (result == 0 && lastError() != kWouldBlock) formatLastSocketError("pkt_sock_read()", 1, "CommTnet/net_pkt", __LINE__);
            break;
        }
        p.have += got;
        // Checked as soon as the header is complete, so the next pass computes want only from an
        // accepted length.
        if (p.have >= 4 && !NetFrameHeader::lengthValid(NetFrameHeader::read(p.bytes).length)) {
            plat::log::warning("transport: handshake frame length %d refused", NetFrameHeader::read(p.bytes).length);
            result = 0;
            break;
        }
    }
    _table.selectEvents(slot.socket);
    return result;
}

// Takes one waiting connection and registers it with the given handler. If a set-up step fails,
// the handle is closed here, since the table does not hold it.
void TransportLibrary::acceptOn(SockHandle listening, int handler) {
    SocketApi& api = theSocketApi();
    SockAddr peer;
    const SockHandle c = api.accept(listening, &peer);
    if (c < 0) return;
    if (!SocketTable::setNonBlocking(c) || !SocketTable::ensureBuffers(c) || !_table.registerSocket(c, handler, 1)) {
        SocketTable::closeHandle(c, false);
        return;
    }
    const NetAddress far = _driver->addressFromSockaddr(peer);
    SocketSlot* mine = _table.findSlot(c);
    // Set before events are selected: createPlayer takes the player's address from here, and the
    // hello check in joinFrame compares with it.
    mine->far = far;
    for (int i = 0; i < _table.highWater(); ++i) {
        SocketSlot& other = _table.slot(i);
        if (!other.inUse || other.socket == c || !other.far.sameAs(far)) continue;
        // An older connection from the same address without a player gives way to the new one. If
        // it has a player, both connections are told of the duplicate address and both are closed.
        if (other.player < 0) {
            _table.deferClose(other.socket);
        } else {
            uint8_t f[8];
            hs::refusal(f, hs::kDuplicateAddress);
            sendOn(other.socket, f, 8);
            sendOn(c, f, 8);
            _table.deferClose(other.socket);
            _table.deferClose(c);
            return;
        }
    }
    _table.selectEvents(c);
}

// ---- hosting ----

int TransportLibrary::masterInit(const MpStartBlock& block, const char* gameName) {
    Guard g(_lock);
    if (!_initialised || !_driver) return 0;
    // _gameName holds six characters and a zero, so a longer name is turned away rather than cut:
    // a cut one would not match what joiners ask for.
    if (!gameName || std::strlen(gameName) >= 7) return -1;
    copyName(_gameName, gameName, 7);
    _hosting = true;
    _inPlay = false;
    _starting = false;
    // The host takes a place like any player; with no players left over that is index 0.
    _ownIndex = _hostIndex = firstFreeIndex();
    std::string text;
    // Connections still lingering on the port would keep the listener from its address.
    _table.finishLingering();
    const SockHandle l = _driver->listen(text);
    if (l < 0 || !_table.registerSocket(l, kHostHandler, 3)) {
        if (l >= 0) SocketTable::closeHandle(l, false);
        if (!text.empty()) raise(MPE_DRIVER_MESSAGE, 0, nullptr, text.c_str());
        _hosting = false;
        return -1;
    }
    _table.selectEvents(l);
    _listening = l;
    copyName(_ownName, block.name, 30);
    PlayerConnection* self = createPlayer(_ownIndex, -1, _ownName);
    self->isSelf = true;
    // The host has no one to wait for on its own behalf. Left false, this would keep
    // allAcknowledged from ever becoming true.
    self->acknowledged = true;
    self->state = _stateValue;
    ++_ackCount;
    if (_driver->ownCount()) self->address = _driver->own(0);
    // A socket left open by a search is taken over.
    if (_discovery < 0) {
        const SockHandle d = _driver->openDiscovery(block.tcp, text);
        if (d < 0 || !_table.registerSocket(d, kDiscoveryHandler, 1)) {
            if (d >= 0) SocketTable::closeHandle(d, false);
            if (!text.empty()) raise(MPE_DRIVER_MESSAGE, 0, nullptr, text.c_str());
            // Undoes the listener and the host's own player, and drops the notice that closing
            // produced, so a failed start does not reach onDisconnect.
            _table.closeSocket(l);
            freePlayers();
            _hosting = false;
            _ownIndex = _hostIndex = -1;
            _notices.clear();
            return -1;
        }
        _table.selectEvents(d);
        _discovery = d;
        openBroadcastListener();
    }
    // Already due, so the next timer tick makes the session known.
    _nextAnnounce = now();
    _table.activateTask(0);
    _table.activateTask(2);
    MpEventRecord r = recordOf(*self);
    raise(MPE_PLAYER_INFO, 0, &r);
    return l;
}

void TransportLibrary::masterStop() {
    Guard g(_lock);
    // The withdrawal has to go out while the discovery socket is still open; its last argument is
    // true here and false in the other announcements.
    if (_discovery >= 0 && _driver) {
        const std::string name = discoveryName(_gameName, _ownName);
        _driver->sendAnnouncement(_discovery, nullptr, name.c_str(), true);
    }
    // Before freePlayers, so that onClosingSocket can still name each player in its event. The
    // queued notices are dropped further down, as this stop was asked for.
    _table.closeAllSockets();
    _discovery = _broadcastListener = _listening = _info = _hostSocket = -1;
    freePlayers();
    _table.deactivateAllTasks();
    _haveDescription = false;
    _hosting = false;
    // a later session starts with joiners taking the normal path
    _inPlay = false;
    _starting = false;
    _hostIndex = _ownIndex = -1;
    _notices.clear();
}

// Closes the session to newcomers unless keepOpen is set, then starts building the mesh. With
// joiners 1, 2 and 3, the list goes to 1; its frame 12 makes hostFrame send it to 2, and so on,
// until the answer of 3 leads to startPlay. Does nothing without at least one joiner.
void TransportLibrary::startGame() {
    Guard g(_lock);
    if (!_hosting || _playerCount < 2) return;
    if (!_settings.keepOpen) {
        if (_discovery >= 0) _table.closeSocket(_discovery);
        if (_broadcastListener >= 0) _table.closeSocket(_broadcastListener);
        if (_listening >= 0) _table.closeSocket(_listening);
        if (_info >= 0) _table.closeSocket(_info);
        _table.deactivateTask(0);
    }
    // Until startPlay clears it, join requests are refused: a newcomer would be missing from lists
    // already sent.
    _starting = true;
    uint8_t f[NetFrameHeader::kMaxFrame];
    const int n = hs::playerList(f, 35, listOf());
    // the lowest joiner first (index 1 unless it has left)
    for (int i = 0; i < 16; ++i)
        if (i != _ownIndex && ((_present >> i) & 1) && _players[i]) {
            sendToIndex(i, f, n);
            break;
        }
    _table.runDeferredCloses();
    flushNotices();
}

// Runs once all joiners have acknowledged. The connections change to data mode before the frames
// that start play go out.
void TransportLibrary::startPlay() {
    for (int i = 0; i < 16; ++i)
        if (i != _ownIndex && ((_present >> i) & 1)) switchToData(i);
    _inPlay = true;
    _starting = false;
    uint8_t f[16];
    for (int i = 0; i < 16; ++i) {
        if (i == _ownIndex || !((_present >> i) & 1)) continue;
        // The options must precede frame 13. The joiner decides by keepOpen what to close when 13
        // arrives, and from then on it reads this connection as data, where an options frame is no
        // longer acted on.
        sendToIndex(i, f, hs::options(f, 1, _settings.keepOpen ? 1 : 0));
        sendToIndex(i, f, hs::bare(f, 13));
    }
    raise(MPE_PLAY_GAME, 0);
}

void TransportLibrary::masterRejectPlayer(const NetAddress& address, const char*) {
    Guard g(_lock);
    // The host cannot turn itself away; isLocalAddress takes the lock a second time, which the
    // recursive mutex allows.
    if (!_hosting || isLocalAddress(address)) return;
    for (int i = 0; i < 16; ++i) {
        if (!_players[i] || _players[i]->isSelf || !_players[i]->address.sameAs(address)) continue;
        uint8_t f[8];
        // Sent before the close, so the player has a chance to learn the reason.
        sendToIndex(i, f, hs::refusal(f, hs::kRejected));
        _table.closeSocket(_players[i]->socket);  // sends 33 about it on the way
        break;
    }
    flushNotices();
}

// Serves the listening socket, which only accepts, and the joiners' connections during the
// handshake. A write event means there is room again for output that had to wait.
void TransportLibrary::hostEvent(SockHandle s, int event, int error, SocketSlot& slot) {
    if (event == plat::net::kEvAccept) {
        acceptOn(s, kHostHandler);
    } else if (event == plat::net::kEvRead) {
        uint8_t f[NetFrameHeader::kMaxFrame];
        const int r = readFrame(slot, f);
        if (r == 0) closeNow(s);
        else if (r == 1) hostFrame(slot, f, NetFrameHeader::read(f).length);
    } else if (event == plat::net::kEvClose || (event == plat::net::kEvConnect && error)) {
        closeNow(s);
    } else if (event == plat::net::kEvWrite) {
        if (slot.player >= 0 && _players[slot.player]) _players[slot.player]->flushSendRing(_table);
    }
}

void TransportLibrary::hostFrame(SocketSlot& slot, const uint8_t* f, int n) {
    const SockHandle s = slot.socket;
    const int type = NetFrameHeader::read(f).type;
    uint8_t out[NetFrameHeader::kMaxFrame];
    switch (type) {
    case 29: {
        hs::JoinRequest req;
        if (!hs::readJoinRequest(f, n, req)) {
            closeNow(s);
            return;
        }
        // The first reason that fits is the one sent. A connection that already has a player gets
        // no second place.
        uint32_t refuse = 0;
        if (_starting) refuse = hs::kStarting;
        else if (_playerCount >= 16) refuse = hs::kFull;
        else if (std::strcmp(req.game, _gameName) != 0) refuse = hs::kOtherGame;
        // A session its communication object has closed (the +100 of its state value) is told
        // so here: taken in, the joiner would meet every player before the host turned it
        // away, and count itself in a session nobody answers it in.
        else if (_stateValue >= 100 && slot.player < 0) refuse = hs::kRejected;
        else if (slot.player >= 0) return;
        else {
            for (int i = 0; i < 16 && !refuse; ++i)
                if (((_present >> i) & 1) && _players[i] && std::strcmp(_players[i]->name, req.name) == 0) refuse = hs::kNameInUse;
            // The key matters only for joining a game in progress, and only when one is set.
            // Before play starts it is not compared.
            if (!refuse && _inPlay && _settings.joinKey[0] && std::strcmp(_settings.joinKey, req.key) != 0) refuse = hs::kWrongKey;
        }
        if (refuse) {
            sendOn(s, out, hs::refusal(out, refuse));
            closeNow(s);
            return;
        }
        const int index = firstFreeIndex();
        PlayerConnection* p = createPlayer(index, s, req.name);
        if (!p) {
            closeNow(s);
            return;
        }
        p->protocol = req.protocol;
        p->state = req.state;
        p->helloDone = true;
        _listed[index] = p->address;
        hs::JoinAccepted acc;
        acc.inPlay = _inPlay;
        acc.hostIndex = _ownIndex;
        copyName(acc.name, _ownName, 30);
        // The player exists already, so closing after a failed send also takes it out again
        // through onClosingSocket.
        if (!sendToIndex(index, out, hs::joinAccepted(out, acc))) {
            closeNow(s);
            return;
        }
        // Before play the newcomer hears of the joiners already present, and then everybody,
        // itself included, hears of the newcomer. With host 0 and joiner 1, a new player 2 gets a
        // frame about 1, then 1 and 2 both get one about 2. The host is left out, being known from
        // the acceptance.
        if (!_inPlay) {
            for (int i = 0; i < 16; ++i)
                if (i != index && i != _ownIndex && ((_present >> i) & 1) && _players[i])
                    sendToIndex(index, out, hs::playerFrame(out, 32, entryOf(*_players[i])));
            sendToConnections(out, hs::playerFrame(out, 32, entryOf(*p)), -1, true);
            MpEventRecord r = recordOf(*p);
            raise(MPE_PLAYER_CONNECTED, 0, &r);
        } else {
            // A game in progress skips the turns: the newcomer gets the list at once and links up
            // with everyone itself. It is reported as connected when its frame 12 arrives.
            sendToIndex(index, out, hs::playerList(out, 35, listOf()));
        }
        return;
    }
    case 12: {
        const int index = slot.player;
        // A repeated 12 is ignored, so _ackCount rises once per player and a turn is not passed on
        // twice.
        if (index < 0 || !_players[index] || _players[index]->acknowledged) return;
        _players[index]->acknowledged = true;
        ++_ackCount;
        // A late joiner has finished its links while the others are already playing, so this one
        // connection alone goes to data and is told to play.
        if (_inPlay) {
            switchToData(index);
            sendToIndex(index, out, hs::options(out, 1, _settings.keepOpen ? 1 : 0));
            sendToIndex(index, out, hs::bare(out, 13));
            MpEventRecord r = recordOf(*_players[index]);
            raise(MPE_PLAYER_CONNECTED, 0, &r);
        } else if (allAcknowledged()) {
            startPlay();
        } else {
            // the next player in index order builds its part of the mesh
            for (int i = 0; i < 16; ++i)
                if (((_present >> i) & 1) && _players[i] && !_players[i]->acknowledged) {
                    sendToIndex(i, out, hs::playerList(out, 35, listOf()));
                    break;
                }
        }
        return;
    }
    case 11: {
        uint32_t code = 0;
        if (!hs::readRefusal(f, n, code)) return;
        raise(MPE_ERROR, int(code));
        // Of the refusals a host receives, this one ends the connection; the others are just
        // reported. The record is copied before the close is noted.
        if (code == hs::kUnreachable) {
            MpEventRecord r;
            r.address = slot.far;
            if (slot.player >= 0 && _players[slot.player]) r = recordOf(*_players[slot.player]);
            closeNow(s);
            raise(MPE_CONNECT_FAILED, s, &r);
        }
        return;
    }
    case 17:
        // Bit 0 of the word at offset 8 asks for an answer. The length test makes sure bytes 8 to
        // 11 belong to the frame.
        if (n >= 12 && (le::u32(f + 8) & 1)) sendOn(s, out, hs::probe(out, 18, 0));
        return;
    case 22: case 23: handleTextFrame(f, n, slot.player); return;
    case 25: {
        // Marks the connection as one that wants session news, so later player and description
        // frames reach it through sendToConnections.
        slot.kind = 2;
        const int m = hs::description(out, _haveDescription ? _description : nullptr, _inPlay, nullptr);
        if (!sendOn(s, out, m) || !sendOn(s, out, hs::playerList(out, 31, listOf()))) closeNow(s);
        return;
    }
    case 36: {
        hs::PlayerEntry e;
        if (!hs::readPlayerFrame(f, n, e) || slot.player < 0) return;
        // the sender is the connection's player, whatever the frame says
        e.index = slot.player;
        e.address = slot.far;
        if (_players[slot.player]) _players[slot.player]->state = e.state;
        MpEventRecord r;
        r.address = e.address;
        r.state = e.state;
        copyName(r.name, e.name, 30);
        raise(MPE_SESSION_STATE, 0, &r);
        sendToConnections(f, n, slot.player, false);
        return;
    }
    default: return;
    }
}

// ---- joining ----

int TransportLibrary::slaveInit(const MpStartBlock& block, const NetAddress& host, const char* hostText, int seconds) {
    Guard g(_lock);
    if (!_initialised || !_driver) return -1;
    std::string text;
    // Connections still lingering on the port would keep the listener from its address.
    _table.finishLingering();
    const SockHandle l = _driver->listen(text);
    if (l < 0 || !_table.registerSocket(l, kJoinHandler, 3)) {
        if (l >= 0) SocketTable::closeHandle(l, false);
        formatSocketError(0, "Could not create network socket.", 1, "CommTnet/netslave", __LINE__);
        return -1;
    }
    _table.selectEvents(l);
    _listening = l;
    _hosting = false;
    _inPlay = false;
    copyName(_ownName, _forcedName[0] ? _forcedName : block.name, 30);
    // Until this time joinEvent keeps trying a host that does not answer yet, 10 seconds giving
    // 10000 ms from now.
    _joinDeadline = now() + uint32_t(seconds) * 1000u;
    const SockHandle c = _driver->connect(host, text);
    if (c < 0) {
        raise(MPE_CONNECT_FAILED, 65535);
        return -1;
    }
    _hostAddress = host;
    _hostText = hostText ? hostText : "";
    _table.registerSocket(c, kJoinHandler, 2);
    SocketSlot* slot = _table.findSlot(c);
    // Role 1 makes joinEvent send a join request once connected. Role 2, set in buildMesh, marks a
    // link to another joiner, which gets a hello instead.
    slot->role = 1;
    slot->far = host;
    slot->kind = 1;
    _table.selectEvents(c);
    _hostSocket = c;
    _table.activateTask(2);
    return l;
}

void TransportLibrary::slaveStop() {
    Guard g(_lock);
    _table.deactivateTask(2);
    // As in masterStop, the sockets go before the players, and the notices are dropped because the
    // stop was asked for.
    _table.closeAllSockets();
    _discovery = _broadcastListener = _listening = _info = _hostSocket = -1;
    freePlayers();
    _inPlay = false;
    _hostIndex = _ownIndex = -1;
    _notices.clear();
}

// Puts a new connection into the same slot, so player, far address and remaining retries carry
// over. The old handle is closed directly and not through the table, where onClosingSocket would
// remove the player.
bool TransportLibrary::reconnect(SocketSlot& slot) {
    std::string text;
    const SockHandle old = slot.socket;
    // Taken out of the reactor before closing, since the system may hand the same number out
    // again.
    _table.reactor().forget(old);
    SocketTable::closeHandle(old, false);
    plat::time::sleepMs(1);
    const SockHandle c = _driver->connect(slot.far, text);
    if (c < 0) {
        slot.ownClose = true;  // the old handle is gone already
        return false;
    }
    slot.socket = c;
    slot.eventSet = 2;
    // Bytes of a half-read frame belong to the old connection and would spoil the first frame of
    // the new one.
    slot.pending = PendingFrame{};
    slot.deadline = now() + 4000;
    // The player record and _hostSocket must follow the new handle; both are compared with the
    // event's socket elsewhere, and a stale one would cut the connection off from its player.
    if (slot.player >= 0 && _players[slot.player]) _players[slot.player]->socket = c;
    if (old == _hostSocket) _hostSocket = c;
    _table.selectEvents(c);
    return true;
}

void TransportLibrary::runTimeouts() {
    for (int i = 0; i < _table.highWater(); ++i) {
        SocketSlot& slot = _table.slot(i);
        // A deadline of 0 means no limit, which is how a finished handshake step is marked.
        if (!slot.inUse || !slot.deadline || !passed(slot.deadline)) continue;
        const SockHandle s = slot.socket;
        if (slot.retries > 0) {
            --slot.retries;
            // Tells joinEvent not to refill the retries. Four are granted on the first connect,
            // each attempt gets 4 seconds, so a silent peer is given up after about 20 seconds.
            slot.retrying = true;
            if (reconnect(slot)) continue;
        }
        MpEventRecord r;
        r.address = slot.far;
        // Copied now, because closing the socket frees the player.
        if (slot.player >= 0 && _players[slot.player]) r = recordOf(*_players[slot.player]);
        plat::log::info("transport: no answer in time on a connection (player index %d), closed", slot.player);
        slot.deadline = 0;
        _table.closeSocket(s);
        raise(MPE_CONNECT_FAILED, s, &r);
    }
}

void TransportLibrary::joinEvent(SockHandle s, int event, int error, SocketSlot& slot) {
    uint8_t out[NetFrameHeader::kMaxFrame];
    if (event == plat::net::kEvConnect && !error) {
        // The socket was registered to wait for the connect with event set 2; from here it waits
        // for input.
        slot.eventSet = 1;
        slot.deadline = now() + 4000;
        if (!slot.retrying) slot.retries = 4;
        _table.selectEvents(s);
        plat::time::sleepMs(1);
        bool ok;
        if (slot.role == 1) {
            hs::JoinRequest req;
            req.state = _stateValue;
            if (_driver->ownCount()) req.address = _driver->own(0);
            copyName(req.game, _joinGame[0] ? _joinGame : "VXA2", 7);
            copyName(req.key, _settings.joinKey, 30);
            copyName(req.name, _ownName, 30);
            ok = sendOn(s, out, hs::joinRequest(out, req));
            slot.role = 0;
        } else {
            PlayerConnection* self = _ownIndex >= 0 ? _players[_ownIndex].get() : nullptr;
            hs::PlayerEntry e;
            e.index = _ownIndex;
            if (_driver->ownCount()) e.address = _driver->own(0);
            e.state = _stateValue;
            copyName(e.name, self ? self->name : _ownName, 30);
            ok = sendOn(s, out, hs::playerFrame(out, 34, e));
        }
        // Makes the next timeout run deal with the failure, which tries again while retries are
        // left, instead of closing straight away.
        if (!ok) slot.deadline = now();
        return;
    }
    if (event == plat::net::kEvConnect || event == plat::net::kEvClose) {
        // Holds only until the host has accepted, when _hostIndex becomes known. After that a lost
        // host connection takes the general path below.
        if (s == _hostSocket && _hostIndex < 0 && !passed(_joinDeadline)) {
            // the host is not listening yet: try again until the join's time is up
            plat::time::sleepMs(100);
            if (reconnect(slot)) {
                // During these attempts _joinDeadline sets the limit. The role goes back to 1 so
                // the join request is sent again on the new connection.
                slot.deadline = 0;
                slot.role = 1;
                return;
            }
            _table.closeSocket(s);
            raise(MPE_CONNECT_FAILED, s, nullptr);
            return;
        }
        MpEventRecord r;
        r.address = slot.far;
        if (slot.player >= 0 && _players[slot.player]) r = recordOf(*_players[slot.player]);
        // A joiner that cannot reach one of the others cannot be part of the full mesh, so it
        // tells the host which player failed and leaves. The text goes as type 23, so the host
        // spreads it to the rest.
        if (slot.role == 2 && _hostSocket >= 0) {
            char text[128];
            std::snprintf(text, sizeof text, "'%s' could not connect to '%s'.", _ownName, r.name);
            sendOn(_hostSocket, out, hs::text(out, 23, text));
            sendOn(s, out, hs::refusal(out, hs::kUnreachable));
            closeNow(_hostSocket);
        }
        closeNow(s);
        raise(MPE_CONNECT_FAILED, s, &r);
        return;
    }
    if (event == plat::net::kEvAccept) {
        acceptOn(s, kJoinHandler);
        return;
    }
    if (event == plat::net::kEvWrite) {
        if (slot.player >= 0 && _players[slot.player]) _players[slot.player]->flushSendRing(_table);
        return;
    }
    if (event == plat::net::kEvRead) {
        uint8_t f[NetFrameHeader::kMaxFrame];
        const int r = readFrame(slot, f);
        if (r == 0) closeNow(s);
        else if (r == 1) joinFrame(slot, f, NetFrameHeader::read(f).length);
    }
}

// Works out the own place in the host's list and connects to the joiners still missing. When all
// are there already, it reports to the host at once with frame 12.
void TransportLibrary::buildMesh(const hs::PlayerList& list) {
    uint8_t out[NetFrameHeader::kMaxFrame];
    int own = _ownIndex;
    // The entry with one of this machine's addresses is the own one. If none matches, an index
    // known from before is kept; without either there is nothing to build.
    for (int i = 0; i < list.count; ++i)
        if (_driver->isOwn(list.entries[i].address)) {
            own = i;
            break;
        }
    if (own < 0 || own >= 16) return;
    // The host's word on who sits where; a hello from another joiner is checked against it.
    for (int i = 0; i < list.count; ++i) _listed[i] = list.entries[i].address;
    _ownIndex = own;
    // The own record is made once; a second list with the same place leaves it and _ackCount
    // alone.
    if (!_players[own] || !_players[own]->isSelf) {
        PlayerConnection* self = createPlayer(own, -1, list.entries[own < list.count ? own : 0].name);
        self->isSelf = true;
        self->acknowledged = true;
        self->helloDone = true;
        self->state = _stateValue;
        if (_driver->ownCount()) self->address = _driver->own(0);
        ++_ackCount;
    }
    int known = 0;
    for (int i = 0; i < 16; ++i)
        if (((_present >> i) & 1) && _players[i]) ++known;
    if (known >= list.count && allAcknowledged()) {
        // The host connection stays in handshake mode, because the options and frame 13 are still
        // to come on it.
        for (int i = 0; i < 16; ++i)
            if (i != _hostIndex && i != _ownIndex) switchToData(i);
        if (_hostIndex >= 0 && !sendToIndex(_hostIndex, out, hs::bare(out, 12)) && _hostSocket >= 0) closeNow(_hostSocket);
        return;
    }
    for (int i = 0; i < list.count; ++i) {
        // Before play a joiner connects only to higher indices, the lower ones having connected to
        // it in their own turn, so each pair gets one link. With joiners 1, 2 and 3, player 1
        // calls 2 and 3, player 2 calls 3, and 3 calls nobody. A late joiner has no such turns and
        // calls everyone but the host.
        if (i == own || i == _hostIndex || (!_inPlay && i < own)) continue;
        if (((_present >> i) & 1) && _players[i]) continue;
        std::string text;
        const SockHandle c = _driver->connect(list.entries[i].address, text);
        if (c < 0 || !_table.registerSocket(c, kJoinHandler, 2)) {
            if (c >= 0) SocketTable::closeHandle(c, false);
            MpEventRecord r;
            r.address = list.entries[i].address;
            copyName(r.name, list.entries[i].name, 30);
            raise(MPE_CONNECT_FAILED, 65535, &r);
            // One unreachable player is reported and the rest are still tried.
            continue;
        }
        SocketSlot* slot = _table.findSlot(c);
        slot->role = 2;
        slot->kind = 1;
        slot->far = list.entries[i].address;
        // Made before the connect completes, so allAcknowledged stays false until this player has
        // answered the hello with frame 12.
        PlayerConnection* p = createPlayer(i, c, list.entries[i].name);
        p->address = list.entries[i].address;
        p->state = list.entries[i].state;
        _table.selectEvents(c);
    }
}

// The last link of the own part of the mesh is up: the links between joiners go to data mode and
// frame 12 tells the host, which then gives the turn to the next player. Without a host to tell,
// the connection that completed the mesh is closed.
void TransportLibrary::finishMesh(SockHandle lastAck) {
    uint8_t out[8];
    for (int i = 0; i < 16; ++i)
        if (i != _hostIndex && i != _ownIndex) switchToData(i);
    if (_hostIndex < 0 || !sendToIndex(_hostIndex, out, hs::bare(out, 12))) closeNow(lastAck);
}

void TransportLibrary::joinFrame(SocketSlot& slot, const uint8_t* f, int n) {
    const SockHandle s = slot.socket;
    const int type = NetFrameHeader::read(f).type;
    uint8_t out[NetFrameHeader::kMaxFrame];
    switch (type) {
    case 28: {
        hs::JoinAccepted a;
        if (s != _hostSocket || !hs::readJoinAccepted(f, n, a)) {
            closeNow(s);
            return;
        }
        // Accepted. The wait for the host to start may take any time, so no deadline applies to
        // it.
        slot.deadline = 0;
        _hostIndex = a.hostIndex;
        PlayerConnection* h = createPlayer(_hostIndex, s, a.name);
        h->helloDone = true;
        _listed[_hostIndex] = slot.far;
        _inPlay = a.inPlay;
        MpEventRecord r = recordOf(*h);
        raise(MPE_PLAYER_CONNECTED, 0, &r);
        return;
    }
    case 35: {
        hs::PlayerList list;
        if (s != _hostSocket || _hostIndex < 0 || !_players[_hostIndex] || !hs::readPlayerList(f, n, list)) {
            closeNow(s);
            return;
        }
        // The host counts as acknowledged from its list on and not from the acceptance. Hellos
        // from lower players that arrive earlier thus cannot complete the mesh too soon.
        if (!_players[_hostIndex]->acknowledged) {
            _players[_hostIndex]->acknowledged = true;
            ++_ackCount;
        }
        buildMesh(list);
        // Set after buildMesh, which must still see the value from the acceptance to know whether
        // to call all players or just the higher ones.
        _inPlay = true;
        if (onJoined) onJoined(_ownIndex);
        return;
    }
    case 34: {
        hs::PlayerEntry e;
        if (slot.player >= 0) return;
        // A hello names a free index that the host gave to the connection's far address;
        // anything else would let a peer take another player's place.
        if (!hs::readPlayerFrame(f, n, e) || e.index == _ownIndex || e.index == _hostIndex ||
            (((_present >> e.index) & 1) && _players[e.index]) || !e.address.sameAs(slot.far) ||
            (_listed[e.index].kind != 0 && !_listed[e.index].sameAs(slot.far))) {
            plat::log::warning("transport: hello for index %d refused", e.index);
            closeNow(s);
            return;
        }
        PlayerConnection* p = createPlayer(e.index, s, e.name);
        p->state = e.state;
        p->helloDone = true;
        // Frame 12 answers the hello; the caller's side marks this player as acknowledged when it
        // arrives.
        if (!sendOn(s, out, hs::bare(out, 12))) {
            closeNow(s);
            return;
        }
        p->acknowledged = true;
        ++_ackCount;
        slot.deadline = 0;
        MpEventRecord r = recordOf(*p);
        raise(MPE_PLAYER_CONNECTED, 0, &r);
        if (allAcknowledged()) {
            // During play this is a late joiner, and its link alone goes to data. The others are
            // there already.
            if (_inPlay) switchToData(e.index);
            else finishMesh(s);
        }
        return;
    }
    case 12: {
        const int index = slot.player;
        // Frame 12 here answers the hello this side sent. One from an unknown player, or a second
        // one, is ignored.
        if (index < 0 || !_players[index] || _players[index]->acknowledged) return;
        _players[index]->acknowledged = true;
        ++_ackCount;
        slot.deadline = 0;
        MpEventRecord r = recordOf(*_players[index]);
        raise(MPE_PLAYER_CONNECTED, 0, &r);
        if (allAcknowledged()) finishMesh(s);
        return;
    }
    case 13:
        // Only the host may start play.
        if (s != _hostSocket) return;
        raise(MPE_PLAY_GAME, 0);
        switchToData(slot.player);
        // Uses the value that the options frame just before may have changed. The joiner stops
        // listening, as nobody new can join a closed session.
        if (!_settings.keepOpen) {
            if (_discovery >= 0) closeNow(_discovery);
            if (_broadcastListener >= 0) closeNow(_broadcastListener);
            if (_listening >= 0) closeNow(_listening);
            if (_info >= 0) closeNow(_info);
        }
        return;
    case 30: {
        uint32_t mask = 0, values = 0;
        // The mask says which bits of values count: mask 1 with values 0 switches keepOpen off,
        // mask 0 leaves it as it is.
        if (hs::readOptions(f, n, mask, values) && (mask & 1)) _settings.keepOpen = values & 1;
        return;
    }
    case 32: case 33: {
        hs::PlayerEntry e;
        if (s != _hostSocket || !hs::readPlayerFrame(f, n, e)) return;
        // Keeps the list for the hello check current: 32 enters an address, 33 clears the place
        // for whoever comes next.
        if (type == 32) _listed[e.index] = e.address;
        else _listed[e.index] = NetAddress{};
        MpEventRecord r;
        r.address = e.address;
        r.state = e.state;
        copyName(r.name, e.name, 30);
        raise(MPE_PLAYER_NEW, type == 32 ? 0 : 1, &r);
        return;
    }
    case 36: {
        hs::PlayerEntry e;
        if (!hs::readPlayerFrame(f, n, e)) return;
        MpEventRecord r;
        r.address = e.address;
        r.state = e.state;
        copyName(r.name, e.name, 30);
        raise(MPE_SESSION_STATE, 0, &r);
        return;
    }
    case 38: {
        std::string a, b;
        if (hs::readDescription(f, n, a, b)) raise(MPE_SESSION_DESCRIPTION, 0, nullptr, a.c_str());
        return;
    }
    // For a joiner any refusal ends the connection it came on, unlike in hostFrame.
    case 11: {
        uint32_t code = 0;
        hs::readRefusal(f, n, code);
        raise(MPE_ERROR, int(code));
        closeNow(s);
        return;
    }
    // A joiner listens for its fellow players, not as a host, so a join request sent here is
    // refused.
    case 29:
        sendOn(s, out, hs::refusal(out, hs::kRejected));
        closeNow(s);
        return;
    case 22: case 23: handleTextFrame(f, n, slot.player); return;
    case 17:
        if (n >= 12 && (le::u32(f + 8) & 1)) sendOn(s, out, hs::probe(out, 18, 0));
        return;
    default: return;
    }
}

// ---- session information ----

void TransportLibrary::requestSessionInfo(const NetAddress& address) {
    Guard g(_lock);
    if (!_initialised || !_driver) return;
    if (_info >= 0) _table.closeSocket(_info);
    std::string text;
    const SockHandle c = _driver->connect(address, text);
    if (c < 0) return;
    if (!_table.registerSocket(c, kInfoHandler, 2)) {
        SocketTable::closeHandle(c, false);
        return;
    }
    SocketSlot* slot = _table.findSlot(c);
    slot->far = address;
    slot->kind = 2;
    _table.selectEvents(c);
    _info = c;
    flushNotices();
}

void TransportLibrary::stopSessionInfo() {
    Guard g(_lock);
    if (_info >= 0) {
        const SockHandle s = _info;
        _info = -1;  // a stop asked for raises nothing
        _table.closeSocket(s);
    }
    flushNotices();
}

void TransportLibrary::infoEvent(SockHandle s, int event, int error, SocketSlot& slot) {
    uint8_t out[NetFrameHeader::kMaxFrame];
    if (event == plat::net::kEvConnect && !error) {
        slot.eventSet = 1;
        _table.selectEvents(s);
        // Frame 25 asks for the session's data. The host answers with the description and the
        // player list, keeps the connection and sends later changes over it.
        if (!sendOn(s, out, hs::bare(out, 25))) closeNow(s);
        return;
    }
    if (event == plat::net::kEvConnect || event == plat::net::kEvClose) {
        closeNow(s);
        return;
    }
    if (event != plat::net::kEvRead) return;
    uint8_t f[NetFrameHeader::kMaxFrame];
    const int r = readFrame(slot, f);
    if (r == 0) {
        closeNow(s);
        return;
    }
    if (r != 1) return;
    const int n = NetFrameHeader::read(f).length;
    const int type = NetFrameHeader::read(f).type;
    if (type == 31) {
        hs::PlayerList list;
        if (!hs::readPlayerList(f, n, list)) {
            closeNow(s);
            return;
        }
        for (int i = 0; i < list.count; ++i) {
            MpEventRecord rec;
            rec.address = list.entries[i].address;
            rec.state = list.entries[i].state;
            copyName(rec.name, list.entries[i].name, 30);
            raise(MPE_PLAYER_INFO, 0, &rec);
        }
    } else if (type == 32 || type == 33 || type == 36) {
        hs::PlayerEntry e;
        if (!hs::readPlayerFrame(f, n, e)) return;
        MpEventRecord rec;
        rec.address = e.address;
        rec.state = e.state;
        copyName(rec.name, e.name, 30);
        // Parameter 1 says the player has left, which is frame 33; 32 and 36 give 0.
        raise(type == 36 ? MPE_SESSION_STATE : MPE_PLAYER_INFO, type == 33 ? 1 : 0, &rec);
    } else if (type == 38) {
        std::string a, b;
        if (hs::readDescription(f, n, a, b)) raise(MPE_SESSION_DESCRIPTION, 0, nullptr, a.c_str());
    }
}

// ---- discovery ----

void TransportLibrary::discoveryEvent(SockHandle s, int event, int error) {
    if (event != plat::net::kEvRead || error) return;
    SocketApi& api = theSocketApi();
    uint8_t d[NetFrameHeader::kMaxFrame];
    SockAddr from;
    const int n = api.recvFrom(s, d, int(sizeof d), 0, &from);
    if (n < 0) {
        if (lastError() != kWouldBlock) {
            formatLastSocketError("pkt_sock_read()", 1, "CommTnet/net", __LINE__);
            _table.deferClose(s);
        }
        return;
    }
    if (n == 0 || !_driver) return;
    NetAddress sender = _driver->addressFromSockaddr(from);
    // A broadcast also comes back to its sender, and a machine must not find its own session.
    if (_driver->isOwn(sender)) return;
    DiscoveryFrame frame;
    int cursor = -1;
    // One datagram can hold several frames; the cursor starts at -1 and parseDiscovery moves it on
    // until nothing is left.
    while (_driver->parseDiscovery(d, n, frame, sender, cursor)) {
        frame.name[48] = 0;
        if (frame.type == 2) {
            if (_hosting && _discovery >= 0) {
                char name[128];
                discoveryName(name, sizeof name, _gameName, _ownName);
                // The answer goes to the one who asked, so a new searcher need not wait for the
                // next periodic announcement.
                _driver->sendAnnouncement(_discovery, &sender, name, false);
            }
        } else if (frame.type == 20 || frame.type == 24) {
            std::string game, session;
            if (!parseDiscoveryName(frame.name, game, session)) continue;
            if (game != "VXA2") {
                // The hint about another game is shown once in this object's life, however many
                // such announcements arrive.
                if (frame.type == 20 && !_otherGameShown) {
                    _otherGameShown = true;
                    if (onMessageBox) onMessageBox(61);
                }
                continue;
            }
            MpEventRecord r;
            r.address = sender;
            r.address.port = 0;
            copyName(r.name, session.c_str(), 30);
            // A quarter longer than the announcement period, so a slightly late one does not drop
            // the session: a period of 10 seconds gives 12, the half cut off. A withdrawal, type
            // 24, has no lifetime and is raised with parameter 1.
            r.lifetimeSeconds = frame.type == 20 ? uint32_t(_driver->discoveryPeriodSeconds() * 5 / 4) : 0;
            raise(MPE_SESSION_FOUND, frame.type == 24 ? 1 : 0, &r);
        }
    }
}

// ---- data mode ----

void TransportLibrary::dataEvent(SockHandle s, int event, int, SocketSlot& slot) {
    const int index = slot.player;
    PlayerConnection* p = index >= 0 && index < 16 ? _players[index].get() : nullptr;
    // The record must name this very socket; an event left over from a replaced connection must
    // not touch the player now at that index.
    if (!p || p->socket != s) {
        plat::log::warning("transport: data from a socket of no player (index %d), closed", index);
        closeNow(s);
        return;
    }
    if (event == plat::net::kEvWrite) {
        p->flushSendRing(_table);
    } else if (event == plat::net::kEvRead) {
        const int r = p->receiveInto(_table);
        if (r < 0) {
            plat::log::info("transport: the connection of player %d ended (read)", index);
            closeNow(s);
            return;
        }
        // Only complete frames count. A read that brings part of one leaves the mask alone and
        // raises nothing. The bit is set before onData, so the callback already sees it.
        if (p->queuedFrames() > 0) {
            _unread |= 1u << index;
            if (onData) onData(index);
        }
    } else if (event == plat::net::kEvClose) {
        plat::log::info("transport: the connection of player %d ended (closed)", index);
        closeNow(s);
    }
}

// ---- shut-down ----

void TransportLibrary::shutdown(MpFunctions* functions) {
    Guard g(_lock);
    // Closing sockets raises events, and a callback may call shutdown again. The recursive lock
    // would let it in, so this flag stops it.
    if (_shuttingDown) return;
    _shuttingDown = true;
    _table.stopTimer();
    if (theSocketApi().started) {
        if (_hosting) masterStop();
        else _table.closeAllSockets();
    }
    // Dropped only after the sockets are closed, so the callback still hears of the players
    // leaving.
    _callback = nullptr;
    freePlayers();
    _discovery = _broadcastListener = _listening = _info = _hostSocket = -1;
    _initialised = false;
    _notices.clear();
    if (functions) functions->clear();
    else if (_functions) _functions->clear();
    _shuttingDown = false;
}
