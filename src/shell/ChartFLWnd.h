#pragma once
// The line chart of the kill-to-death ratio along the pilot's flight hours (career only): green
// above the ratio 1, red on or below it.
#include "shell/ChartDialog.h"

class ChartFLWnd : public ChartDialog {
public:
    struct Segment {
        plat::ui::Point from, to;
        bool green;
    };
    explicit ChartFLWnd(const std::string& layoutFile) : ChartDialog("ChartFLWnd", layoutFile, false) {}
    // The horizontal axis maximum for the last point's hour (10 without points).
    static int hourAxisMaximum(int lastHour);
    // A segment split where it crosses the height of the value 1 (y1: that height).
    static std::vector<Segment> splitAtOne(plat::ui::Point a, plat::ui::Point b, int y1);
    int hourAxis() const { return _hourAxis; }
    const std::vector<Segment>& segments() const { return _segments; }
    const ChartScale& scale() const { return _scale; }

protected:
    void initChart() override;

private:
    int _hourAxis = 0;
    ChartScale _scale;
    std::vector<Segment> _segments;
};
