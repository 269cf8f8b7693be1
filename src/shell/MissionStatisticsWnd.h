#pragma once
// Figures per mission category of the current pilot's career, the category chosen in a list.
#include <memory>
#include <vector>

#include "debrief/CareerRecords.h"
#include "shell/PilotRecordPanel.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class MissionStatisticsWnd : public PilotRecordPanel {
public:
    static constexpr int kListId = 1209;
    enum Figure { Sorties, AverageTime, MinimumTime, AverageAA, SuccessPercentage, MaximumAA, AverageAG, MaximumAG, kFigures };
    MissionStatisticsWnd() : PilotRecordPanel("MissionStatisticsWnd", 1206) {}
    ~MissionStatisticsWnd() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    void paint(plat::gfx2d::DC& dc) override;
    void reload() override;
    virtual bool onListSelect(int id, int code);
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    // The eight figures of a record, in the order of Figure.
    static std::vector<std::string> figures(const MissionSetStats& s);
    // Minutes and seconds after whole hours; -1 shows as 00:00.
    static std::string successTime(int seconds);
    const plat::ui::Rect& rect(int f) const { return _rects[size_t(f)]; }
    int shown() const { return _shown; }
    SkinListBox& list() { return _list; }

private:
    void fill();
    std::vector<MissionSetStats> _stats;
    plat::ui::Rect _rects[kFigures];
    SkinItem _look;
    std::vector<std::unique_ptr<SkinItem>> _items;
    SkinListBox _list;
    int _shown = -2;
};
