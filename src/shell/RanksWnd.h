#pragma once
// The current pilot's promotions, one row each: rank, its picture, the flight time and the
// mission of the promotion.
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"

class RanksWnd : public PilotRecordPanel {
public:
    RanksWnd() : PilotRecordPanel("RanksWnd", 1208) {}
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override;
    void reload() override;

    // A picture name with its four-character extension replaced by the suffix; a name without
    // one keeps its whole name ("a" gives "a" + suffix).
    static std::string pictureName(const std::string& file, const char* suffix);
    // "%02d:%02d", hours and minutes; the hours take more digits from 100 on.
    static std::string promotionTime(int seconds);
    // The picture files the last paint drew, by row.
    const std::vector<std::string>& drawnPictures() const { return _drawnPictures; }

private:
    std::vector<AwardEntry> _ranks;
    plat::ui::Point _leftTop;
    int _height = 0, _column[4] = {};
    bool _laidOut = false;
    std::vector<std::string> _drawnPictures;
};
