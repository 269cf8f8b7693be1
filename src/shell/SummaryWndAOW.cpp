/*
 * Fetches the players' scores once, when the panel is created, and fills a list box with one row
 * per player, copied from a common look.
 */
#include "shell/SummaryWndAOW.h"

#include "shell/RecordServices.h"
#include "shell/ShellServices.h"

namespace ui = plat::ui;

// Takes the list down before the members are destroyed, since _items would otherwise free the rows
// first.
SummaryWndAOW::~SummaryWndAOW() { SummaryWndAOW::destroy(); }

bool SummaryWndAOW::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    const std::vector<PlayerScore> players =
        fetchRecords<PlayerScore>([](PlayerScore* p, int& n) { return recordServices().getAllOutWarScores(p, n); });
    const std::string root = shellServices().dataRoot();
    _list.create(window(), kListId, BitmapCache::shared(), root, iniFile, "PlayerList");
    _list.setRedraw(false);
    _list.reserve(int(players.size()));
    _look.load(BitmapCache::shared(), root, iniFile, "PlayerListItem");
    _items.clear();
    for (const PlayerScore& p : players) {
        auto item = std::make_unique<PlayerScoreItem>();
        item->assign(_look);
        item->player = p.name;
        item->kills = p.kills;
        item->losses = p.deaths;
        // The list keeps a plain pointer; _items owns the row and must outlive the list's use of
        // it.
        _list.addItem(item.get());
        _items.push_back(std::move(item));
    }
    const ui::Handle notify = _list.setNotifyWnd(nullptr);
    // Unlike a mission summary, this list can be empty, and then nothing is selected.
    if (!_items.empty()) _list.setCurSel(0);
    _list.setNotifyWnd(notify);
    _list.setRedraw(true);
    return true;
}

bool SummaryWndAOW::destroy() {
    _list.destroy();
    _items.clear();
    return PilotRecordPanel::destroy();
}
