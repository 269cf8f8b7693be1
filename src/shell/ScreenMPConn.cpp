/*
 * Runs the multiplayer connection screen: choosing TCP or IPX, setting a callsign, hosting,
 * joining from a list or by address, and launching. The update call drives it: it reselects the
 * transport, refreshes the session list on a timer, advances a pending join by address, then
 * brings the player list and the buttons into line with the lobby. Clicks arrive in onButton. When
 * an action needs the current session ended first, a message box sends its answer to onAppMessage,
 * which quits and repeats the action. Callsign, session name, address and protocol are file
 * statics, so they outlast the screen object.
 */
#include "shell/ScreenMPConn.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/cursor.h"
#include "shell/InputDlg.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

namespace {
// Kept for the program's run, shared by every visit of the screen.
std::string s_callsign;
std::string s_sessionName;
std::string s_ipAddress;
int s_netProtocol = ScreenMPConn::kTcp;
// Tick values of the last session refresh and the last join poll. Their unsigned differences stay
// right when the 32-bit counter wraps: from 0xFFFFFF00 to 0x100 gives 512 ms.
uint32_t s_lastRefresh = 0;
uint32_t s_lastPoll = 0;

constexpr uint32_t kRefreshMs = 950, kPollMs = 100;
constexpr int kYes = 6;

// An empty string counts as blank too, since all_of is true when there is nothing to test.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}
}  // namespace

const std::string& ScreenMPConn::keptCallsign() { return s_callsign; }
const std::string& ScreenMPConn::keptSessionName() { return s_sessionName; }
const std::string& ScreenMPConn::keptAddress() { return s_ipAddress; }
int ScreenMPConn::keptProtocol() { return s_netProtocol; }

// Zeroed timestamps make the next update refresh and poll at once, provided the tick counter has
// passed 950.
void ScreenMPConn::resetKeptValues() {
    s_callsign.clear(), s_sessionName.clear(), s_ipAddress.clear();
    s_netProtocol = kTcp;
    s_lastRefresh = s_lastPoll = 0;
}

ScreenMPConn::ScreenMPConn(ShellWnd& s, int id) : ScreenBase(s) {
    // 26 and 27 are one screen; the shell's history tells them apart (27 forgets the screens
    // before the first 26).
    screenId = id;
    ShellServices& services = shellServices();
    const std::string root = services.dataRoot();
    layoutPath = root + "/DAT/screenMPConn.ini";
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = static_cast<ui::Handle>(shell.hwnd());
    _addressEdit.create(w, kAddressEditId, cache, root, layoutPath, "IPAddressEdit");
    _sessionLook.load(cache, root, layoutPath, "SessionItem");
    _sessionList.create(w, kListId, cache, root, layoutPath, "SessionList");
    _joinerLook.load(cache, root, layoutPath, "JoinerItem");
    // Both lists are created with the same id, so the id alone does not tell their notifications
    // apart.
    _joinersList.create(w, kListId, cache, root, layoutPath, "JoinersList");
    _joinerItems.resize(5);
    struct B {
        SkinButton& b;
        int id;
        const char* section;
    };
    for (const B& b : {B{_callsign, kCallsignId, "CallsignButton"}, B{_host, kHostId, "HostButton"},
                       B{_join, kJoinId, "JoinButton"}, B{_joinByIp, kJoinByIpId, "JoinByIPButton"},
                       B{_start, kStartId, "StartButton"}, B{_tcp, kTcpId, "ProtoTCPButton"},
                       B{_ipx, kIpxId, "ProtoIPXButton"}})
        b.b.create(w, b.id, cache, root, layoutPath, b.section);
    const std::string back = skin::readValue(layoutPath, "ScreenMPConn", "BackBmp", 260);
    ui::Point at;
    readIniPoint(at, layoutPath, "ScreenMPConn", "backPoint");
    const std::string file = back.empty() ? std::string() : root + back;
    shell.drawOverlay(at.x, at.y, file.empty() ? nullptr : file.c_str());
}

// The lists hold plain pointers into _sessionItems and _joinerItems, so they are emptied before
// those vectors are cleared.
ScreenMPConn::~ScreenMPConn() {
    _sessionList.removeAll();
    _joinersList.removeAll();
    _sessionItems.clear();
    _sessionRows.clear();
    _joinerItems.clear();
    _playerRows.clear();
    for (SkinButton* b : {&_callsign, &_host, &_join, &_joinByIp, &_start, &_tcp, &_ipx}) b->destroy();
    _joinersList.destroy();
    _sessionList.destroy();
    _addressEdit.destroy();
}

// An id outside the listed ones gives the TCP button, so callers must not rely on this to detect a
// wrong id.
SkinButton& ScreenMPConn::button(int id) {
    switch (id) {
    case kCallsignId: return _callsign;
    case kHostId: return _host;
    case kJoinId: return _join;
    case kJoinByIpId: return _joinByIp;
    case kStartId: return _start;
    case kIpxId: return _ipx;
    default: return _tcp;
    }
}

// The placeholder MY_CALLSIGN counts as no callsign, just like an empty string.
bool ScreenMPConn::callsignUnset() const { return s_callsign.empty() || s_callsign == shellnames::MY_CALLSIGN; }

// Puts the screen back to a neutral state on entry. The wait cursor and the disabled shell window
// are undone here because pollJoinByIP may have set them and _joinState is reset to Idle, after
// which the poll would no longer restore them. The list is emptied first, so refreshSessions finds
// no earlier selection and picks the first row.
bool ScreenMPConn::activate() {
    ShellServices& s = shellServices();
    if (s_netProtocol == kTcp && s.isNetProtocolAvailable(kTcp)) _tcp.setCheck(1, true);
    else if (s_netProtocol == kIpx && s.isNetProtocolAvailable(kIpx)) _ipx.setCheck(1, true);
    SkinButton& quit = shell.quitSessionButton();
    if (quit.window()) ui::show(quit.window(), ui::SW_SHOW);
    quit.enable(true);
    _sessionList.removeAll();
    _sessionItems.clear();
    _sessionCount = 0;
    _joinState = Idle;
    _joinWaitStart = 0;
    ui::setWaitCursor(false);
    if (shell.window()) ui::enable(shell.window(), true);
    // A fly-now progress dialog still open closes.
    shell.onLoadEnded();
    updateButtons();
    refreshSessions();
    return true;
}

// Two flags with different lifetimes: _lossShown keeps the message from repeating on each update,
// while _transportLost is cleared as soon as the transport can be selected again, so a second loss
// updates the radio button but shows no further text.
void ScreenMPConn::loseTransport(const LobbyResult& r) {
    // The transport can go while the screen is shown (the session layer found it unusable): say
    // so once a visit, and offer nothing that needs it until a transport comes back.
    if (!_lossShown) {
        _lossShown = true;
        plat::log::warning("connection screen: transport %d is not available: %s", s_netProtocol, r.text.c_str());
        lobbyServices().showTextBox(r.text);
    }
    if (!_transportLost) {
        _transportLost = true;
        SkinButton& radio = s_netProtocol == kIpx ? _ipx : _tcp;
        radio.setCheck(0, false);
        radio.enable(true);
    }
}

// The order matters: the transport is settled first because updateButtons reads _transportLost,
// and the join poll and player refresh come before it so that the buttons reflect their results.
void ScreenMPConn::update() {
    const LobbyResult r = lobbyServices().selectNetProtocol(s_netProtocol);
    if (r.ok()) _transportLost = false;
    else loseTransport(r);
    const uint32_t now = plat::time::tickMs();
    if (now - s_lastRefresh > kRefreshMs) {
        s_lastRefresh = now;
        refreshSessions();
    }
    pollJoinByIP();
    refreshPlayers();
    updateButtons();
}

void ScreenMPConn::refreshSessions() {
    LobbyServices& lobby = lobbyServices();
    _sessionList.setRedraw(false);
    const int sel = _sessionList.getCurSel();
    const bool hadSelection = sel >= 0 && sel < _sessionList.getCount();
    // The selection is remembered by name, not index, since rows can shift between refreshes. With
    // "B" selected in row 2 and a new list of "B", "C", row 0 ends up selected.
    if (hadSelection) _remembered = _sessionList.getItem(sel)->text;
    _sessionCount = 0;
    if (shellServices().isNetProtocolAvailable(s_netProtocol)) {
        int count = 0;
        // Called with no buffer to learn the count, then again to fill the rows. The second call
        // may report a different number, so the result is clamped to the space asked for.
        LobbyResult r = lobby.getSessions(s_netProtocol, nullptr, count);
        if (r.ok() && count > 0) {
            if (_sessionRows.size() < size_t(count)) _sessionRows.resize(size_t(count));
            int filled = count;
            r = lobby.getSessions(s_netProtocol, _sessionRows.data(), filled);
            if (r.ok()) _sessionCount = std::clamp(filled, 0, count);
        }
        if (!r.ok()) {
            _sessionCount = 0;
            lobby.showTextBox(r.text);
        }
    }
    // Must come before the resize: growing _sessionItems can move its elements, and the list still
    // points at them. The vectors only grow here, so _sessionCount, not their size, tells how many
    // entries are current.
    _sessionList.removeAll();
    if (_sessionItems.size() < size_t(_sessionCount)) _sessionItems.resize(size_t(_sessionCount));
    _sessionList.reserve(_sessionCount);
    const auto& states = shellnames::SESSION_STATES;
    int found = -1;
    for (int i = 0; i < _sessionCount; ++i) {
        const LobbySessionRow& row = _sessionRows[size_t(i)];
        SessionItem& item = _sessionItems[size_t(i)];
        item.assign(_sessionLook);
        item.text = row.name;
        item.playersText = std::to_string(row.players);
        item.open = row.open;
        // The player count outranks the open flag: a session with 1 or 16 players gets its own
        // text even if closed. A closed session with, say, 5 players gets none.
        if (row.players == 1) item.statusText = states[0];
        else if (row.players == 16) item.statusText = states[1];
        else if (row.open) item.statusText = states[2];
        else item.statusText.clear();
        _sessionList.addItem(&item);
        // With duplicate names the first match wins.
        if (found < 0 && hadSelection && row.name == _remembered) found = i;
    }
    if (found >= 0) _sessionList.setCurSel(found);
    else if (_sessionCount > 0) _sessionList.setCurSel(0);
    _sessionList.setRedraw(true);
}

// Rebuilds the joiners list only when the number or order of names has changed, so an unchanged
// list is not redrawn on each update. If 3 players are counted but the second call fills 2, only 2
// are compared and shown.
void ScreenMPConn::refreshPlayers() {
    if (!shellServices().isNetProtocolAvailable(s_netProtocol)) return;
    LobbyServices& lobby = lobbyServices();
    int count = 0;
    lobby.getSessionPlayers(nullptr, count);
    count = std::max(count, 0);
    if (_playerRows.size() < size_t(count)) _playerRows.resize(size_t(count));
    int filled = count;
    if (count > 0) lobby.getSessionPlayers(_playerRows.data(), filled);
    filled = std::clamp(filled, 0, count);
    bool same = _joinersList.getCount() == filled;
    for (int i = 0; same && i < filled; ++i) same = _joinersList.getItem(i)->text == _playerRows[size_t(i)].name;
    if (same) return;
    _joinersList.setRedraw(false);
    _joinersList.removeAll();
    if (_joinerItems.size() < size_t(filled)) _joinerItems.resize(size_t(filled));
    _joinersList.reserve(filled);
    for (int i = 0; i < filled; ++i) {
        SkinItem& item = _joinerItems[size_t(i)];
        item.assign(_joinerLook);
        item.text = _playerRows[size_t(i)].name;
        _joinersList.addItem(&item);
    }
    _joinersList.setRedraw(true);
}

// Derives button states and the chat window from the lobby's current state. Note the sense of the
// argument to SkinButton::enable here: true goes with a button that has no use at the moment. For
// a host in a session with 2 players, _start gets false; with 1 player it gets true.
void ScreenMPConn::updateButtons() {
    ShellServices& s = shellServices();
    LobbyServices& lobby = lobbyServices();
    const bool inSession = s.isMultiplayer();
    SkinButton& quit = shell.quitSessionButton();
    // A pending join by address is treated like a session for these buttons, so no second attempt
    // can be begun meanwhile. The quit button changes only once a session exists.
    if (inSession || _joinState == Waiting) {
        for (SkinButton* b : {&_tcp, &_ipx, &_callsign, &_host, &_join, &_joinByIp}) b->enable(true);
        if (inSession) quit.enable(false);
    } else {
        quit.enable(true);
        _tcp.enable(!s.isNetProtocolAvailable(kTcp));
        _ipx.enable(!s.isNetProtocolAvailable(kIpx));
        _callsign.enable(false);
        for (SkinButton* b : {&_host, &_join, &_joinByIp}) b->enable(_transportLost);
    }
    const int players = lobby.getMaxPlayers();
    _start.enable(!(inSession && s.isMultiplayerHost() && players > 1));
    // _chatShown limits showChatWnd to one call per rise to two or more players; falling below two
    // closes the window and rearms it.
    if (players < 2) {
        shell.closeChatWnd();
        _chatShown = false;
    } else if (!_chatShown) {
        shell.showChatWnd();
        _chatShown = true;
    }
}

// Advances the join begun by onJoinByIP. The first poll in Waiting sets the wait cursor, blocks
// the shell window and notes the time; later polls end the wait once a session exists or three
// times the lobby's timeout has passed. A timeout of 5000 thus waits just over 15000 ms, and a
// negative one counts as 0.
void ScreenMPConn::pollJoinByIP() {
    const uint32_t now = plat::time::tickMs();
    if (now - s_lastPoll > kPollMs) {
        s_lastPoll = now;
        if (_joinState == Waiting) {
            if (_joinWaitStart == 0) {
                ui::setWaitCursor(true);
                if (shell.window()) ui::enable(shell.window(), false);
                // Zero means the wait has not begun, so a tick value of exactly 0 is stored as 1.
                _joinWaitStart = now ? now : 1;
            } else if (now - _joinWaitStart > 3u * uint32_t(std::max(lobbyServices().getJoinRemoteIpTimeout(), 0)) ||
                       shellServices().isMultiplayer()) {
                ui::setWaitCursor(false);
                if (shell.window()) ui::enable(shell.window(), true);
                _joinWaitStart = 0;
                _joinState = lobbyServices().hasJoinFailed() ? Failed : Idle;
            }
        }
    }
    // Outside the poll interval, so a failure found just above is reported in the same call.
    // Returning to Idle keeps the box from showing again.
    if (_joinState == Failed) {
        shellServices().showBox(37, ui::MB_OK, 1, false);
        _joinWaitStart = 0;
        _joinState = Idle;
    }
}

// The answer value comes back as the message of onAppMessage, which uses it to know which action
// to repeat.
void ScreenMPConn::askQuitFirst(uint32_t answer) {
    shellServices().showBox(11, ui::MB_YESNO, 1, false, shell.window(), answer, 0);
}

// Returns true when there was a failure, now reported to the user, and false on success.
// PlayerAlreadyConnected is turned into the quit question, with alreadyConnectedAnswer naming the
// action to retry.
bool ScreenMPConn::report(const LobbyResult& r, uint32_t alreadyConnectedAnswer) {
    ShellServices& s = shellServices();
    switch (r.failure) {
    case LobbyFailure::None: return false;
    case LobbyFailure::PlayerAlreadyConnected: askQuitFirst(alreadyConnectedAnswer); break;
    case LobbyFailure::SessionNameNotUnique: s.showBox(47, ui::MB_OK, 1, false); break;
    case LobbyFailure::FailedToCreateASession:
        if (r.detail.empty()) s.showBox(38, ui::MB_OK, 1, false);
        else lobbyServices().showTextBox("The session could not be created. " + r.detail);
        break;
    case LobbyFailure::SessionDoesNotExist:
    case LobbyFailure::FailedConnectingASession: s.showBox(37, ui::MB_OK, 1, false); break;
    case LobbyFailure::SessionClosed: s.showBox(48, ui::MB_OK, 1, false); break;
    case LobbyFailure::IPAddressNotValid: s.showBox(62, ui::MB_OK, 1, false, shell.window(), kBadAddressAnswer, 0); break;
    default: lobbyServices().showTextBox(r.text); break;
    }
    return true;
}

// Only TCP asks the lobby for permission; IPX passes straight through.
bool ScreenMPConn::mayStart() const { return s_netProtocol != kTcp || lobbyServices().canStartMultiplayer(); }

// Asks until the name is not blank or the dialog is cancelled. An unset callsign is first replaced
// by the pilot's, and that stays in s_callsign even after a cancel, so the calling action has a
// name to go on with.
void ScreenMPConn::onCallsign() {
    InputDlg dlg(layoutPath, "InputDlgCallsign");
    if (callsignUnset()) s_callsign = lobbyServices().pilotCallsign();
    std::string value = s_callsign;
    for (;;) {
        if (!dlg.run("", value)) return;
        if (!blank(value)) break;
    }
    s_callsign = value;
    const LobbyResult r = lobbyServices().setLocalPlayerName(s_callsign);
    if (!r.ok()) lobbyServices().showTextBox(r.text);
    updateButtons();
}

// The session check comes first so that the quit question precedes any dialog. An empty session
// name starts out as the callsign.
void ScreenMPConn::onHost() {
    if (shellServices().isMultiplayer()) return askQuitFirst(kHostAnswer);
    if (!mayStart()) return;
    if (callsignUnset()) onCallsign();
    if (s_sessionName.empty()) s_sessionName = s_callsign;
    InputDlg dlg(layoutPath, "InputDlgSession");
    if (dlg.run("", s_sessionName)) report(lobbyServices().hostMultiplayerSession(s_netProtocol, s_sessionName), kHostAnswer);
    updateButtons();
}

void ScreenMPConn::onJoin() {
    if (_sessionList.getCurSel() < 0) return;
    if (shellServices().isMultiplayer()) return askQuitFirst(kJoinAnswer);
    if (!mayStart()) return;
    if (callsignUnset()) onCallsign();
    // Read again because the callsign dialog may have run since the first check. The bound is
    // _sessionCount, as _sessionRows can hold stale rows beyond it.
    const int sel = _sessionList.getCurSel();
    if (sel >= 0 && sel < _sessionCount)
        report(lobbyServices().joinSessionByName(s_netProtocol, _sessionRows[size_t(sel)].name), kJoinAnswer);
    updateButtons();
}

void ScreenMPConn::onJoinByIP() {
    if (shellServices().isMultiplayer()) return askQuitFirst(kJoinByIpAnswer);
    if (callsignUnset()) onCallsign();
    if (!mayStart()) return;
    InputDlg dlg(layoutPath, "InputDlgIP");
    if (!dlg.run("", s_ipAddress)) return;
    const LobbyResult r = lobbyServices().joinSessionByAddress(s_netProtocol, s_ipAddress, false);
    if (report(r, kJoinByIpAnswer)) return;
    // A successful call only starts the attempt; pollJoinByIP decides how it ends.
    _joinState = Waiting;
    updateButtons();
}

// The protocol is stored before it is tried, so if selection fails the next update tries this same
// protocol and reports the loss.
void ScreenMPConn::onTransportChecked(int code) {
    s_netProtocol = code;
    if (!lobbyServices().selectNetProtocol(code).ok()) return;
    _transportLost = false;
    std::string text = lobbyServices().getLocalAddressText();
    // TCP/IP shows its first address; IPX every address it has.
    if (code == kTcp) text = text.substr(0, text.find(' '));
    if (_addressEdit.window()) ui::setWindowText(_addressEdit.window(), text);
}

// Returns false for what it has handled and true for the rest. Checks of the two radio buttons are
// taken before the filter that lets only clicks through.
bool ScreenMPConn::onButton(int id, int code) {
    if (code == skin::kChecked && (id == kTcpId || id == kIpxId)) {
        onTransportChecked(id == kTcpId ? kTcp : kIpx);
        return false;
    }
    if (code != skin::kClicked) return true;
    switch (id) {
    case kCallsignId: onCallsign(); return false;
    case kHostId: onHost(); return false;
    case kJoinId:
        if (_sessionList.getCurSel() >= 0) onJoin();
        return false;
    case kJoinByIpId: onJoinByIP(); return false;
    case kStartId: {
        const LobbyResult r = lobbyServices().launchMultiplayerGame();
        if (!r.ok()) lobbyServices().showTextBox(r.text);
        updateButtons();
        shell.requestScreen(14, true, false);
        return false;
    }
    default: return true;
    }
}

bool ScreenMPConn::onAppMessage(uint32_t message, uintptr_t, intptr_t answer) {
    switch (message) {
    case kHostAnswer:
    case kJoinAnswer:
    case kJoinByIpAnswer:
        // The session is left before the action is repeated, since onHost, onJoin and onJoinByIP
        // would otherwise ask the same question again. Any other answer changes nothing.
        if (answer == kYes) {
            shellServices().quitMultiplayerGame();
            updateButtons();
            if (message == kHostAnswer) onHost();
            else if (message == kJoinAnswer) onJoin();
            else onJoinByIP();
        }
        return false;
    // Whatever the answer, the address dialog opens again, starting from the kept s_ipAddress so
    // the entry can be corrected.
    case kBadAddressAnswer: onJoinByIP(); return false;
    default: return true;
    }
}
