/*
 * Draws the career ratio as a line over flight hours, once, into the picture the base dialog
 * copies on each paint. The fetched points first set both scales, then become segments cut at the
 * value 1 so that each has one colour. Curve, value labels and axis numbers follow in that order.
 * With no losses to show, a text takes the place of the curve, while the axis numbers are still
 * drawn.
 */
#include "shell/ChartFLWnd.h"

#include <algorithm>

#include "kernel/CachedProfile.h"
#include "platform/log.h"
#include "shell/PilotRecordPanel.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// Up to 100 the maximum is rounded up to a full ten, so 41 gives 50 and 100 stays. Above that it
// is always the next hundred: 101 gives 200 and 200 gives 300. The cap keeps the additions from
// overflowing.
int ChartFLWnd::hourAxisMaximum(int h) {
    if (h <= 10) return 10;
    h = std::min(h, 1000000);
    if (h <= 100) return (h + 9) / 10 * 10;
    return h - h % 100 + 100;
}

std::vector<ChartFLWnd::Segment> ChartFLWnd::splitAtOne(ui::Point a, ui::Point b, int y1) {
    // Screen y grows downwards: above the value 1 is y < y1.
    const bool aAbove = a.y < y1, bAbove = b.y < y1;
    // Points on the line itself count as not above. Ends on different sides have different y, so
    // the division below never meets zero.
    if (aAbove == bAbove || a.y == b.y) return {{a, b, aAbove}};
    // Linear interpolation: from (0, 100) to (50, 50) with y1 = 80 the cut is at x = 20.
    const ui::Point c{a.x + (b.x - a.x) * (y1 - a.y) / (b.y - a.y), y1};
    return {{a, c, aAbove}, {c, b, bAbove}};
}

void ChartFLWnd::initChart() {
    RecordServices& rs = recordServices();
    const std::vector<FlightLevelRatio> points = fetchRecords<FlightLevelRatio>([&](FlightLevelRatio* p, int& n) {
        rs.getCareerRatioHistory(p, n);
        // The history call gives no result of its own, so the fetch is told it succeeded.
        return true;
    });
    bool ok = true;
    const int xLines = readInteger("totalXLines", ok);
    const int yLines = readInteger("totalYLines", ok);
    const int numbersX = readInteger("scaleYNumbersXPosition", ok);
    if (!ok || !_hasInner || !inLayoutRange(numbersX)) return;
    if (xLines < 2 || xLines > 1000) {
        plat::log::warning("chart: [%s] totalXLines %d is below 2, no chart drawn", _section.c_str(), xLines);
        return;
    }
    const int W = _inner.width(), baseline = _inner.bottom;
    // Takes the last point as the highest level, so the history has to come in ascending order.
    _hourAxis = hourAxisMaximum(points.empty() ? 10 : points.back().level);
    // The lines include both ends, so there is one interval fewer, which is why at least two are
    // required. A width of 500, 11 lines and 50 hours give 50 pixels and 5 hours per interval.
    const int unitsPerXLine = W / (xLines - 1), hourStep = _hourAxis / (xLines - 1);
    const double unitsPerHour = double(W) / _hourAxis;
    std::vector<double> values;
    for (const FlightLevelRatio& p : points) values.push_back(p.ratio);
    _scale = verticalScale(_inner.height(), yLines, 0.0, values);
    if (!_scale.valid || !_picture) return;
    const int y1 = baseline - int(_scale.unitsPerValue);
    auto dc = g2::DC::forBitmap(_picture);
    dc->setBkMode(g2::TRANSPARENT);
    const std::string strings = shellServices().dataRoot() + "/DAT/strings.ini";
    // A first ratio that truncates to -1 is treated like an empty history.
    if (points.empty() || int(points.front().ratio) == -1) {
        char text[20];
        getCachedProfileString("wndChartFL", "noLosses", "", text, sizeof text, strings.c_str());
        dc->selectFont(ShellWnd::getFont(10));
        dc->setTextColour(0xFFFFFF);
        ui::Rect box{_inner.left + 2, y1, _inner.left + unitsPerXLine - 2, baseline}, m = box;
        dc->drawText(text, m, g2::DT_WORDBREAK | g2::DT_CENTER | g2::DT_CALCRECT);
        // Centres the wrapped text vertically: a text 20 high in a box of 60 moves the top down by
        // 20.
        if (m.height() < box.height()) box.top += (box.height() - m.height()) / 2;
        drawLabel(*dc, text, box, g2::DT_WORDBREAK | g2::DT_CENTER);
    } else {
        UsageTotals totals;
        rs.getCareerFlightTotals(totals);
        const double totalHours = totals.controlTime / 3600.0;
        // The curve starts at hour 0 with the value 0, before the first point.
        ui::Point prev{_inner.left, baseline};
        int x = _inner.left;
        std::vector<ui::Point> at;
        for (size_t i = 0; i < points.size(); ++i) {
            // Each point stands at the end of its hour, but the last stands at the time actually
            // flown. With three points, 2.5 hours and 10 pixels per hour, they lie at 10, 20 and
            // 25.
            if (i + 1 < points.size()) x = _inner.left + toPixel(double(i + 1) * unitsPerHour);
            else x = _inner.left + toPixel((totalHours - double(i)) * unitsPerHour) + toPixel(double(i) * unitsPerHour);
            const ui::Point p{x, baseline - toPixel(_scale.unitsPerValue * points[i].ratio)};
            for (const Segment& s : splitAtOne(prev, p, y1)) _segments.push_back(s);
            at.push_back(p);
            prev = p;
        }
        const g2::Pen green{0x00FF00, 2, false}, red{0x0000FF, 2, false};
        for (const Segment& s : _segments) {
            dc->selectPen(s.green ? &green : &red);
            dc->moveTo(s.from.x, s.from.y);
            dc->lineTo(s.to.x, s.to.y);
        }
        // The pens are locals of this branch while dc lives on, so they are deselected before they
        // go.
        dc->selectPen(nullptr);
        dc->selectFont(ShellWnd::getFont(8));
        dc->setTextColour(0xFFFFFF);
        double last = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double r = points[i].ratio;
            // Skipped points also leave last unchanged, so the next label is compared with the
            // last one shown.
            if (r <= 0) continue;
            const ui::Point p = at[i];
            // A rising or equal value is labelled above its point and a falling one below: 1.5,
            // 0.8, 0.9 go above, below, above.
            const bool above = r >= last;
            ui::Rect box = above ? ui::Rect{p.x - 32, p.y - 22, p.x - 2, p.y - 2} : ui::Rect{p.x - 32, p.y + 2, p.x - 2, p.y + 22};
            drawLabel(*dc, formatText("%.2g", r), box, g2::DT_SINGLELINE | g2::DT_RIGHT | (above ? g2::DT_BOTTOM : 0));
            last = r;
        }
    }
    dc->selectFont(ShellWnd::getFont(9));
    dc->setTextColour(0x2D332E);
    for (int i = 0, x = _inner.left; i < xLines; ++i, x += unitsPerXLine) {
        ui::Rect box{x - 20, baseline + 13, x + 21, baseline + 33};
        drawLabel(*dc, formatText("%d", i * hourStep), box, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER);
    }
    // Counts one more than the lines, from 0 at the baseline up to the axis maximum: 5 lines with
    // step 3 read 0 to 15.
    for (int i = 0; i <= _scale.lines; ++i) {
        const int y = baseline - i * _scale.unitsPerLine;
        ui::Rect t{numbersX - 50, y - 10, numbersX, y + 10};
        drawLabel(*dc, formatText("%d", i * _scale.step), t, g2::DT_SINGLELINE | g2::DT_RIGHT | g2::DT_VCENTER);
    }
}
