/*
 * Brings the per-aircraft records of the career or of the last mission to one form and paints them
 * as a table, one column per aircraft type, with the totals in three rectangles of their own.
 * create reads the layout, fetches the figures and makes the chart buttons; paint works from the
 * stored figures until reload fetches them again. A click on a button arrives in onMessage and
 * opens a chart modally. The mission flag given to the constructor picks the source and rules out
 * the line chart.
 */
#include "shell/StatWnd.h"

#include "shell/ChartDRWnd.h"
#include "shell/ChartFLWnd.h"
#include "shell/ChartPPWnd.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// For the career the ratio per type is worked out here: 7 kills and 2 losses give 3.5. Without
// losses it becomes -1, which avoids dividing by zero and which paint shows as "--".
std::vector<AircraftStat> StatWnd::fetchAircraft(bool mission, AircraftStat& totals) {
    RecordServices& rs = recordServices();
    std::vector<AircraftStat> out;
    totals = AircraftStat{};
    if (mission) {
        for (const ControlledObject& o : fetchRecords<ControlledObject>(
                 [&](ControlledObject* a, int& n) { return rs.getMissionAircraftStats(a, n); }))
            out.push_back({o.displayName, o.controlTime, o.kills, o.killsPerLoss});
        ControlTotals t;
        // When the call fails, the totals keep the defaults set above, so the ratio stays at -1.
        if (rs.getMissionFlightTotals(t)) totals = {"", t.controlTime, t.kills, t.killsPerLoss};
    } else {
        for (const UsageEntry& u :
             fetchRecords<UsageEntry>([&](UsageEntry* a, int& n) { return rs.getCareerAircraftStats(a, n); }))
            out.push_back({u.displayName, u.controlTime, u.killsWhileUsing,
                           u.lossesWhileUsing > 0 ? float(u.killsWhileUsing) / float(u.lossesWhileUsing) : -1.0f});
        UsageTotals t;
        rs.getCareerFlightTotals(t);
        totals = {"", t.controlTime, t.killsWhileUsing, t.lossesWhileUsing > 0 ? t.ratio : -1.0f};
    }
    return out;
}

// The seconds are dropped once the hours need three digits: 359999 gives "99:59:59", 360000 gives
// "100:00".
std::string StatWnd::controlTime(int s) {
    if (s >= 100 * 3600) return formatText("%03d:%02d", s / 3600, s % 3600 / 60);
    return formatText("%02d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
}

std::string StatWnd::totalTime(int s) { return formatText("%02d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60); }

bool StatWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    if (!readIniPoint(_leftTop, iniFile, _name, "LeftTopPoint") || !readIniPoint(_cell, iniFile, _name, "CellSizePoint"))
        return false;
    if (!readIniRect(_tfh, iniFile, _name, "TFHRect") || !readIniRect(_tk, iniFile, _name, "TKRect") ||
        !readIniRect(_tklr, iniFile, _name, "TKLRRect"))
        return false;
    _aircraft = fetchAircraft(_mission, _totals);
    const std::string root = shellServices().dataRoot();
    _pp.create(window(), kPP, BitmapCache::shared(), root, iniFile, "PPButton");
    _dr.create(window(), kDR, BitmapCache::shared(), root, iniFile, "DRButton");
    // openChart refuses this id for a mission too, so the two conditions must stay alike.
    if (!_mission) _fl.create(window(), kFL, BitmapCache::shared(), root, iniFile, "FLButton");
    _yPlaneName = skin::readInt(iniFile, _name, "YPlaneName", 0);
    // paint draws nothing until this is true, so layout values outside the accepted range never
    // reach its column arithmetic.
    _laidOut = isLayoutSize(_cell.x) && isLayoutSize(_cell.y) && isLayoutPoint(_leftTop) && inLayoutRange(_yPlaneName) &&
               isLayoutRect(_tfh) && isLayoutRect(_tk) && isLayoutRect(_tklr);
    return true;
}

void StatWnd::reload() { _aircraft = fetchAircraft(_mission, _totals); }

// The buttons are children of the panel's window and go before it.
bool StatWnd::destroy() {
    _pp.destroy();
    _dr.destroy();
    _fl.destroy();
    _aircraft.clear();
    return PilotRecordPanel::destroy();
}

void StatWnd::paint(g2::DC& dc) {
    const uint32_t centred = g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER;
    dc.selectFont(ShellWnd::getFont(8));
    if (_laidOut) {
        for (size_t i = 0; i < _aircraft.size(); ++i) {
            const AircraftStat& a = _aircraft[i];
            // Columns run to the right: with a left edge of 100 and cells 60 wide, the third type
            // (i = 2) spans 220 to 280. The name fills the space between _yPlaneName and the top
            // of the cells; time, kills and ratio follow below it, one cell height apart.
            const int x = _leftTop.x + int(i) * _cell.x, r = x + _cell.x, y = _leftTop.y, h = _cell.y;
            text(dc, a.name, {x, _yPlaneName, r, y}, centred, kWhite);
            text(dc, controlTime(a.time), {x, y, r, y + h}, centred, kWhite);
            text(dc, a.kills == -1 ? "--" : formatText("%d", a.kills), {x, y + h, r, y + 2 * h}, centred, kWhite);
            text(dc, a.ratio == -1.0f ? "--" : formatText("%.2g", double(a.ratio)), {x, y + 2 * h, r, y + 3 * h},
                 centred, kWhite);
        }
    }
    if (!_laidOut) return;
    text(dc, totalTime(_totals.time), _tfh, centred, kWhite);
    text(dc, _totals.kills == -1 ? "--" : formatText("%d", _totals.kills), _tk, centred, kWhite);
    text(dc, _totals.ratio == -1.0f ? "--" : formatText("%.2g", double(_totals.ratio)), _tklr, centred, kWhite);
}

// The chart lives for the length of this call: doModal returns when the dialog is closed, and the
// pointer then frees it.
bool StatWnd::openChart(int id) {
    std::unique_ptr<ChartDialog> chart;
    if (id == kPP) chart = std::make_unique<ChartPPWnd>(_layoutFile, _mission);
    else if (id == kDR) chart = std::make_unique<ChartDRWnd>(_layoutFile, _mission);
    else if (id == kFL && !_mission) chart = std::make_unique<ChartFLWnd>(_layoutFile);
    if (!chart) return false;
    chart->doModal();
    return true;
}

intptr_t StatWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(skin::kButtonNotify)) {
        // lParam is the handle of the button that sent the message, and the low word of wParam
        // says what happened to it.
        const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
        if (int(uintptr_t(wParam) & 0xFFFF) == skin::kClicked && (id == kPP || id == kDR || id == kFL)) {
            openChart(id);
            return 0;
        }
        return 1;
    }
    return PilotRecordPanel::onMessage(message, wParam, lParam);
}
