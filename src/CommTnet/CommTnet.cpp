/*
 * Runs one multiplayer session over the transport library: it finds sessions, hosts or joins one,
 * keeps track of its players and carries length-prefixed units between them and their channels.
 * Library events fill the session table and the player marks, while update, to be called
 * regularly, ages the table, moves a join by address forward and publishes the host's state. Mode
 * 0 is no session, 1 host and 2 joiner. init must succeed before hosting or joining, and both of
 * these first run connectionShutdown to start afresh. With a poster set, sends, receives and
 * update's state values go as thread messages to handleThreadMessage; otherwise they run in place.
 */
#include "CommTnet/CommTnet.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

#include "CommTnet/PlayerChannelSet.h"
#include "CommTnet/SessionHandshake.h"
#include "kernel/SimSettings.h"
#include "platform/log.h"
#include "platform/net.h"
#include "platform/time.h"

CommTnet* theCommTnet = nullptr;

namespace {
uint32_t now() { return plat::time::tickMs(); }
// The unsigned difference survives the wrap of the 32-bit tick count. Read as signed, a start
// slightly ahead of now counts as not elapsed: start 1000 and now 990 give -10. This holds for
// spans below about 24 days.
bool since(uint32_t start, int ms) { return int64_t(int32_t(now() - start)) > ms; }
// The cut is the point (the field's last byte is set after it), which g++ -O2 warns of.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-truncation"
#endif
// field is the whole size with the terminator, so 30 keeps 29 characters. A null source gives an
// empty name, and strncpy fills the rest with zeros so that no old bytes stay behind.
void copyName(char* out, const char* in, int field) {
    std::strncpy(out, in ? in : "", size_t(field - 1));
    out[field - 1] = 0;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}  // namespace

// The last argument of each call is the default. Times are in milliseconds, as since and sleepMs
// take them.
CommSettings CommSettings::read() {
    CommSettings s;
    const char* c = "Communication";
    s.playerListSwitchTimeMsec = readSimSettingInt(c, "PlayerListSwitchTimeMsec", 1000);
    s.timeToDelSessionMsec = readSimSettingInt(c, "TimeToDelSessionMsec", 10000);
    s.defaultSessionJoinState = readSimSettingInt(c, "DefaultSessionJoinState", 1);
    s.joinRemoteIpTimeout = readSimSettingInt(c, "JoinRemoteIpTimeout", 2500);
    s.joinFailedTimeout = readSimSettingInt(c, "JoinFailedTimeout", 2500);
    s.joinDirectAutoJoinDelayMsec = readSimSettingInt(c, "JoinDirectAutoJoinDelayMsec", 400);
    s.commThreadPriorityIsHigh = readSimSettingInt(c, "CommThreadPriorityIsHigh", 1);
    s.commEventsByThread = readSimSettingInt(c, "CommEventsByThread", 0);
    s.joinDirectWait = readSimSettingInt(c, "JoinDirectWait", 400);
    s.localIpAddress = readSimSettingString(c, "LocalIpAddress", "");
    return s;
}

// Without a library passed in it makes its own. The callbacks hold a bare pointer to this object,
// so the destructor has to take them away again.
CommTnet::CommTnet(const CommSettings& settings, std::unique_ptr<TransportLibrary> library)
    : _settings(settings), _library(library ? std::move(library) : std::make_unique<TransportLibrary>()) {
    _library->onJoined = [this](int i) { onJoined(i); };
    _library->onDisconnect = [this](int i) { notifyDisconnect(i); };
    _library->onData = [this](int i) { postReceive(i); };
    std::memset(_carry, 0, sizeof _carry);
    applyLocalAddress(settings.localIpAddress);
}

// Several copies of the program on one machine each take their own 127.0.0.x, named or (with
// "loopback") the first free one; a text that is no dotted address leaves the sockets on any
// address, with a line saying so.
void CommTnet::applyLocalAddress(const std::string& text) {
    if (text.empty()) return;
    if (text == "loopback") {
        _library->tcp().setPickLoopback(true);
        log("CommTnet: the first free loopback address is taken when the game's port opens");
        return;
    }
    const uint32_t a = plat::net::parseDotted(text.c_str());
    if (a == plat::net::kNoAddress || a == 0 || text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') != 3) {
        log("CommTnet: [Communication] LocalIpAddress \"%s\" is no IPv4 address; any address is used", text.c_str());
        return;
    }
    plat::net::setLocalAddress(a);
    log("CommTnet: local address %s", text.c_str());
}

// The callbacks go first, so that the shutdown cannot call into an object that is being destroyed.
CommTnet::~CommTnet() {
    _library->onJoined = nullptr;
    _library->onDisconnect = nullptr;
    _library->onData = nullptr;
    callShutdown();
    if (theCommTnet == this) theCommTnet = nullptr;
}

// A line is cut to 255 characters. The finished text is passed on through "%s", because a percent
// sign in a player's or session's name would otherwise be read as a format.
void CommTnet::log(const char* format, ...) {
    char t[256];
    va_list a;
    va_start(a, format);
    std::vsnprintf(t, sizeof t, format, a);
    va_end(a);
    plat::log::info("%s", t);
    if (onLog) onLog(t);
}

// Refuses a second run until connectionShutdown or callShutdown has cleared _initialised. Code 2
// picks SPX and any other code TCP. The session table is emptied, so sessions have to be found
// again afterwards.
bool CommTnet::init(int protocolCode) {
    if (_initialised) return false;
    _mode = 0;
    _inSession = _closed = _joinFailureReported = _searching = _infoRunning = false;
    _directPending = _joiningByAddress = _retried = _joinFailed = false;
    _directStart = _slaveStart = 0;
    _foundRow = -1;
    _localCount = 0;
    for (bool& a : _added) a = false;
    for (int i = 0; i < kRows; ++i) {
        _rows[i] = SessionRow{};
        _rows[i].open = _settings.defaultSessionJoinState;
        _rowAddress[i] = NetAddress{};
        _copy[i] = SessionRow{};
    }
    // The host refuses a joiner whose name another player has. Clocks and addresses are alike for
    // programs started together on one machine (and an instrumented build places objects at the
    // same address in each), so the system's random source picks the digits.
    std::random_device entropy;
    const uint64_t mix = (uint64_t(entropy()) << 32) ^ entropy() ^ uint64_t(plat::time::highResNs());
    // The remainder runs from 0 to 999998 and is padded to six digits: 42 gives _gH0pP000042.
    // MPE_SESSION_STATE tests for the same prefix, so the two must change together.
    std::snprintf(_ownName, sizeof _ownName, "%s%06u", "_gH0pP", unsigned((now() ^ mix) % 999999u));
    _autoJoinDelay = _settings.joinDirectAutoJoinDelayMsec;
    if (_notices.setInSession) _notices.setInSession(false);
    if (_notices.setHost) _notices.setHost(false);
    _protocol = protocolCode == 2 ? MP_NET_SPX_PLAY : MP_NET_TCP_PLAY;
    log(protocolCode == 2 ? "CommTnet::init(MP_NET_SPX_PLAY)" : "CommTnet::init(MP_NET_TCP_PLAY)");
    std::string text;
    // The driver must be selected before its default settings are read below.
    if (!_library->isProtocolUsable(_protocol) || !_library->selectDriver(_protocol, text)) return false;
    _block = MpStartBlock{};
    copyName(_block.name, _ownName, 31);
    _block.protocol = uint32_t(_protocol);
    if (_protocol == MP_NET_TCP_PLAY) _block.tcp = _library->driver()->defaultSettings();
    // This also fills _mp, whose shutdown entry callShutdown looks for.
    _initialised = _library->init(_block, _mp, [this](int e, int p, const MpEventRecord* r, const char* t) { onEvent(e, p, r, t); });
    return _initialised;
}

// Keeps 29 characters. It must be called before hostSession, which refuses an empty name.
void CommTnet::setSessionName(const char* name) { copyName(_sessionName, name, 30); }

// Ends the current session, then sets up the library and starts as host. If masterInit fails the
// mode goes back to 0 with _initialised still true, so update can search and another try is
// possible without init.
bool CommTnet::hostSession() {
    if (!_initialised || !_sessionName[0]) return false;
    _driverMessage.clear();
    connectionShutdown();
    // connectionShutdown leaves the library running, only this object forgets it is started
    _initialised = true;
    MpSettings s = _library->getSettings();
    copyName(s.gameName, kGameName, 30);
    s.keepOpen = 1;
    s.joinKey[0] = 0;
    _library->setSettings(s);
    // Set before masterInit, so that an event raised during that call is already handled as the
    // host's.
    _mode = 1;
    uint8_t description[492] = {};
    description[0] = 1;
    // At most 79 characters go in at offset 82; the zeroed buffer supplies the terminator.
    std::strncpy(reinterpret_cast<char*>(description + 82), _sessionName, 79);
    _block = MpStartBlock{};
    // The host's own player name is the session name. onJoined relies on this when a joiner checks
    // that it has reached the right host.
    copyName(_block.name, _sessionName, 31);
    _block.protocol = uint32_t(_protocol);
    if (_protocol == MP_NET_TCP_PLAY) _block.tcp = _library->driver()->defaultSettings();
    _library->setSessionDescription(description);
    if (_library->masterInit(_block, kGameName) <= 0) {
        _mode = 0;
        return false;
    }
    if (_notices.setInSession) _notices.setInSession(true);
    if (_notices.setHost) _notices.setHost(true);
    int row = 0;
    while (row < kRows && _rows[row].inUse()) ++row;
    // In a full table the last row gives way, so the hosted session still has a place.
    if (row == kRows) row = kRows - 1;
    _ownRow = row;
    SessionRow r;
    copyName(r.name, _sessionName, 80);
    r.row = row;
    r.count = 1;
    r.open = 1;
    r.lastSeen = now();
    storeRow(row, r);
    // The host counts as a player from the start. Marking its own index keeps the count and the
    // marks in step.
    _localCount = 1;
    _added[_library->ownIndex()] = true;
    _inSession = true;
    _transportGameStarted = false;
    _library->setStateValue(1);
    if (_channels) _channels->setLocalPlayer(1);
    log("CommTnet::hostSession()");
    return true;
}

// True means only that the join has begun; onJoined or one of the failure reports brings the
// outcome. A row out of range is refused.
bool CommTnet::joinSession(int row) {
    if (!_initialised || row < 0 || row >= kRows) return false;
    char name[30];
    // Copied before connectionShutdown, which empties the own row of a running session, and that
    // may be this very row.
    copyName(name, _rows[row].name, 30);
    const NetAddress host = _rowAddress[row];
    const bool byAddress = _joiningByAddress;
    connectionShutdown();
    _initialised = true;
    _joiningByAddress = byAddress;
    _refusal = 0;
    log("CommTnet::joinSession %s", name);
    _block = MpStartBlock{};
    copyName(_block.name, _ownName, 31);
    _block.protocol = uint32_t(_protocol);
    if (_protocol == MP_NET_TCP_PLAY) _block.tcp = _library->driver()->defaultSettings();
    if (_library->slaveInit(_block, host, name, 20) < 0) {
        log("NET_SlaveInit returned FALSE");
        return false;
    }
    copyName(_sessionName, name, 30);
    _ownRow = row;
    _mode = 2;
    update();
    _slaveStart = now();
    // 0 stands for a timer that is not running, so a tick count of exactly 0 is stored as 1.
    if (!_slaveStart) _slaveStart = 1;
    log("Join return TRUE");
    return true;
}

// Only starts the search for one address. A found session with that address sets _foundRow, and
// update joins it once the delay is over, or raises the failed flag when none turns up in time. An
// address that cannot be parsed gives false and starts nothing.
bool CommTnet::joinSessionDirect(const char* addressText) {
    if (!_initialised) return false;
    _foundRow = -1;
    NetAddress a;
    if (!_library->parseAddressText(addressText, a)) return false;
    _directTarget = a;
    _library->setQueryTarget(true, a);
    _directPending = _joiningByAddress = true;
    _joinFailed = false;
    _refusal = 0;
    _directStart = now();
    if (!_directStart) _directStart = 1;
    _autoJoinDelay = _settings.joinDirectAutoJoinDelayMsec;
    return true;
}

// Each part is stopped only if its flag says it runs, so this may be called at any time and more
// than once.
void CommTnet::stopSearchAndRequests() {
    if (_directPending) {
        _directPending = false;
        _library->setQueryTarget(false, NetAddress{});
    }
    if (_infoRunning) {
        _library->stopSessionInfo();
        _infoRunning = false;
    }
    if (_searching) {
        _library->stopSearch();
        _searching = false;
    }
}

// Stops the host or joiner side and resets the session's state. Of the session table only the own
// row is emptied, so other sessions stay listed. _initialised becomes false, and a caller that
// carries on must set it again or run init.
void CommTnet::connectionShutdown() {
    stopSearchAndRequests();
    _directStart = 0;
    if (_mode == 1) _library->masterStop();
    else if (_mode == 2) _library->slaveStop();
    if (_mode != 0 && _ownRow >= 0 && _ownRow < kRows) {
        _rows[_ownRow] = SessionRow{};
        _rows[_ownRow].open = 1;
    }
    _mode = 0;
    _ownRow = 0;
    _initialised = false;
    _closed = false;
    _inSession = false;
    _autoJoin = false;
    _localCount = 0;
    for (bool& a : _added) a = false;
    // Half a unit left from this session must not be joined to the first bytes of the next one.
    for (int& c : _carryLength) c = 0;
    if (_notices.setInSession) _notices.setInSession(false);
    if (_notices.setHost) _notices.setHost(false);
}

// A row past the end is written to the last one and a negative row is ignored. The row number is
// set again so that the entry agrees with its place.
void CommTnet::storeRow(int row, const SessionRow& r) {
    if (row > kRows - 1) row = kRows - 1;
    if (row < 0) return;
    _rows[row] = r;
    _rows[row].row = row;
}

// The whole table is searched for the name before a free row is taken, since a free row may lie
// ahead of the match and the session would then be listed twice. When the table is full the last
// row is handed out, and its session is overwritten.
int CommTnet::findOrTakeRow(const char* name) {
    for (int i = 0; i < kRows; ++i)
        if (_rows[i].inUse() && std::strcmp(_rows[i].name, name) == 0) return i;
    for (int i = 0; i < kRows; ++i)
        if (!_rows[i].inUse()) return i;
    return kRows - 1;
}

// One request runs at a time. A running one is replaced only after the switch time, 1000 ms by
// default, so that several sessions found close together do not keep cutting each other off. With
// a switch time of 0 the row already being asked is left alone.
void CommTnet::requestInfo(int row) {
    if (_infoRunning) {
        if (_settings.playerListSwitchTimeMsec == 0 && row == _infoRow) return;
        if (!since(_infoTime, _settings.playerListSwitchTimeMsec)) return;
        _library->stopSessionInfo();
    }
    _infoTime = now();
    _library->requestSessionInfo(_rowAddress[row]);
    _infoRunning = true;
    _infoRow = row;
}

// Only sessions still in the table count, and update empties the rows of those that have gone
// silent. A null name is compared as an empty one.
bool CommTnet::isSessionNameUnique(const char* name) const {
    for (int i = 0; i < kRows; ++i)
        if (_rows[i].inUse() && std::strcmp(_rows[i].name, name ? name : "") == 0) return false;
    return true;
}

// Packs the rows in use into _copy without gaps and returns their number. Each copy keeps its
// table row, which is what joinSession takes: the second entry may well have row 5.
int CommTnet::listSessions() {
    int n = 0;
    for (int i = 0; i < kRows; ++i) {
        if (!_rows[i].inUse()) continue;
        SessionRow r = _rows[i];
        if (_inSession && i == _ownRow) {
            r.count = _localCount;
            r.open = 1;
        }
        if (_directPending) r.open = 1;
        // A session not yet heard from in detail has count 0; it is shown with one player, its
        // host.
        if (r.count == 0) r.count = 1;
        _copy[n++] = r;
    }
    return n;
}

// With clear set, a caller that polls sees each failure once.
bool CommTnet::joinFailedFlag(bool clear) {
    const bool f = _joinFailed;
    if (clear) _joinFailed = false;
    return f;
}

const char* CommTnet::refusalText(int code) {
    switch (code) {
    case SessionHandshake::kRejected: return "the session is closed to new players";
    case SessionHandshake::kFull: return "the session is full";
    case SessionHandshake::kDuplicateAddress: return "a player of the session has this machine's address";
    case SessionHandshake::kUnreachable: return "a player of the session could not be reached";
    case SessionHandshake::kStarting: return "the host is taking in another player; try again";
    case SessionHandshake::kOtherGame: return "the session is of another game";
    case SessionHandshake::kWrongKey: return "the session's key does not match";
    case SessionHandshake::kNameInUse: return "a player of the session has this machine's name";
    default: return "refused";
    }
}

// Called from the timeout, from a failed connection and from a wrong host name, which can all come
// from one join; the mark keeps the notice to one until init clears it.
void CommTnet::reportJoinFailed() {
    if (_joinFailureReported) return;
    _joinFailureReported = true;
    if (_notices.joinFailed) _notices.joinFailed();
}

// One pass of the session's clockwork: start the search, age the table, then one branch for the
// host, for a join by address or for a joiner still waiting. The early returns keep these branches
// apart.
void CommTnet::update() {
    if (!_initialised) return;
    ++_updates;
    // Searching is only for a machine without a session. A start that fails is tried again on the
    // next pass.
    if (!_searching && _mode == 0 && _library->startSearch(_block)) _searching = true;
    // SPX sessions may stay silent 1.6 times as long: 10000 ms becomes 16000. Multiplying before
    // dividing keeps the fraction.
    const int limit = _protocol == MP_NET_SPX_PLAY ? _settings.timeToDelSessionMsec * 16 / 10 : _settings.timeToDelSessionMsec;
    for (int i = 0; i < kRows; ++i) {
        // The own session sends itself no sign of life, so its row must not age; a row with
        // lastSeen 0 does not age either.
        if (!_rows[i].inUse() || !_rows[i].lastSeen || (_inSession && i == _ownRow)) continue;
        if (since(_rows[i].lastSeen, limit)) {
            _rows[i] = SessionRow{};
            _rows[i].open = _settings.defaultSessionJoinState;
            _rowAddress[i] = NetAddress{};
        }
    }
    if (_mode == 1) {
        // Player count and open state share one number: 5 players are 5 while open and 105 when
        // closed, and 16 players give 116. MPE_SESSION_STATE takes it apart again.
        uint32_t value = uint32_t(_localCount);
        if (_localCount >= 16 || _closed) value += 100;
        ThreadMessage m;
        m.message = kMsgStateValue;
        m.wparam = value;
        if (!_poster || !_poster(m)) _library->setStateValue(value);
        return;
    }
    if (_directStart) {
        // The delay counts from the request, not from the find: with 400 ms, a session found after
        // 50 ms is still joined only after 400.
        if (_foundRow >= 0 && since(_directStart, _autoJoinDelay) && _mode == 0) {
            log("Try to automatic join index= %d", _foundRow);
            const int row = _foundRow;
            // Rows are kept by session name: another session of the same name elsewhere may
            // have taken the row's address since; the join goes where the player asked.
            _rowAddress[row] = _foundAddress;
            // joinSession calls update itself. With this timer at 0 the inner pass does not come
            // into this branch again.
            _directStart = 0;
            _joinFailed = false;
            _foundRow = -1;
            joinSession(row);
            plat::time::sleepMs(uint32_t(_settings.joinDirectWait));
        } else if (since(_directStart, _settings.joinRemoteIpTimeout)) {
            if (!_retried) {
                log("RETRY to automatic join index= %d", _foundRow);
                _retried = true;
                _autoJoinDelay = 2 * _settings.joinDirectAutoJoinDelayMsec;
                _library->setQueryTarget(false, NetAddress{});
                _foundRow = -1;
            } else {
                log("Timeout expired");
                _directStart = 0;
                _directPending = _retried = false;
                _joinFailed = true;
                _mode = 0;
                _library->setQueryTarget(false, NetAddress{});
            }
        }
        return;
    }
    // The timer runs from joinSession until onJoined or this limit, 2500 ms by default. The
    // transport is not stopped here, so an onJoined that comes later still takes the player in.
    if (_mode == 2 && _slaveStart) {
        if (!_joinFailureReported && since(_slaveStart, _settings.joinFailedTimeout)) {
            // A join by address is said by whoever waits for it, through the failed flag.
            if (!_joiningByAddress) reportJoinFailed();
            else _joinFailed = true;
            _joinFailureReported = true;
        }
        if (_joinFailureReported) _slaveStart = 0;
    }
}

// The transport counts players from 0 and the channels from 1, so index 0 is player 1. The caller
// must have checked the mark, or the player would be counted twice.
void CommTnet::addPlayer(int index) {
    _added[index] = true;
    ++_localCount;
    if (_channels) _channels->addPlayer(index + 1);
    log("AddPlayer(%d)", index);
}

void CommTnet::onEvent(int event, int parameter, const MpEventRecord* record, const char* text) {
    switch (event) {
    case MPE_PLAYER_CONNECTED: {
        // A joiner takes in the players already present in onJoined; until then these events are
        // passed over.
        if (_mode == 2 && !_inSession) return;
        const int own = _library->ownIndex();
        // The event's parameter is not used. Scanning all connections takes in each unmarked
        // player at once, and a repeated event adds nobody twice.
        for (int i = 0; i < 16; ++i) {
            const PlayerConnection* p = _library->player(i);
            if (!p || !p->inUse || _added[i] || i == own) continue;
            if (_mode == 1 && _closed) {
                _library->masterRejectPlayer(p->address, p->name);
                log("NET_MasterRejectPlayer %d", i);
                return;
            }
            if (_closed) return;
            addPlayer(i);
        }
        SessionRow& r = _rows[_ownRow];
        r.count = _localCount;
        if (_localCount >= 16) r.open = 0;
        if (_mode == 1) {
            _library->setStateValue(uint32_t(_localCount));
            SessionRow s = r;
            copyName(s.name, _sessionName, 80);
            s.lastSeen = now();
            storeRow(_ownRow, s);
            // The transport's game is started by the first such event of a hosted session and not
            // again; hostSession resets the mark.
            if (!_transportGameStarted) {
                _library->startGame();
                _transportGameStarted = true;
            }
        }
        return;
    }
    case MPE_CONNECT_FAILED:
        if (_mode == 2 && _joiningByAddress) _joinFailed = true;
        if (_mode == 2) reportJoinFailed();
        return;
    case MPE_PLAY_GAME: _transportGameStarted = true; return;
    case MPE_SESSION_FOUND: {
        if (!record) return;
        const int row = findOrTakeRow(record->name);
        SessionRow r;
        copyName(r.name, record->name, 80);
        r.row = row;
        // This event carries no player count or open state, so what an earlier state answer
        // brought is kept.
        r.count = _rows[row].inUse() ? _rows[row].count : 0;
        r.open = _rows[row].inUse() ? _rows[row].open : _settings.defaultSessionJoinState;
        r.lastSeen = now();
        // With a parameter of 1 the session is taken out of the table instead of being entered.
        if (parameter == 1) {
            _rows[row] = SessionRow{};
            _rows[row].open = _settings.defaultSessionJoinState;
            return;
        }
        storeRow(row, r);
        _rowAddress[row] = record->address;
        if (!_closed && _mode == 0) requestInfo(row);
        // A join by address recognises its session here by address, not by name. The address is
        // kept beside the row because the row's own may change before update joins.
        if ((_directPending || _autoJoin) && record->address.sameAs(_directTarget)) {
            _foundRow = row;
            _foundAddress = record->address;
        }
        return;
    }
    case MPE_SESSION_STATE: {
        // Names with this prefix are the ones init gives to machines, not names of sessions to
        // list.
        if (!record || std::strncmp(record->name, "_gH0pP", 6) == 0) return;
        // The answer has come, so the request ends and the next found session can be asked without
        // waiting for the switch time.
        if (_mode != 1 && _infoRunning) {
            _library->stopSessionInfo();
            _infoRunning = false;
        }
        const int row = findOrTakeRow(record->name);
        int open = 1;
        int value = int(record->state);
        // Undoes the host's encoding: 105 is a closed session with 5 players, while 16 has no
        // offset but is full and so counts as closed too.
        if (value > 100) {
            open = 0;
            value -= 100;
        }
        if (value > 15) open = 0;
        SessionRow r;
        copyName(r.name, record->name, 80);
        r.row = row;
        r.count = value;
        r.open = open;
        r.lastSeen = now();
        storeRow(row, r);
        // An address learnt from MPE_SESSION_FOUND is kept; only an empty one is filled in.
        if (_rowAddress[row].kind == 0) _rowAddress[row] = record->address;
        return;
    }
    case MPE_PLAYER_INFO: case MPE_SESSION_DESCRIPTION: return;
    case MPE_ERROR:
        log("MPE_ERROR %d", parameter);
        // The host refused this machine's join: the player hears why, once per reason (the
        // transport asks again until the join's time is up), and a join by address is marked
        // failed for the shell's wait, which would otherwise end in silence.
        if (_mode == 2 && !_inSession) {
            if (parameter != _refusal)
                plat::log::warning("join refused by the host of '%s': %s (%d)", _sessionName, refusalText(parameter), parameter);
            _refusal = parameter;
            if (_joiningByAddress) _joinFailed = true;
        }
        return;
    case MPE_DRIVER_MESSAGE:
        if (text) _driverMessage = text;
        return;
    case MPE_PLAYER_NEW: case MPE_PLAYER_LIST_DISCONNECT: case MPE_TEXT_MESSAGE: return;
    default: log("UNKNOWN EVENT !!! (%d)", event); return;
    }
}

// Completes a join. The host's player name must equal the session name that was asked for, as
// hostSession sets both alike; otherwise another session has answered, and the join is reported as
// failed. Only then does the own player get its mark, count and channel.
void CommTnet::onJoined(int ownIndex) {
    _slaveStart = 0;
    MpPlayerList list;
    _library->playerList(list);
    const int host = _library->hostIndex();
    if (host < 0 || std::strcmp(list.names[host], _sessionName) != 0) {
        reportJoinFailed();
        return;
    }
    if (ownIndex >= 0 && ownIndex < 16 && !_added[ownIndex]) {
        _added[ownIndex] = true;
        ++_localCount;
        if (_notices.setInSession) _notices.setInSession(true);
        _inSession = true;
        _joiningByAddress = false;
        _joinFailed = false;
        _refusal = 0;
        if (_channels) _channels->setLocalPlayer(ownIndex + 1);
    }
    // Players who were there before this one are added now; later ones come through
    // MPE_PLAYER_CONNECTED.
    for (int i = 0; i < 16; ++i) {
        const PlayerConnection* p = _library->player(i);
        if (i != ownIndex && p && p->inUse && !_added[i]) addPlayer(i);
    }
    _rows[_ownRow].count = _localCount;
    log("Local Player Index = %d", ownIndex);
    log("Number of Players = %d", _localCount);
}

// For a joiner the loss of the host, or of index 0, ends the session, and init then runs again so
// that searching can restart. Any other player who was added is handed to the game manager, to the
// channels or to removePlayer, whichever comes first.
void CommTnet::notifyDisconnect(int index) {
    if (index < 0) return;
    log("CommTnet::notifyDisconnect %d", index);
    // The rest of this player's cut unit will not come, so its beginning is dropped.
    _carryLength[index] = 0;
    if (index == _library->hostIndex() || (index == 0 && _mode == 2)) {
        if (_mode != 2) return;
        // Told before connectionShutdown, while the session's state is still in place for the
        // handler.
        if (_inSession && _notices.sessionLost) _notices.sessionLost(_joiningByAddress);
        // Read now because connectionShutdown clears it.
        const bool closed = _closed;
        // init takes a code, not the protocol: 2 is SPX, and 3 falls under its TCP case.
        const int code = _protocol == MP_NET_SPX_PLAY ? 2 : 3;
        connectionShutdown();
        if (!closed) init(code);
        return;
    }
    if (!_added[index]) return;
    // the game manager's player-left notice; without one the channel is freed here
    if (_notices.playerLeft) _notices.playerLeft(index + 1);
    else if (_channels) _channels->removePlayer(index + 1);
    else removePlayer(index + 1);
}

// Takes a player number from 1 to 16, not an index. A player without a mark is ignored, so a
// second call does not lower the count again. Until this runs, a disconnected player is still
// marked and counted.
void CommTnet::removePlayer(int n) {
    if (n < 1 || n > 16) return;
    log("CommTnet::removePlayer() %d ", n);
    if (!_added[n - 1]) return;
    _added[n - 1] = false;
    if (_localCount > 0) --_localCount;
    _rows[_ownRow].count = _localCount;
    if (_mode == 1) {
        _library->setStateValue(uint32_t(_localCount));
        SessionRow s = _rows[_ownRow];
        copyName(s.name, _sessionName, 80);
        s.lastSeen = now();
        storeRow(_ownRow, s);
    }
}

// For the host only. The closed state is published at once instead of with the next update: 4
// players give 104. Newcomers are then rejected in onEvent.
void CommTnet::closeSession() {
    if (_mode != 1 || !_initialised) return;
    stopSearchAndRequests();
    _closed = true;
    _library->setStateValue(uint32_t(_localCount + 100));
}

void CommTnet::reopenSession() {
    if (_mode != 1 || !_initialised) return;
    // An all-out-war game takes joiners in flight: without this its transport went on
    // refusing them by the closed session's +100 long after the game manager reopened it.
    _closed = false;
    _library->setStateValue(uint32_t(_localCount >= 16 ? _localCount + 100 : _localCount));
}

// The data is copied into the message, so the caller may reuse its buffer at once. True means the
// unit was posted or tried, not that it arrived. 252 bytes is the limit because sendUnit's buffer
// has 253 with the length byte.
bool CommTnet::queueSend(const uint8_t* data, int length, int playerNumber, int flag) {
    if (!_inSession || length < 0 || length > 252) return false;
    ThreadMessage m;
    m.message = kMsgSend;
    std::memcpy(m.block.data, data, size_t(length));
    m.block.length = length;
    m.block.player = playerNumber;
    m.block.flag = flag;
    if (_poster && _poster(m)) return true;
    sendUnit(m.block);
    return true;
}

// Writes one length byte and the data to the one player named, or to each of the others. A unit
// for the local player is dropped. It waits while a peer takes nothing, so the calling thread can
// be held for about a second per player.
void CommTnet::sendUnit(const SendBlock& b) {
    if (!_initialised || !_inSession || b.player == localPlayerNumber()) return;
    uint8_t unit[253];
    unit[0] = uint8_t(b.length);
    std::memcpy(unit + 1, b.data, size_t(b.length));
    const int total = b.length + 1;
    const int own = _library->ownIndex();
    for (int index = 0; index < 16; ++index) {
        // 17 is every other player
        if (b.player == 17 ? (index == own || !_added[index]) : index != b.player - 1) continue;
        int sent = 0;
        // The second is counted from the start of the unit for this player, not from the last
        // bytes taken.
        const uint32_t start = now();
        // The transport may take a unit in parts: of 101 bytes it may take 60, and the next call
        // offers the 41 from offset 60. The receiver finds units by their length bytes alone, so a
        // unit must go out whole.
        while (sent < total) {
            const int r = _library->sendToPlayer(index, unit + sent, total - sent);
            if (r < 0) {
                log("Player (%d) is not connected", index + 1);
                break;
            }
            if (r == 0) {
                // a peer that takes nothing for a second is dropped rather than waited for
                if (since(start, 1000) || _library->aborted()) {
                    plat::log::warning("transport: player %d took no data for 1 s, disconnected", index + 1);
                    _library->disconnectPlayer(index);
                    break;
                }
                plat::time::sleepMs(50);
                continue;
            }
            sent += r;
        }
        if (sent == total) _library->flushPlayer(index);
    }
}

void CommTnet::postReceive(int index) {
    if (!_initialised || !_inSession) return;
    ThreadMessage m;
    m.message = kMsgReceive;
    m.wparam = uintptr_t(index);
    if (_poster && _poster(m)) return;
    receiveUnits(index);
}

// Cuts a player's byte stream back into units and hands each to the channels. The bytes 3 a b c 2
// d give the unit a b c; then 2 d is one byte short and is carried over, to go in front of the
// next read.
void CommTnet::receiveUnits(int index) {
    if (index < 0 || index >= 16) return;
    if (_library->peekByte(index) < 0) return;
    // Each thread has its own buffer, and it stays off the stack. The extra 256 bytes leave room
    // for the carried part, which is at most 255, since a unit with its length byte is no longer
    // than 256.
    static thread_local uint8_t buffer[10240 + 256];
    int have = _carryLength[index];
    std::memcpy(buffer, _carry[index], size_t(have));
    const int n = _library->readData(index, buffer + have, 10240, false);
    if (n <= 0) return;
    have += n;
    int at = 0;
    while (at < have) {
        const int length = buffer[at];
        // The length byte is there but not all of its data, so the unit waits. A unit of length 0
        // passes and moves on by one byte.
        if (at + 1 + length > have) break;
        if (_channels) _channels->receiveUnit(index, buffer + at + 1, length);
        at += 1 + length;
    }
    // the tail of a unit cut by the read limit comes with the next read
    _carryLength[index] = have - at;
    std::memcpy(_carry[index], buffer + at, size_t(have - at));
}

// With CommEventsByThread set the message goes to the poster under this class's own codes, which
// handleThreadMessage turns back into the socket table's. If the poster is missing or refuses, it
// is dispatched here.
void CommTnet::routeSocketMessage(int message, uintptr_t wparam, intptr_t lparam) {
    if (_settings.commEventsByThread && _poster) {
        ThreadMessage m;
        m.message = message == SocketTable::kMessageTimer ? kMsgTimer : kMsgSocket;
        m.wparam = wparam;
        m.lparam = lparam;
        if (_poster(m)) return;
    }
    _library->dispatch(message, wparam, lparam);
}

// False comes back for kMsgQuit alone, so a message loop can take it as its end; unknown messages
// are passed over with true.
bool CommTnet::handleThreadMessage(const ThreadMessage& m) {
    switch (m.message) {
    case kMsgReceive: receiveUnits(int(m.wparam)); return true;
    case kMsgSend: sendUnit(m.block); return true;
    case kMsgStateValue: _library->setStateValue(uint32_t(m.wparam)); return true;
    case kMsgSocket: _library->dispatch(SocketTable::kMessageSocket, m.wparam, m.lparam); return true;
    case kMsgTimer: _library->dispatch(SocketTable::kMessageTimer, m.wparam, m.lparam); return true;
    case kMsgQuit: return false;
    default: return true;
    }
}

int CommTnet::pump(int timeoutMs) { return _library->pump(timeoutMs); }

// Does nothing unless init has put a shutdown function into _mp, and clearing _mp afterwards makes
// a second call do nothing. The destructor calls this, and an exception leaving a destructor would
// end the program, so it is caught and logged here.
void CommTnet::callShutdown() {
    if (!_mp.has(MpFunctions::kShutdown)) return;
    try {
        _library->shutdown(&_mp);
    } catch (...) {
        log("EXCEPTION_EXECUTE_HANDLER: mpFunctions.MP_Shutdown()");
    }
    _mp.clear();
    _initialised = false;
}
