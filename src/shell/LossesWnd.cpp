/*
 * Sorts tally records into three categories and paints each with icons, labels, two totals and,
 * for a mission, a score. create reads the layout from the ini file and then calls load; reload
 * and paint do nothing until that layout is complete. load fetches kills or losses, of a mission
 * or of the career, as the two constructor flags choose, and builds parallel lists per category
 * that paint walks with one index.
 */
#include "shell/LossesWnd.h"

#include <algorithm>

#include "platform/log.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

LossesWnd::LossesWnd(bool killTally, bool mission)
    : PilotRecordPanel(killTally ? "KillTallyWnd" : "LossesWnd", 707), _killTally(killTally), _mission(mission) {}

bool LossesWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    static const char* const prefix[kKinds] = {"Air", "Grn", "Str"};
    static const char* const rects[kKinds] = {"rectAir", "rectGrn", "rectStr"};
    for (int k = 0; k < kKinds; ++k) {
        const std::string p = prefix[k];
        if (!readIniPoint(_pers[k], iniFile, _name, p + "Pers")) return false;
        // In the losses panel a failed read of the second or third Side point does not end create
        // here; the kill tally needs all three. The layout check further down still tests the
        // point.
        if (!readIniPoint(_side[k], iniFile, _name, p + "Side") && (k == 0 || _killTally)) return false;
        if (!readIniPoint(_score[k], iniFile, _name, p + "Score")) return false;
    }
    if (!readIniPoint(_iconSize, iniFile, _name, "IconSize")) return false;
    for (int k = 0; k < kKinds; ++k)
        if (!readIniRect(_rect[k], iniFile, _name, rects[k])) return false;
    for (int k = 0; k < kKinds; ++k)
        if (!readIniRect(_scoring[k], iniFile, _name, std::string(rects[k]) + "Scoring")) return false;
    for (int k = 0; k < kKinds; ++k)
        if (!isLayoutPoint(_pers[k]) || !isLayoutPoint(_side[k]) || !isLayoutPoint(_score[k]) || !isLayoutRect(_rect[k]) ||
            !isLayoutRect(_scoring[k]))
            return false;
    _noScoring = readString("wndPrefGameplay", "noScoring", 20);
    // Set only after every read and check has passed, so a failed create leaves it as it was.
    _laidOut = true;
    load();
    return true;
}

void LossesWnd::reload() {
    if (_laidOut) load();
}

// Multiplying before dividing makes neighbouring columns share an edge and leaves no gap: a width
// of 100 in three columns gives 0 to 33, 33 to 66 and 66 to 100. The 64-bit width keeps the
// product from overflowing. count must not be zero.
ui::Rect LossesWnd::column(const ui::Rect& r, int i, int count) {
    const int64_t w = int64_t(r.right) - r.left;
    return {int(r.left + i * w / count), r.top, int(r.left + (i + 1) * w / count), r.bottom};
}

void LossesWnd::load() {
    RecordServices& rs = recordServices();
    if (_mission) {
        _records = fetchRecords<SubcategoryTally>([&](SubcategoryTally* t, int& n) {
            // A null t asks for the count alone, so no groups are allocated or copied. Otherwise
            // the mission's groups are converted to the career's record type, and the code below
            // handles both alike.
            std::vector<KillGroup> g(t ? size_t(n) : 0);
            const bool ok = _killTally ? rs.getMissionKills(t ? g.data() : nullptr, n)
                                       : rs.getMissionLosses(t ? g.data() : nullptr, n);
            // Bounded by the buffer's size as well as by n, since the call may change n.
            for (size_t i = 0; t && ok && i < g.size() && int(i) < n; ++i)
                t[i] = {g[i].categoryNumber, g[i].subcategory, g[i].iconFile, g[i].first, g[i].second};
            return ok;
        });
        if (_killTally) rs.getMissionKillScores(_scores);
        else rs.getMissionLossScores(_scores);
    } else {
        _records = fetchRecords<SubcategoryTally>([&](SubcategoryTally* t, int& n) {
            return _killTally ? rs.getCareerKills(t, n) : rs.getCareerLosses(t, n);
        });
        ScoreTotals s;
        if (_killTally) rs.getCareerKillScores(s);
        else rs.getCareerLossScores(s);
        std::copy(s.values, s.values + 4, _scores);
    }
    // Emptied first because the loop below appends and adds; a reload would otherwise count the
    // records twice.
    for (Kind& k : _kinds) k = Kind{};
    const std::string res = shellServices().resourceDir();
    for (const SubcategoryTally& t : _records) {
        // Category numbers start at 1 and the array at 0. Records outside the three categories are
        // left out of both lists and totals.
        if (t.categoryNumber < 1 || t.categoryNumber > kKinds) continue;
        Kind& k = _kinds[size_t(t.categoryNumber - 1)];
        ++k.records;
        k.side += t.first;
        k.personal += t.second;
        SkinBitmap icon;
        if (!t.iconFile.empty()) icon.load(BitmapCache::shared(), res + t.iconFile);
        // An empty icon is added too, so that icons and labels keep the same index.
        k.icons.push_back(icon);
        // A first count of 3 and the subcategory "Tank" give "3xTank".
        k.labels.push_back(formatText("%dx%s", t.first, t.subcategory.c_str()));
        if (_mission) plat::log::info("debrief: %s %s", _killTally ? "kill tally" : "losses", k.labels.back().c_str());
    }
    // No category has more records than there are columns, so each label finds one. With no
    // columns the loop below does not run, which keeps a zero count away from column.
    for (const Kind& k : _kinds) _columns = std::max(_columns, k.records);
    for (int i = 0; i < kKinds; ++i)
        for (int c = 0; c < _columns; ++c) _kinds[size_t(i)].columns.push_back(column(_rect[i], c, _columns));
}

bool LossesWnd::destroy() {
    _records.clear();
    for (Kind& k : _kinds) k = Kind{};
    return PilotRecordPanel::destroy();
}

void LossesWnd::paint(g2::DC& dc) {
    if (!_laidOut) return;
    for (int ki = 0; ki < kKinds; ++ki) {
        const Kind& k = _kinds[size_t(ki)];
        dc.selectFont(ShellWnd::getFont(8));
        for (size_t i = 0; i < k.labels.size() && i < k.columns.size(); ++i) {
            const ui::Rect& col = k.columns[i];
            const SkinBitmap& icon = k.icons[i];
            int iconBottom = col.top;
            if (icon) {
                // Only an eighth of the icon's width is drawn, and half of that, a sixteenth, is
                // taken off the column's middle to centre it: a 256 wide icon is drawn 32 wide,
                // starting 16 left of the middle.
                const int w = icon.width() / 8;
                drawSlice(dc, icon, (col.left + col.right) / 2 - icon.width() / 16, col.top, w, icon.height());
                iconBottom = col.top + icon.height();
            }
            ui::Rect area{col.left, iconBottom, col.right, col.bottom};
            // Measuring alters the rectangle, hence the copy. The label is centred in the height
            // left under the icon, or starts at its top when it is too tall.
            ui::Rect measure = area;
            dc.drawText(k.labels[i], measure, g2::DT_WORDBREAK | g2::DT_CENTER | g2::DT_CALCRECT);
            const int spare = area.height() - measure.height();
            if (spare > 0) area.top += spare / 2;
            text(dc, k.labels[i], area, g2::DT_WORDBREAK | g2::DT_CENTER, kWhite);
        }
        dc.selectFont(ShellWnd::getFont(9));
        // The layout gives only a point for a number, so a box is made from it; DT_NOCLIP lets a
        // longer number run past its edge.
        const auto at = [](ui::Point p) { return ui::Rect{p.x, p.y, p.x + 200, p.y + 50}; };
        text(dc, formatText("%d", k.personal), at(_pers[ki]), g2::DT_SINGLELINE | g2::DT_LEFT | g2::DT_NOCLIP, kWhite);
        text(dc, formatText("%d", k.side), at(_side[ki]), g2::DT_SINGLELINE | g2::DT_LEFT | g2::DT_NOCLIP, kWhite);
        // The career panel stops here for each category: its scores are loaded but not painted.
        if (!_mission) continue;
        // A fourth score of -1 puts the no scoring text in place of the score in all three
        // categories.
        if (_scores[3] == -1) {
            ui::Rect area = _scoring[ki], measure = area;
            dc.drawText(_noScoring, measure, g2::DT_WORDBREAK | g2::DT_CENTER | g2::DT_CALCRECT);
            const int spare = area.height() - measure.height();
            if (spare > 0) area.top += spare / 2;
            text(dc, _noScoring, area, g2::DT_WORDBREAK | g2::DT_CENTER, kWhite);
        } else {
            text(dc, formatText("%d", _scores[ki]), at(_score[ki]), g2::DT_SINGLELINE | g2::DT_LEFT | g2::DT_NOCLIP,
                 kWhite);
        }
    }
}
