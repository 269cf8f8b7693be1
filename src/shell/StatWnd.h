#pragma once
// Figures per aircraft type with their totals, and the buttons that open the statistics charts;
// for the career (pilot records) or the last mission (debriefing, no line chart).
#include <vector>

#include "shell/PilotRecordPanel.h"
#include "ui/SkinButton.h"

// One aircraft type as the panel and the bar chart read it (the career's and the mission's
// records brought to one form); the totals use the same form with an empty name.
struct AircraftStat {
    std::string name;
    int time = 0;      // seconds
    int kills = 0;     // -1 shows as "--"
    float ratio = -1;  // kills per loss, -1 without losses
};

class StatWnd : public PilotRecordPanel {
public:
    static constexpr int kPP = 200, kDR = 201, kFL = 202;
    explicit StatWnd(bool mission) : PilotRecordPanel("StatWnd", 710), _mission(mission) {}
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override;
    void reload() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    // Opens the chart of a button modally; false for another id.
    virtual bool openChart(int id);

    static std::vector<AircraftStat> fetchAircraft(bool mission, AircraftStat& totals);
    // "%03d:%02d" from 100 hours on, else "%02d:%02d:%02d".
    static std::string controlTime(int seconds);
    static std::string totalTime(int seconds);
    bool mission() const { return _mission; }
    SkinButton& button(int id) { return id == kPP ? _pp : id == kDR ? _dr : _fl; }
    const std::vector<AircraftStat>& aircraft() const { return _aircraft; }

private:
    bool _mission;
    bool _laidOut = false;
    plat::ui::Point _leftTop, _cell;
    plat::ui::Rect _tfh, _tk, _tklr;
    int _yPlaneName = 0;
    std::vector<AircraftStat> _aircraft;
    AircraftStat _totals;
    SkinButton _pp, _dr, _fl;
};
