/*
 * Runs one mission editor for a whole session: the host edits, the others follow, and each player
 * picks a team. activate registers the combos with the shell, and onComboSelect sends the host's
 * picks out as lobby commands. update works out which play button may be used and refreshes the
 * team lists. A press ends in chooseTeam, where the host builds the mission and sets the side
 * limits before taking a side. The session calls the red team Green, so green counts and limits
 * belong to the red planes.
 */
#include "shell/ScreenQmeMultiplayer.h"

#include <algorithm>

#include "platform/log.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
using namespace shellnames;

// The ids serve three uses: activate registers their combos, the destructor removes them, and
// onComboSelect relays a host's pick only if its id is listed here.
const std::array<int, 27> ScreenQmeMultiplayer::kRelayOrder = {1751, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1710,
                                                               1711, 1712, 1717, 1718, 1721, 1722, 1725, 1726, 1719,
                                                               1720, 1723, 1724, 1727, 1728, 1713, 1714, 1715, 1716};

ScreenQmeMultiplayer::ScreenQmeMultiplayer(ShellWnd& s) : ScreenQme(s) {
    layoutPath = shellServices().dataRoot() + "/DAT/ScreenQme.ini";
    _redListCount = _controllableCount;
}

ScreenQmeMultiplayer::~ScreenQmeMultiplayer() {
    if (_registered)
        for (int id : kRelayOrder) {
            // Another screen may have registered its own combo under this id since; comparing the
            // pointer removes only entries that would dangle.
            auto it = shell.relayCombos.find(id);
            if (it != shell.relayCombos.end() && it->second == &combo(id)) shell.relayCombos.erase(it);
        }
    _blueTeamList.destroy();
    _redTeamList.destroy();
    _playEnemyButton.destroy();
}

bool ScreenQmeMultiplayer::activate() {
    QmeServices& q = qmeServices();
    const bool host = shellServices().isMultiplayerHost();
    if (host) q.resetMultiplayerSides(1);
    if (!ScreenQme::activate()) return false;
    createTeamControls();
    refreshTeams();
    if (!host) disableAllControls();
    // Registration comes last: if the base activation fails, _registered stays false and the
    // destructor leaves the registry alone.
    for (int id : kRelayOrder) shell.relayCombos[id] = &combo(id);
    _registered = true;
    return true;
}

void ScreenQmeMultiplayer::createTeamControls() {
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    _playEnemyButton.create(w, kPlayEnemy, cache, root, layoutPath, "PlayEnemy");
    // These four buttons are destroyed and made again under the same ids, so that the multiplayer
    // sections of the layout supply their looks.
    _playButton.destroy();
    _playButton.create(w, kPlay, cache, root, layoutPath, "PlayVEXAMP");
    _rundomButton.destroy();
    _rundomButton.create(w, kRundom, cache, root, layoutPath, "RundomMP");
    _loadButton.destroy();
    _loadButton.create(w, kLoad, cache, root, layoutPath, "LoadMP");
    _saveButton.destroy();
    _saveButton.create(w, kSave, cache, root, layoutPath, "SaveMP");
    if (!shellServices().isMultiplayerHost()) {
        _playEnemyButton.enable(true);
        _playButton.enable(true);
    }
    struct Team {
        GridLabelWnd& list;
        int id;
        const char *rectKey, *section, *imageKey;
    };
    for (const Team& t : {Team{_blueTeamList, kBlueTeamList, "VEXATeamWndRect", "VEXATeam", "VEXACallsignsImage"},
                          Team{_redTeamList, kRedTeamList, "RedTeamWndRect", "RedTeam", "redCallsignsImage"}}) {
        ui::Rect r;
        readIniRect(r, layoutPath, "ScreenQme", t.rectKey);
        t.list.create(w, r.left, r.top, r.right, r.bottom, t.id, layoutPath, t.section);
        const std::string image = skin::readValue(layoutPath, "ScreenQme", t.imageKey, 260);
        if (!image.empty()) t.list.setBackground(root + image);
    }
}

void ScreenQmeMultiplayer::refreshTeams() {
    QmeServices& q = qmeServices();
    int n = 0;
    try {
        // The first call passes no array and asks for the count, which is clamped to 16 before it
        // sizes _players. If the second call fails, n becomes 0 and both lists are emptied.
        q.getSessionPlayers(nullptr, n);
        n = std::clamp(n, 0, 16);
        if (n > 0) {
            if (_players.size() < size_t(n)) _players.resize(size_t(n));
            if (!q.getSessionPlayers(_players.data(), n)) n = 0;
        }
    } catch (...) {
        // A failing game database leaves the lists as they are.
        return;
    }
    // The second answer says how many records were filled.
    n = std::clamp(n, 0, int(_players.size()));
    // Names are assigned into the kept strings, so a pass with the same players allocates nothing.
    int blue = 0, red = 0;
    for (int i = 0; i < n; ++i) {
        const QmeSessionPlayer& p = _players[size_t(i)];
        // Players with a side other than 1 or 2 go in neither list, and a ninth player on one side
        // is left out because the arrays hold 8 names.
        if (p.side == 1 && blue < kTeamSize) _blueNames[size_t(blue++)] = p.name;
        else if (p.side == 2 && red < kTeamSize) _redNames[size_t(red++)] = p.name;
    }
    // The lists draw again only when what they show changed.
    auto show = [](GridLabelWnd& list, const Names& names, int count, Names& shown, int& shownCount) {
        // The shown counts start at -1, so the first pass draws the list even when the team is
        // empty.
        bool same = shownCount == count;
        for (int i = 0; same && i < count; ++i) same = shown[size_t(i)] == names[size_t(i)];
        if (same) return;
        for (int i = 0; i < count; ++i) shown[size_t(i)] = names[size_t(i)];
        shownCount = count;
        list.drawLabels(shown.data(), shownCount);
    };
    show(_blueTeamList, _blueNames, blue, _blueShown, _blueShownCount);
    show(_redTeamList, _redNames, red, _redShown, _redShownCount);
}

bool ScreenQmeMultiplayer::playAllowed(int planes, int count, int limit, bool host) {
    QmeServices& q = qmeServices();
    if (planes <= 0) return false;
    if (!host && q.getPlayerSide(1) == 0) return false;
    if (q.getPlayerSide(q.localPlayer()) != 0) return false;
    if (q.hasPendingHostRequest()) return false;
    // With a limit of 4, a fourth player gets in (3 < 4) and a fifth does not. While both limits
    // are 0, 0 < 0 would shut out the host too, and only the host's choice sets the limits, hence
    // the exception.
    return count < limit || (host && q.getBlueLimit() == 0 && q.getGreenLimit() == 0);
}

void ScreenQmeMultiplayer::update() {
    QmeServices& q = qmeServices();
    const bool host = shellServices().isMultiplayerHost();
    const bool red = playAllowed(redPlaneCount(), q.getGreenPlayerCount(), q.getGreenLimit(), host);
    // The call is made only when the button's state and the answer disagree. enable takes the
    // negated answer: a disabled button that may now be used gets enable(false).
    if (_playEnemyButton.isDisabled() == red) _playEnemyButton.enable(!red);
    const bool blue = playAllowed(bluePlaneCount(), q.getBluePlayerCount(), q.getBlueLimit(), host);
    if (_playButton.isDisabled() == blue) _playButton.enable(!blue);
    refreshTeams();
}

void ScreenQmeMultiplayer::chooseTeam(bool red) {
    QmeServices& q = qmeServices();
    if (shellServices().isMultiplayerHost()) {
        const int blue = bluePlaneCount(), redPlanes = redPlaneCount();
        // With at most 8 players, 4 blue and 3 red planes are refused (8 > 7), while 8 planes are
        // enough. Nothing has changed yet, so the host can add planes and press again.
        if (q.getMaxPlayers() > blue + redPlanes) {
            q.postShellNotification(kTooFewPlanes);
            return;
        }
        disableAllControls();
        if (!_missionLoaded) _missionFile = _qmeFolder + "\\" + TEMP_QME_MISSION_FILE;
        _settings.name = getMissionName();
        generateAndRegister();
        q.setBlueLimit(blue);
        q.setGreenLimit(redPlanes);
        q.releaseTables();
        q.selectHostMission(getMissionName());
    } else {
        q.releaseTables();
    }
    q.selectPlayerSide(_settings.name, red ? "Red" : "Blue");
}

bool ScreenQmeMultiplayer::onButton(int id, int code) {
    if (id != kPlayEnemy && id != kPlay) return ScreenQme::onButton(id, code);
    // Both play ids are answered here whatever the code, so the base handling of kPlay never runs.
    if (code == skin::kClicked && !(id == kPlay ? _playButton : _playEnemyButton).isDisabled()) chooseTeam(id == kPlayEnemy);
    return true;
}

bool ScreenQmeMultiplayer::onComboSelect(int id, int code, int value) {
    // Only the host's own picks go out; a client's combos change by relay and run the rules,
    // and switching a flight on there must not open the watched form.
    const bool host = shellServices().isMultiplayerHost();
    if (code == 1 && host && std::find(kRelayOrder.begin(), kRelayOrder.end(), id) != kRelayOrder.end())
        qmeServices().sendLobbyCommand(kComboCommand, id, value);
    const bool answer = ScreenQme::onComboSelect(id, code, value);
    // The base rules can switch controls on, so a client's are disabled again afterwards, once
    // activate has finished.
    if (!host && _registered) disableAllControls();
    return answer;
}

bool ScreenQmeMultiplayer::onNotify1337(int id, int low, int high) {
    if (low == 0) qmeServices().sendLobbyCommand(kScrollCommand, id, high);
    return false;
}
