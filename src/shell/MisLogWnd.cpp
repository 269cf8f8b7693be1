/*
 * Fills a two-column list with the mission's events, time on the left and text on the right. The
 * whole work is done once in create: it fetches the entries, reads the column offset and then
 * builds one item per entry from a common look.
 */
#include "shell/MisLogWnd.h"

#include "platform/log.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

MisLogWnd::~MisLogWnd() { MisLogWnd::destroy(); }

// Seconds are dropped and hours do not wrap at 24: 3725 gives "01:02", 90000 gives "25:00".
std::string MisLogWnd::logTime(int s) { return formatText("%02d:%02d", s / 3600, s % 3600 / 60); }

bool MisLogWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    const std::vector<DebriefEventLine> entries =
        fetchRecords<DebriefEventLine>([](DebriefEventLine* l, int& n) { return recordServices().getMissionLog(l, n); });
    const std::string offset = skin::readValue(iniFile, _name, "offset", 20);
    // A setting without a digit is refused here rather than parsed as a number.
    if (offset.empty() || offset.find_first_of("0123456789") == std::string::npos) return false;
    const int x = skin::parseInt(offset.c_str());
    if (!isLayoutSize(x)) return false;
    _list.setColumnOffset(x);
    const std::string root = shellServices().dataRoot();
    _look.load(BitmapCache::shared(), root, iniFile, "MisLogListItem");
    _list.create(window(), kListId, BitmapCache::shared(), root, iniFile, "MisLogList");
    _list.setRedraw(false);
    _items.clear();
    _list.reserve(int(entries.size()));
    for (const DebriefEventLine& e : entries) {
        auto item = std::make_unique<TwoColumnItem>();
        item->assign(_look);
        item->firstColumn = logTime(e.time());
        item->text = e.text();
        item->colorText = item->colorHighlightedText = e.tone() == 1 ? kKind1 : kOtherKind;
        plat::log::info("debrief: mission log %s %s", item->firstColumn.c_str(), item->text.c_str());
        _list.addItem(item.get());
        _items.push_back(std::move(item));
    }
    _list.fitItemHeights();
    // The list has no window to notify while the first row is selected, so this choice is not
    // reported as the user's.
    const ui::Handle notify = _list.setNotifyWnd(nullptr);
    if (!_items.empty()) _list.setCurSel(0);
    _list.setNotifyWnd(notify);
    _list.setRedraw(true);
    return true;
}

bool MisLogWnd::destroy() {
    // The list holds pointers to the items, so it is destroyed first.
    _list.destroy();
    _items.clear();
    return PilotRecordPanel::destroy();
}
