/*
 * Fills the mission list from the base class, or at a client from the names the host has sent.
 */
#include "shell/ScreenSingleMyMissions.h"

#include "shell/ShellServices.h"

ScreenSingleMyMissions::ScreenSingleMyMissions(ShellWnd& shell) : ScreenSingle(shell) { setSet(12, 3); }

bool ScreenSingleMyMissions::fillList() {
    if (!isClient()) return ScreenMissionList::fillList();
    clearList();
    ShellServices& s = shellServices();
    std::vector<std::string> names;
    if (s.getHostMissionCount() > 0) s.copyHostMissionNames(names);
    if (names.empty()) showNoInfo();
    _items.reserve(names.size());
    _list.reserve(int(names.size()));
    for (const std::string& name : names) {
        MissionListRow row;
        row.name = name;
        _rows.push_back(row);
        addItem(_itemLook, name);
    }
    // Item addresses are handed over only after the loop has added every row, so growth of _items
    // cannot leave the list with stale pointers.
    for (SkinItem& item : _items) _list.addItem(&item);
    finishList();
    return true;
}
