/*
 * Fills a list control from the game database and reacts to the row chosen in it. Rows, items and
 * list entries run in parallel, so the list's selection is used directly as an index into _rows.
 * The list holds pointers to the items, which dictates the order of work: empty the list before
 * the items, and add items to it only when the vector has stopped growing. activate() does the
 * loading and the first fill; a selection then updates the pane and, on a session host, the game's
 * settings.
 */
#include "shell/ScreenMissionList.h"

#include "kernel/FileHelpers.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenMissionList::ScreenMissionList(ShellWnd& shell) : ScreenMissionBase(shell) {}

ScreenMissionList::~ScreenMissionList() {
    // The entry is removed only if it still points to this list, since another list may have been
    // registered under the same id meanwhile.
    auto it = shell.relayLists.find(kListId);
    if (it != shell.relayLists.end() && it->second == &_list) shell.relayLists.erase(it);
    _list.removeAll();
    _items.clear();
    _rows.clear();
    _infoPane.destroy();
    _list.destroy();
}

bool ScreenMissionList::isClient() const {
    ShellServices& s = shellServices();
    return s.isMultiplayer() && !s.isMultiplayerHost();
}

// The derived screen must have set layoutPath, _itemPrefix and _category by now. The three looks
// are loaded before fillList(), which copies them into the items.
bool ScreenMissionList::activate() {
    BitmapCache* cache = BitmapCache::shared();
    const std::string root = shellServices().dataRoot();
    _itemLook.load(cache, root, layoutPath, _itemPrefix + "Item");
    _itemPassedLook.load(cache, root, layoutPath, _itemPrefix + "ItemPassed");
    _itemFailedLook.load(cache, root, layoutPath, _itemPrefix + "ItemFailed");
    const ui::Handle parent = static_cast<ui::Handle>(shell.hwnd());
    _list.create(parent, kListId, cache, root, layoutPath, _itemPrefix + "List");
    shell.relayLists[kListId] = &_list;
    ui::Rect r;
    readIniRect(r, layoutPath, "General", "imageWndRect");
    _infoPane.create(parent, r.left, r.top, r.right, r.bottom, kPaneId, layoutPath, "MissionInfo");
    drawBackground();
    return fillList();
}

// Leaves redrawing off, so each call has to be followed by finishList(), even when no rows are
// found.
void ScreenMissionList::clearList() {
    _list.setRedraw(false);
    _list.removeAll();
    _items.clear();
    _rows.clear();
}

std::vector<MissionListRow> ScreenMissionList::fetchRows(const std::string& category) {
    ShellServices& s = shellServices();
    // The counts tell; the answers do not (the count call answers false with a count).
    int count = 0;
    s.getMissionList(nullptr, count, category);
    if (count <= 0) return {};
    std::vector<MissionListRow> rows(static_cast<size_t>(count));
    int filled = count;
    s.getMissionList(rows.data(), filled, category);
    // The second call may report another number than the first. With room for 5 rows and 3 filled,
    // 3 remain; a larger answer is cut to 5, so no row beyond the buffer is claimed.
    rows.resize(size_t(std::clamp(filled, 0, count)));
    return rows;
}

void ScreenMissionList::finishList() {
    _list.setRedraw(true);
    if (_list.window()) ui::enable(_list.window(), !isClient());
}

const SkinItem& ScreenMissionList::lookOf(const MissionListRow& row) const {
    if (!row.played) return _itemLook;
    return row.passed ? _itemPassedLook : _itemFailedLook;
}

void ScreenMissionList::addItem(const SkinItem& look, const std::string& text) {
    _items.emplace_back();
    SkinItem& item = _items.back();
    item.assign(look);
    item.text = text;
}

void ScreenMissionList::showNoInfo() { _infoPane.showInfo(_noMissionInfo); }

bool ScreenMissionList::fillList() {
    clearList();
    _rows = fetchRows(_category);
    if (_rows.empty()) {
        showNoInfo();
        finishList();
        return true;
    }
    // Reserving keeps the items from moving as they are added; the pointers are handed over in a
    // separate loop after the last one is in place.
    _items.reserve(_rows.size());
    _list.reserve(int(_rows.size()));
    std::string preselect;
    shellServices().findMissionFile(preselect);
    // The first row is selected when the current mission is not in the list. If its name occurs
    // twice, the later row wins.
    int selected = 0;
    for (size_t i = 0; i < _rows.size(); ++i) {
        addItem(lookOf(_rows[i]), _rows[i].name);
        if (_rows[i].name == preselect) selected = int(i);
    }
    for (SkinItem& item : _items) _list.addItem(&item);
    _list.setCurSel(selected);
    finishList();
    return true;
}

bool ScreenMissionList::onListSelect(int id, int code) {
    if (id != kListId) return false;
    ShellServices& s = shellServices();
    const int sel = _list.getCurSel();
    const bool valid = sel >= 0 && size_t(sel) < _rows.size();
    if (code == skin::kSelectionChanged) {
        if (!valid) {
            showNoInfo();
            _loadButton.enable(true);
            return false;
        }
        const MissionListRow& row = _rows[size_t(sel)];
        // Choices in these three categories are not sent to the other players.
        const bool mirrored = _category != shellnames::FUTURE_GERMANY && _category != shellnames::FUTURE_GRAND_CANYON &&
                              _category != shellnames::SINGLE_MISSION_SETS[4];
        const bool host = s.isMultiplayer() && s.isMultiplayerHost();
        // What goes out is the row's index, not the mission's name.
        if (mirrored && host) s.sendLobbyCommand(kListId, sel);
        const std::string picture = resourcePicture(row.briefSummaryFile);
        if (picture.empty() || !fileExists(picture)) {
            showNoInfo();
            _loadButton.enable(true);
        } else {
            _infoPane.showInfo(picture);
            _loadButton.enable(isClient() || !row.available);
        }
        // Runs whether or not a picture was found. The limits come last, after both resets, so
        // that they apply to the newly chosen mission.
        if (host) {
            s.resetMultiplayerGame();
            s.resetMultiplayerSides();
            s.applyMissionSideLimits(row.name);
        }
        if (_list.window()) ui::setFocus(_list.window());
    } else if (code == skin::kDoubleClicked && screenId != 13 && valid) {
        // A double click loads only a mission whose summary picture exists; the Load button goes
        // to loadSelected() without this test.
        const std::string picture = resourcePicture(_rows[size_t(sel)].briefSummaryFile);
        if (!picture.empty() && fileExists(picture)) loadSelected();
    }
    return false;
}

bool ScreenMissionList::loadSelected() {
    const int sel = _list.getCurSel();
    if (!_list.window() || sel < 0 || size_t(sel) >= _rows.size()) return false;
    // A refused mission causes the list to be read again, which replaces _rows, so the index must
    // not be used afterwards. The result is still true: false means only that there was no list
    // window or valid selection.
    if (!shellServices().checkMissionStatus(_rows[size_t(sel)].name)) fillList();
    return true;
}
