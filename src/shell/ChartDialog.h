#pragma once
// The base of the statistics charts: a modal popup over its skinned background with an inner
// rectangle where the chart is laid out (its bottom the baseline) and two buttons that close it.
#include <algorithm>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

// A chart's vertical scale: grid lines, step per line, axis maximum, and pixels per unit.
struct ChartScale {
    int lines = 0, unitsPerLine = 0, step = 0, axisMax = 0;
    double unitsPerValue = 0.0;
    bool valid = false;
};

class ChartDialog : public AppWindow {
public:
    static constexpr int kClose = 100, kOk = 101;
    ChartDialog(std::string section, std::string layoutFile, bool mission);
    ~ChartDialog() override;
    // Builds the window and the chart (the modal loop not yet run); false when it exists.
    bool create();
    int doModal();
    void close(int result);
    bool closed() const { return _closed; }

    // A chart coordinate from a scaled value, kept within the layout range.
    static int toPixel(double v) { return int(std::clamp(v, -16384.0, 16384.0)); }
    // The vertical scale over a height: the largest value starts at start and is raised to any
    // value above it; no scale (and one log line) with fewer than one grid line.
    static ChartScale verticalScale(int height, int lines, double start, const std::vector<double>& values);

    const plat::ui::Rect& inner() const { return _inner; }
    const plat::gfx2d::BitmapPtr& picture() const { return _picture; }
    // The texts the chart drew, in order.
    const std::vector<std::string>& texts() const { return _texts; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    // The chart's own part of initialisation, after the base's.
    virtual void initChart() {}
    virtual void paint();
    void drawLabel(plat::gfx2d::DC& dc, const std::string& s, plat::ui::Rect r, uint32_t flags);
    int readInteger(const char* key, bool& ok) const;

    std::string _section, _layoutFile;
    bool _mission;
    SkinBitmap _background;
    plat::ui::Rect _inner;
    bool _hasInner = false;
    // The background with the bar or line chart drawn into it.
    plat::gfx2d::BitmapPtr _picture;
    std::vector<std::string> _texts;

private:
    SkinButton _closeButton, _okButton;
    bool _closed = false;
    int _result = 0;
};
