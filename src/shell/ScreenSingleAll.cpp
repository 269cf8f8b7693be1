/*
 * Lists the missions of four sets one after another, the first row of each set drawn with a title
 * look. fillList gathers all rows first, so it knows the total before it reserves space or reports
 * an empty list.
 */
#include "shell/ScreenSingleAll.h"

#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"

ScreenSingleAll::ScreenSingleAll(ShellWnd& shell) : ScreenSingle(shell) {
    setSet(8, 4);
    static const char* const kSetNames[kSets] = {"Single", "Future1", "Future2", "MyMissions"};
    BitmapCache* cache = BitmapCache::shared();
    const std::string root = shellServices().dataRoot();
    for (int i = 0; i < kSets; ++i) {
        // For i = 1 the sections are TitleFuture1Item, TitleFuture1ItemPassed and
        // TitleFuture1ItemFailed.
        const std::string title = std::string("Title") + kSetNames[i] + "Item";
        _titleLooks[size_t(i)].load(cache, root, layoutPath, title);
        _titlePassedLooks[size_t(i)].load(cache, root, layoutPath, title + "Passed");
        _titleFailedLooks[size_t(i)].load(cache, root, layoutPath, title + "Failed");
    }
}

bool ScreenSingleAll::fillList() {
    clearList();
    ShellServices& s = shellServices();
    const bool client = isClient();
    std::array<std::vector<MissionListRow>, kSets> sets;
    size_t total = 0;
    for (int i = 0; i < kSets; ++i) {
        // For a client the last set comes from the host, as names only.
        if (client && i == 3) {
            std::vector<std::string> names;
            if (s.getHostMissionCount() > 0) s.copyHostMissionNames(names);
            for (const std::string& n : names) {
                MissionListRow row;
                row.name = n;
                sets[size_t(i)].push_back(row);
            }
        } else {
            sets[size_t(i)] = fetchRows(shellnames::SINGLE_MISSION_SETS[size_t(i)]);
        }
        total += sets[size_t(i)].size();
    }
    if (total == 0) {
        showNoInfo();
        finishList();
        return false;
    }
    _rows.reserve(total);
    _items.reserve(total);
    _list.reserve(int(total));
    std::string preselect;
    if (!client) s.findMissionFile(preselect);
    int selected = 0;
    for (int i = 0; i < kSets; ++i) {
        bool first = true;
        for (MissionListRow& row : sets[size_t(i)]) {
            const SkinItem* look = &lookOf(row);
            if (first) {
                look = !row.played ? &_titleLooks[size_t(i)]
                                   : (row.passed ? &_titlePassedLooks[size_t(i)] : &_titleFailedLooks[size_t(i)]);
                first = false;
            }
            addItem(*look, row.name);
            // _rows.size() is read before the row is added, so it is this row's index. Without a
            // match row 0 stays selected; with duplicates the last one wins.
            if (!client && row.name == preselect) selected = int(_rows.size());
            _rows.push_back(std::move(row));
        }
    }
    // The list is given addresses of elements in _items, so it is filled only after the vector has
    // stopped growing.
    for (SkinItem& item : _items) _list.addItem(&item);
    _list.setCurSel(selected);
    finishList();
    return true;
}
