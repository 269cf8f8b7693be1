/*
 * Lets the players of a session take a side for a two-sided mission and shows both teams. update()
 * reads the lobby, sets the two Play buttons and passes the player rows to refreshTeam(), which
 * rebuilds a team list only when its names differ. A click goes through onButton() to play(),
 * which sends the choice to the lobby; the lists change only when a later update() reads it back.
 * SkinButton::enable() takes an inverted argument: true greys the button.
 */
#include "shell/ScreenSpecial.h"

#include <algorithm>

#include "shell/LobbyServices.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

ScreenSpecial::ScreenSpecial(ShellWnd& s) : ScreenMissionList(s) {
    screenId = 13;
    layoutPath = layoutFile("ScreenSpecial");
    _category = shellnames::MULTIPLAYER_SPECIAL;
    _itemPrefix = "Special";
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = static_cast<ui::Handle>(shell.hwnd());
    _blue.look.load(cache, root, layoutPath, "VEXATeamItem");
    _blueList.create(w, kBlueListId, cache, root, layoutPath, "VEXATeamList");
    _enemy.look.load(cache, root, layoutPath, "EnemyTeamItem");
    _enemyList.create(w, kEnemyListId, cache, root, layoutPath, "EnemyTeamList");
    _playEnemy.create(w, kPlayEnemyId, cache, root, layoutPath, "PlayEnemyButton");
    _playBlue.create(w, kPlayBlueId, cache, root, layoutPath, "PlayVEXAButton");
    // Each Team points at a list box in this same object and carries the side number its rows are
    // matched against.
    _blue.list = &_blueList, _blue.side = 1;
    _enemy.list = &_enemyList, _enemy.side = 2;
    // The Play buttons take the Load button's place.
    _loadButton.destroy();
}

// The list boxes were given addresses into the items vectors, so they are emptied before those
// vectors are cleared.
ScreenSpecial::~ScreenSpecial() {
    _blueList.removeAll();
    _enemyList.removeAll();
    _blue.items.clear();
    _enemy.items.clear();
    _blue.look.clear();
    _enemy.look.clear();
    _blueList.destroy();
    _enemyList.destroy();
    _playEnemy.destroy();
    _playBlue.destroy();
}

bool ScreenSpecial::playAllowed(int count, int limit) const {
    const bool host = shellServices().isMultiplayerHost();
    LobbyServices& lobby = lobbyServices();
    // Clients choose after the host; a side with no limits set is the host's alone to take.
    if (!host && lobby.getPlayerSide(1) == 0) return false;
    // A side once taken is final here: a non-zero side greys both buttons.
    if (lobby.getPlayerSide(lobby.localPlayer()) != 0) return false;
    if (lobby.hasPendingHostRequest()) return false;
    // With limit 2, a count of 1 passes and 2 does not. With both limits 0 no count can pass, so
    // the host alone gets through by the second test.
    return count < limit || (host && lobby.getGreenLimit() == 0 && lobby.getBlueLimit() == 0);
}

void ScreenSpecial::update() {
    if (!shellServices().isMultiplayer()) return;
    LobbyServices& lobby = lobbyServices();
    _playEnemy.enable(!playAllowed(lobby.getGreenPlayerCount(), lobby.getGreenLimit()));
    _playBlue.enable(!playAllowed(lobby.getBluePlayerCount(), lobby.getBlueLimit()));
    int count = 0;
    // The first call, without a buffer, only asks for the number of players; the second fills at
    // most that many rows.
    lobby.getSessionPlayers(nullptr, count);
    count = std::max(count, 0);
    // The buffer grows but never shrinks, so rows from index filled onwards may be left from an
    // earlier pass and must not be read.
    if (_rows.size() < size_t(count)) _rows.resize(size_t(count));
    int filled = count;
    if (count > 0) lobby.getSessionPlayers(_rows.data(), filled);
    filled = std::clamp(filled, 0, count);
    refreshTeam(_blue, _rows, filled, _blueRebuilds);
    refreshTeam(_enemy, _rows, filled, _enemyRebuilds);
}

// Compares by name in both directions, so a mere change of order does not rebuild the list. With A
// and B shown and A and C on the side, C is not listed and the rebuild starts.
void ScreenSpecial::refreshTeam(Team& team, const std::vector<LobbyPlayerRow>& rows, int filled, int& rebuilds) {
    SkinListBox& list = *team.list;
    const auto listed = [&](const std::string& name) {
        for (int i = 0; i < list.getCount(); ++i)
            if (list.getItem(i)->text == name) return true;
        return false;
    };
    const auto onSide = [&](const std::string& name) {
        for (int i = 0; i < filled; ++i)
            if (rows[size_t(i)].side == team.side && rows[size_t(i)].name == name) return true;
        return false;
    };
    bool differs = false;
    for (int i = 0; !differs && i < filled; ++i)
        differs = rows[size_t(i)].side == team.side && !listed(rows[size_t(i)].name);
    for (int i = 0; !differs && i < list.getCount(); ++i) differs = !onSide(list.getItem(i)->text);
    if (!differs) return;
    ++rebuilds;
    list.setRedraw(false);
    list.removeAll();
    int n = 0;
    for (int i = 0; i < filled; ++i) n += rows[size_t(i)].side == team.side;
    team.items.clear();
    // Sized in full before any address is taken, because a vector that grew while being filled
    // would move items the list already points to.
    team.items.resize(size_t(n));
    list.reserve(n);
    size_t at = 0;
    for (int i = 0; i < filled; ++i) {
        if (rows[size_t(i)].side != team.side) continue;
        SkinItem& item = team.items[at++];
        item.assign(team.look);
        item.text = rows[size_t(i)].name;
        list.addItem(&item);
    }
    list.setRedraw(true);
}

void ScreenSpecial::play(const char* side) {
    const int sel = _list.getCurSel();
    if (sel < 0 || size_t(sel) >= rows().size()) return;
    // Both buttons are greyed at once so a second click cannot send another choice; the next
    // update() decides their state afresh.
    _playEnemy.enable(true);
    _playBlue.enable(true);
    lobbyServices().selectPlayerSide(rows()[size_t(sel)].name, side);
}

bool ScreenSpecial::onButton(int id, int code) {
    if (code == skin::kClicked && (id == kPlayEnemyId || id == kPlayBlueId)) {
        play(id == kPlayEnemyId ? "Red" : "Blue");
        return false;
    }
    return ScreenMissionList::onButton(id, code);
}
