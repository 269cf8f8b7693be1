/*
 * Shows eight career figures for one mission category at a time, the category being picked in a
 * list. Records are fetched into _stats, fill() makes one list row per record in the same order,
 * and so a row number is also an index into _stats. A list notification arrives in onMessage, goes
 * to onListSelect, which sets _shown and repaints, and paint draws the figures of that record.
 * _shown is negative while no record is shown.
 */
#include "shell/MissionStatisticsWnd.h"

#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {
std::vector<MissionSetStats> fetchStats() {
    return fetchRecords<MissionSetStats>(
        [](MissionSetStats* s, int& n) { return recordServices().getMissionCategoryStats(s, n); });
}
}  // namespace

MissionStatisticsWnd::~MissionStatisticsWnd() { MissionStatisticsWnd::destroy(); }

// Whole hours drop out: 3725 gives 125 / 60 = 2 minutes and 5 seconds, "02:05". For -1 the minutes
// divide to 0 and the seconds stay -1, hence the correction below.
std::string MissionStatisticsWnd::successTime(int t) {
    const int minutes = t % 3600 / 60;
    int seconds = t % 60;
    if (seconds == -1) seconds = 0;
    return formatText("%02d:%02d", minutes, seconds);
}

// The order must match both Figure and the key table in create, since all three are used by index.
// A value of -1 prints as "--", except in the sortie count and the two times.
std::vector<std::string> MissionStatisticsWnd::figures(const MissionSetStats& s) {
    const auto f1 = [](float v) { return v == -1.0f ? std::string("--") : formatText("%.1f", double(v)); };
    const auto d = [](int v) { return v == -1 ? std::string("--") : formatText("%d", v); };
    return {formatText("%d", s.played), successTime(s.averagePassedTime), successTime(s.bestPassedTime),
            f1(s.airKillsPerMission), d(s.passPercentage), d(s.mostAirKills), f1(s.groundKillsPerMission),
            d(s.mostGroundKills)};
}

bool MissionStatisticsWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    _stats = fetchStats();
    static const char* const keys[kFigures] = {
        "TotalSortiesFlownRect",      "AverageMissionSuccessTimeRect", "MinimumMissionSuccessTimeRect",
        "AverageAAKilsPerMissionRect", "MissionSuccessPercentageRect",  "MaximumAAKilsPerMissionRect",
        "AverageAGKilsPerMissionRect", "MaximumAGKilsPerMissionRect"};
    // The key strings are looked up exactly as spelled, so they must agree with the layout file.
    for (int i = 0; i < kFigures; ++i) readIniRect(_rects[i], iniFile, _name, keys[i]);
    const std::string root = shellServices().dataRoot();
    _list.create(window(), kListId, BitmapCache::shared(), root, iniFile, "MissionCategoryList");
    _look.load(BitmapCache::shared(), root, iniFile, "MissionCategoryListItem");
    fill();
    return true;
}

void MissionStatisticsWnd::fill() {
    // The list is emptied before _items because its rows were added as raw pointers to the items
    // that _items owns.
    _list.removeAll();
    _items.clear();
    _shown = -2;
    _list.setRedraw(false);
    _list.reserve(int(_stats.size()));
    for (const MissionSetStats& s : _stats) {
        auto item = std::make_unique<SkinItem>();
        item->assign(_look);
        item->text = s.name;
        _list.addItem(item.get());
        _items.push_back(std::move(item));
    }
    _list.setRedraw(true);
    if (!_stats.empty()) {
        _list.setCurSel(0);
        // Set along with the selection, so a later notification for row 0 is not taken as a
        // change.
        _shown = 0;
    }
}

void MissionStatisticsWnd::reload() {
    _stats = fetchStats();
    if (_list.window()) fill();
}

bool MissionStatisticsWnd::destroy() {
    // The list goes first, while the items its rows were added from still exist.
    _list.destroy();
    _items.clear();
    return PilotRecordPanel::destroy();
}

bool MissionStatisticsWnd::onListSelect(int id, int code) {
    if (id != kListId || code != skin::kSelectionChanged) return false;
    const int sel = _list.getCurSel();
    // A missing selection or the row already shown causes no repaint.
    if (sel < 0 || sel >= int(_stats.size()) || sel == _shown) return false;
    _shown = sel;
    paintNow();
    return true;
}

void MissionStatisticsWnd::paint(g2::DC& dc) {
    if (_shown < 0 || _shown >= int(_stats.size())) return;
    dc.selectFont(ShellWnd::getFont(9));
    const std::vector<std::string> f = figures(_stats[size_t(_shown)]);
    for (int i = 0; i < kFigures; ++i)
        text(dc, f[size_t(i)], _rects[i], g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER, kWhite);
}

intptr_t MissionStatisticsWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // lParam carries the list's handle and the low 16 bits of wParam the notification code.
    if (message == int(skin::kListNotify) && lParam) {
        onListSelect(ui::getId(ui::Handle(lParam)), int(uintptr_t(wParam) & 0xFFFF));
        return 0;
    }
    return PilotRecordPanel::onMessage(message, wParam, lParam);
}
