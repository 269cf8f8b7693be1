#pragma once
// The mission results table: one row per mission set, one cell per mission, passed, failed or
// not flown.
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"
#include "ui/SkinBitmap.h"

class PilotRecordsWnd : public PilotRecordPanel {
public:
    enum Cell { None, Pass, Fail, Empty };
    struct PlacedCell {
        int x, y;
        Cell cell;
    };
    PilotRecordsWnd() : PilotRecordPanel("PilotRecordsWnd", 1204) {}
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    void paint(plat::gfx2d::DC& dc) override;
    void reload() override;
    // Where each record goes and what it shows, in record order.
    static std::vector<PlacedCell> layoutCells(const std::vector<MissionResultEntry>& results, plat::ui::Point leftTop,
                                               plat::ui::Point cellSize);
    const std::vector<PlacedCell>& lastCells() const { return _cells; }

private:
    std::vector<MissionResultEntry> _results;
    plat::ui::Point _leftTop, _cellSize;
    bool _laidOut = false;
    SkinBitmap _pass, _fail, _none;
    std::vector<PlacedCell> _cells;
};
