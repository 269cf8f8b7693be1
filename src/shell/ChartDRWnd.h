#pragma once
// The pie chart of the causes of the pilot's losses; drawn afresh on every paint.
#include "shell/ChartDialog.h"

struct PieCause {
    std::string name;
    int count = 0;
    double percentage = 0;
};

class ChartDRWnd : public ChartDialog {
public:
    static constexpr double kRadiansPerPercent = 0.06283185307;
    static constexpr plat::gfx2d::Colour kPalette[9] = {0x0000FF, 0x00FFFF, 0x00FF80, 0xFF00FF, 0xFF0000,
                                                        0x408080, 0x0080FF, 0x808000, 0x80FF80};
    ChartDRWnd(const std::string& layoutFile, bool mission) : ChartDialog("ChartDRWnd", layoutFile, mission) {}
    // Percentages to one decimal; the last takes what is missing from or beyond 100.
    static void normalise(std::vector<PieCause>& causes);
    const std::vector<PieCause>& causes() const { return _causes; }
    // Paints the pie into a picture the size of the background (kept in lastPaint).
    void render();
    const plat::gfx2d::BitmapPtr& lastPaint() const { return _paint; }

protected:
    void initChart() override;
    void paint() override;

private:
    std::vector<PieCause> _causes;
    int _diameter = 0;
    bool _drawable = false;
    plat::gfx2d::BitmapPtr _paint;
    std::vector<plat::ui::Point> _points;
};
