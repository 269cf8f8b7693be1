/*
 * Shows how an ordinary mission ended: a picture and list chosen by the verdict, the result lines,
 * and five score figures. create does the fetching and keeps the summary, so paint only formats
 * stored numbers and needs no further call to the record services. The list box works on plain
 * pointers to rows that the panel owns, which sets the order in which the two are filled and torn
 * down.
 */
#include "shell/SummaryWnd.h"

#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// Members are destroyed in reverse order, so _items would go before _list; the explicit call takes
// the list down while its rows still exist.
SummaryWnd::~SummaryWnd() { SummaryWnd::destroy(); }

std::pair<const char*, const char*> SummaryWnd::verdict(const DebriefSummary& s) {
    // The summary's neutral flag: a mission without a pass or fail verdict.
    if (s.multiplayer) return {"SummaryListNeutral", "bmpNeutral"};
    // Reached only when the neutral flag is clear; that flag wins over a pass.
    if (s.passed) return {"SummaryListPassed", "bmpPassed"};
    return {"SummaryListFail", "bmpFailed"};
}

bool SummaryWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    _summary = DebriefSummary{};
    _decided = recordServices().getMissionSummary(_summary);
    // The order must match the Rect enumerators, because the loop below uses the same index for
    // the key and for the rectangle paint looks up.
    static const char* const keys[kRects] = {"MissionRect",      "DebriefRect", "KillScoreRect",  "LossPenaltyRect",
                                             "MissionBonusRect", "PenaltyRect", "TotalScoreRect"};
    // One missing or unacceptable rectangle ends create before the list is made and before
    // _laidOut is set.
    for (int i = 0; i < kRects; ++i)
        if (!readIniRect(_rects[i], iniFile, _name, keys[i]) || !isLayoutRect(_rects[i])) return false;
    _noScoring = readString("wndPrefGameplay", "noScoring", 19);
    _list.setColumnOffset(0);
    const std::string root = shellServices().dataRoot();
    _look.load(BitmapCache::shared(), root, iniFile, "SummaryListItem");
    const auto [listSection, backKey] = verdict(_summary);
    _listSection = listSection;
    const std::string back = skin::readValue(iniFile, _name, backKey, 260);
    _list.create(window(), kListId, BitmapCache::shared(), root, iniFile, _listSection);
    if (!back.empty()) _background.load(BitmapCache::shared(), root + back);
    _list.setRedraw(false);
    std::vector<DebriefEventLine> lines;
    if (_decided)
        lines = fetchRecords<DebriefEventLine>(
            [](DebriefEventLine* l, int& n) { return recordServices().getMissionSummaryLines(l, n); });
    const auto colour = [](int kind) { return kind == 1 ? kKind1 : kOtherKind; };
    _items.clear();
    _list.reserve(int(lines.size()) + 1);
    const auto add = [&](const std::string& text, int kind) {
        auto item = std::make_unique<TwoColumnItem>();
        item->assign(_look);
        item->text = text;
        item->colorText = item->colorHighlightedText = colour(kind);
        // The list gets the address, the vector the ownership. Moving the unique_ptr, or a growing
        // vector, leaves the item itself in place, so the address stays good.
        _list.addItem(item.get());
        _items.push_back(std::move(item));
    };
    // The result text is added even when there are no event lines, so row 0 exists for the
    // selection below; it is also the extra one in reserve.
    add(_summary.resultText, _summary.resultCode);
    for (const DebriefEventLine& l : lines) add(l.text(), l.tone());
    _list.fitItemHeights();
    // With the notify window taken away, the first selection is made without telling the parent;
    // the old handle is put back afterwards.
    const ui::Handle notify = _list.setNotifyWnd(nullptr);
    _list.setCurSel(0);
    _list.setNotifyWnd(notify);
    _list.setRedraw(true);
    _laidOut = true;
    return true;
}

// The list goes first because it still points to the rows that _items frees.
bool SummaryWnd::destroy() {
    _list.destroy();
    _items.clear();
    return PilotRecordPanel::destroy();
}

void SummaryWnd::paint(g2::DC& dc) {
    if (!_laidOut) return;
    dc.selectFont(ShellWnd::getFont(9));
    const uint32_t right = g2::DT_SINGLELINE | g2::DT_RIGHT;
    text(dc, formatText("%d", _summary.killTotal), _rects[KillScoreRect], right, kWhite, true);
    text(dc, formatText("%d", _summary.lossTotal), _rects[LossPenaltyRect], right, kWhite, true);
    text(dc, formatText("%d", _summary.missionBonus), _rects[MissionBonusRect], right, kWhite, true);
    // A factor of zero or less shows the configured text instead of a number.
    text(dc, _summary.scoreFactor <= 0 ? _noScoring : formatText("%d", _summary.scoreFactor), _rects[PenaltyRect], right,
         kWhite, true);
    text(dc, formatText("%d", _summary.score), _rects[TotalScoreRect], right, kWhite, true);
}
