#pragma once
// What was destroyed, by kind (aircraft, ground objects, structures): one icon and label per
// object class, the side's and the player's totals, and for a finished mission the scores. Kill
// tally or losses; the career or the last mission.
#include <array>
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"
#include "ui/SkinBitmap.h"

class LossesWnd : public PilotRecordPanel {
public:
    static constexpr int kKinds = 3;
    LossesWnd(bool killTally, bool mission);
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override;
    void reload() override;

    struct Kind {
        int records = 0, side = 0, personal = 0;
        std::vector<SkinBitmap> icons;
        std::vector<std::string> labels;
        std::vector<plat::ui::Rect> columns;
    };
    const Kind& kind(int k) const { return _kinds[size_t(k)]; }
    int columnCount() const { return _columns; }
    // Column i of count across the rectangle, integer division.
    static plat::ui::Rect column(const plat::ui::Rect& r, int i, int count);

private:
    void load();
    bool _killTally, _mission;
    std::vector<SubcategoryTally> _records;
    int _scores[4] = {};
    std::array<Kind, kKinds> _kinds;
    int _columns = 5;
    bool _laidOut = false;
    plat::ui::Point _pers[kKinds], _side[kKinds], _score[kKinds], _iconSize;
    plat::ui::Rect _rect[kKinds], _scoring[kKinds];
    std::string _noScoring;
};
