/*
 * Runs the all-out-war lobby. Checking a theatre button rebuilds the aircraft list from that
 * theatre's mission, while weapons, time and reload are kept only in their buttons until fly reads
 * them. fly sends the settings if this player is the host and then requests the selected aircraft.
 * update compares the session's players with the rows shown and rebuilds the list only on a
 * difference. Both lists are given item addresses, so they are emptied before the item vectors
 * change.
 */
#include "shell/ScreenAOW.h"

#include <algorithm>

#include "shell/ScreenMissionList.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

// Record and Fly are left out, so they are neither mirrored nor locked together with the options.
const std::array<int, 12> ScreenAOW::kRelayOrder = {kVietnam, kGulf,  kGermany, kCanyon, kMissiles, kGuns,
                                                    kSec0,    kSec10, kSec20,   kSec60,  kCurLoad,  kReload};

namespace {
const char* const kChoiceNone = "XXX";

// The aircraft a player chose as the session shows it.
const std::string& aircraftOf(const LobbyPlayerRow& row) {
    static const std::string none = kChoiceNone;
    // The first name that is set wins: without a choice the entity type is shown, and seatName
    // counts only when both are empty.
    if (!row.aircraftChoice.empty()) return row.aircraftChoice;
    if (!row.entityType.empty()) return row.entityType;
    if (!row.seatName.empty()) return row.seatName;
    return none;
}
}  // namespace

ScreenAOW::ScreenAOW(ShellWnd& s) : ScreenBase(s) {
    screenId = 14;
    const std::string root = shellServices().dataRoot();
    layoutPath = root + "/DAT/ScreenAOW.ini";
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = static_cast<ui::Handle>(shell.hwnd());
    struct B {
        int id;
        const char* section;
    };
    static constexpr B kOrder[] = {{kMissiles, "MissilesButton"}, {kGuns, "GunsButton"},     {kVietnam, "VietnamButton"},
                                   {kGulf, "GulfButton"},         {kGermany, "GermanyButton"}, {kCanyon, "CanyonButton"},
                                   {kSec0, "Sec0Button"},         {kSec10, "Sec10Button"},   {kSec20, "Sec20Button"},
                                   {kSec60, "Sec60Button"},       {kCurLoad, "CurLoadButton"}, {kReload, "ReloadButton"},
                                   {kFlyId, "FlyButton"},         {kRecordId, "RecordButton"}};
    for (const B& b : kOrder) button(b.id).create(w, b.id, cache, root, layoutPath, b.section);
    // A player who joins a running game flies without a recording of his own.
    if (lobbyServices().isFlightInProgress()) button(kRecordId).enable(true);
    // The shell keeps plain pointers to this screen's buttons, so the destructor has to take them
    // out again.
    for (int id : kRelayOrder) shell.relayButtons[id] = &button(id);
    _jetLook.load(cache, root, layoutPath, "JetItem");
    _jetsList.create(w, kJetsListId, cache, root, layoutPath, "JetsList");
    _playerLook.load(cache, root, layoutPath, "PlayerItem");
    _playersList.create(w, kPlayersListId, cache, root, layoutPath, "PlayersList");
    const std::string back = skin::readValue(layoutPath, "General", "BackAOWBmp", 260);
    ui::Point at;
    readIniPoint(at, layoutPath, "General", "backPoint");
    const std::string file = back.empty() ? std::string() : root + back;
    shell.drawOverlay(at.x, at.y, file.empty() ? nullptr : file.c_str());
}

ScreenAOW::~ScreenAOW() {
    for (int id : kRelayOrder) {
        auto it = shell.relayButtons.find(id);
        // Erased only while the entry still points at this screen's button, so one registered
        // since by another screen under the same id survives.
        if (it != shell.relayButtons.end() && it->second == &button(id)) shell.relayButtons.erase(it);
    }
    _jetsList.removeAll();
    _playersList.removeAll();
    _choices.clear();
    _jetItems.clear();
    _playerItems.clear();
    _missions.clear();
    for (SkinButton& b : _buttons) b.destroy();
    _jetsList.destroy();
    _playersList.destroy();
}

bool ScreenAOW::activate() {
    ShellServices& s = shellServices();
    LobbyServices& lobby = lobbyServices();
    // Fetched before a theatre is checked, because refreshJets looks up the mission in this list
    // by _theatreIndex.
    _missions = ScreenMissionList::fetchRows(shellnames::MULTIPLAYER_ALLOUTWAR);
    const auto check = [this](int id) { button(id).setCheck(1, true); };
    if (lobby.isFlightInProgress()) {
        int o[4] = {1, 2, 7, 11};
        lobby.getMultiplayerGameSettings(o);
        check(o[0] == 1 ? kMissiles : kGuns);
        // Codes 2 to 5 map onto four consecutive ids, so 4 checks kSec20; a code outside the range
        // checks none.
        if (o[1] >= 2 && o[1] <= 5) check(kSec0 + o[1] - 2);
        check(o[2] == 7 ? kReload : kCurLoad);
        static constexpr int kTheatreButton[4] = {kVietnam, kGulf, kGermany, kCanyon};
        if (o[3] >= 8 && o[3] <= 11) check(kTheatreButton[o[3] - 8]);
        _theatreCode = o[3];
    } else {
        for (int id : {kMissiles, kCanyon, kSec0, kReload}) check(id);
        button(kRecordId).setCheck(0, true);
        _theatreCode = 11;
    }
    // Only the host chooses the options.
    if (!s.isMultiplayerHost())
        for (int id : kRelayOrder) button(id).enable(true);
    lobby.showPredefinedChat(29);
    return true;
}

void ScreenAOW::sendShellButton(int id) {
    // A client's buttons change by the mirror and are not sent back.
    if (shellServices().isMultiplayerHost()) lobbyServices().sendLobbyCommand(1, id, skin::kChecked);
}

// index is a position in _missions and code is the value sent in the game settings. The two orders
// differ: Vietnam is index 2 but code 8. The index is set first because refreshJets reads it.
void ScreenAOW::chooseTheatre(int index, int code) {
    _theatreIndex = index;
    refreshJets();
    _theatreCode = code;
}

bool ScreenAOW::onButton(int id, int code) {
    // Only a button becoming checked is handled here; other notifications and ids are left to the
    // shell.
    if (code != skin::kChecked || id < kFirstButton || id > kLastButton) return true;
    switch (id) {
    case kRecordId: lobbyServices().setRecorderFlag(true); break;
    case kFlyId: fly(); break;
    case kCanyon: sendShellButton(id), chooseTheatre(0, 11); break;
    case kGermany: sendShellButton(id), chooseTheatre(1, 10); break;
    case kVietnam: sendShellButton(id), chooseTheatre(2, 8); break;
    case kGulf: sendShellButton(id), chooseTheatre(3, 9); break;
    default: sendShellButton(id); break;
    }
    return false;
}

void ScreenAOW::fly() {
    const int sel = _jetsList.getCurSel();
    if (sel < 0 || size_t(sel) >= _choices.size()) return;
    // For these buttons enable(true) is passed where they must not be used, as for clients in
    // activate. The options are thus locked before their values are read.
    for (int id : kRelayOrder) button(id).enable(true);
    if (_jetsList.window()) ui::enable(_jetsList.window(), false);
    if (size_t(_theatreIndex) >= _missions.size()) return;
    const int weapons = button(kMissiles).isChecked() ? 1 : 0;
    // The reverse of the mapping in activate: kSec10 gives 3, and 5 results when none of the first
    // three is checked.
    const int time = button(kSec0).isChecked() ? 2 : button(kSec10).isChecked() ? 3 : button(kSec20).isChecked() ? 4 : 5;
    const int reload = button(kCurLoad).isChecked() ? 6 : 7;
    LobbyServices& lobby = lobbyServices();
    // Only the host's options count; they go to later joiners and into recordings.
    if (shellServices().isMultiplayerHost()) lobby.setMultiplayerGameSettings(weapons, time, reload, _theatreCode);
    lobby.selectPlayerAircraft(_missions[size_t(_theatreIndex)].name, _choices[size_t(sel)].first);
}

void ScreenAOW::refreshJets() {
    _jetsList.setRedraw(false);
    _jetsList.removeAll();
    _jetItems.clear();
    _choices.clear();
    if (size_t(_theatreIndex) < _missions.size())
        shellServices().getMissionAircraftChoices(_missions[size_t(_theatreIndex)].name, _choices);
    // Sized in one step before addresses are handed out, as later growth could move the items.
    _jetItems.resize(_choices.size());
    _jetsList.reserve(int(_choices.size()));
    for (size_t i = 0; i < _choices.size(); ++i) {
        _jetItems[i].assign(_jetLook);
        _jetItems[i].text = _choices[i].first;
        _jetsList.addItem(&_jetItems[i]);
    }
    if (!_jetItems.empty()) _jetsList.setCurSel(0);
    _jetsList.setRedraw(true);
}

void ScreenAOW::refreshPlayers() {
    if (!shellServices().isMultiplayer()) return;
    LobbyServices& lobby = lobbyServices();
    int count = 0;
    lobby.getSessionPlayers(nullptr, count);
    count = std::max(count, 0);
    if (_playerRows.size() < size_t(count)) _playerRows.resize(size_t(count));
    int filled = count;
    if (count > 0) lobby.getSessionPlayers(_playerRows.data(), filled);
    // The session may change between the two calls: a second count of 5 after a first of 4 is cut
    // to 4, the rows there is room for.
    filled = std::clamp(filled, 0, count);
    // _playerItems can be longer than the list because refreshing never shrinks it, so the list's
    // own count is compared.
    bool same = _playersList.getCount() == filled;
    for (int i = 0; same && i < filled; ++i) {
        const PlayerItem& item = _playerItems[size_t(i)];
        same = item.text == _playerRows[size_t(i)].name && item.aircraftText == aircraftOf(_playerRows[size_t(i)]);
    }
    if (same) return;
    _playersList.setRedraw(false);
    _playersList.removeAll();
    if (_playerItems.size() < size_t(filled)) _playerItems.resize(size_t(filled));
    _playersList.reserve(filled);
    for (int i = 0; i < filled; ++i) {
        PlayerItem& item = _playerItems[size_t(i)];
        item.assign(_playerLook);
        item.text = _playerRows[size_t(i)].name;
        item.aircraftText = aircraftOf(_playerRows[size_t(i)]);
        _playersList.addItem(&item);
    }
    _playersList.setRedraw(true);
}
