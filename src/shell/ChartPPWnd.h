#pragma once
// The bar chart of the kill-to-loss ratio of every aircraft type, with a "Total" bar.
#include "shell/ChartDialog.h"
#include "shell/StatWnd.h"

class ChartPPWnd : public ChartDialog {
public:
    enum Fill { Green, Red, NoLosses, Nothing };
    struct Bar {
        std::string name;
        double value = 0;
        int x = 0, width = 0, top = 0;
        Fill fill = Nothing;
        std::string label;
    };
    ChartPPWnd(const std::string& layoutFile, bool mission) : ChartDialog("ChartPPWnd", layoutFile, mission) {}
    // The bars over the inner rectangle with the bar width (none without aircraft).
    static std::vector<Bar> layoutBars(const std::vector<AircraftStat>& aircraft, double total, const plat::ui::Rect& inner,
                                       int barWidth, const ChartScale& scale);
    const std::vector<Bar>& bars() const { return _bars; }
    const ChartScale& scale() const { return _scale; }
    // The axis numbers drawn, bottom first.
    const std::vector<int>& axisValues() const { return _axis; }

protected:
    void initChart() override;

private:
    std::vector<Bar> _bars;
    ChartScale _scale;
    std::vector<int> _axis;
};
