#pragma once
// The summary of an ordinary mission: the verdict picture and list, the result lines and the
// five score figures.
#include <memory>
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"
#include "shell/TwoColumnListBox.h"

class SummaryWnd : public PilotRecordPanel {
public:
    static constexpr int kListId = 716;
    static constexpr plat::gfx2d::Colour kKind1 = 0x00D1FF, kOtherKind = 0x00FF00;
    enum Rect { MissionRect, DebriefRect, KillScoreRect, LossPenaltyRect, MissionBonusRect, PenaltyRect, TotalScoreRect, kRects };
    SummaryWnd() : PilotRecordPanel("SummaryWnd", 706) {}
    ~SummaryWnd() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override;

    // The list section and the background key of a verdict.
    static std::pair<const char*, const char*> verdict(const DebriefSummary& s);
    const std::string& listSection() const { return _listSection; }
    const plat::ui::Rect& rect(int r) const { return _rects[r]; }
    TwoColumnListBox& list() { return _list; }
    const std::vector<std::unique_ptr<TwoColumnItem>>& items() const { return _items; }

private:
    DebriefSummary _summary;
    bool _decided = false, _laidOut = false;
    plat::ui::Rect _rects[kRects];
    std::string _noScoring, _listSection;
    TwoColumnItem _look;
    TwoColumnListBox _list;
    std::vector<std::unique_ptr<TwoColumnItem>> _items;
};
