/*
 * Draws one bar for each aircraft type and a last one for the total, with labels above, names
 * below and axis numbers at the side. initChart fetches the statistics, derives the vertical scale
 * from the ratios and hands both to layoutBars, which turns them into pixel positions without
 * drawing. The bars are kept before the picture is checked, so they can be read even when nothing
 * could be drawn. The bar width is that of the green tile.
 */
#include "shell/ChartPPWnd.h"

#include <algorithm>

#include "kernel/CachedProfile.h"
#include "shell/PilotRecordPanel.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// Gives n + 1 bars for n aircraft. An empty list returns first, which also keeps the division by n
// below from dividing by zero.
std::vector<ChartPPWnd::Bar> ChartPPWnd::layoutBars(const std::vector<AircraftStat>& aircraft, double total,
                                                    const ui::Rect& inner, int w, const ChartScale& scale) {
    std::vector<Bar> out;
    if (aircraft.empty() || !scale.valid) return out;
    const int n = int(aircraft.size());
    // The n gaps share what n + 1 bars leave free: an inner width of 500 with bars of 40 and three
    // aircraft gives (500 - 160) / 3 = 113, so the bars start at 0, 153, 306 and 459. The gap
    // turns negative, and the bars overlap, when they do not fit.
    const int gap = int((int64_t(inner.right) - int64_t(n + 1) * w - inner.left) / n);
    for (int i = 0; i <= n; ++i) {
        Bar b;
        b.name = i < n ? aircraft[size_t(i)].name : "Total";
        b.value = i < n ? double(aircraft[size_t(i)].ratio) : total;
        b.x = inner.left + i * (w + gap);
        b.width = w;
        b.top = inner.bottom - toPixel(scale.unitsPerValue * std::max(0.0, b.value));
        // Negative ratios are marks, not heights: exactly -1 selects the text for no losses, other
        // negative values get neither bar nor label. Zero counts as red but has no height.
        b.fill = b.value >= 1.0 ? Green : b.value >= 0.0 ? Red : b.value == -1.0 ? NoLosses : Nothing;
        if (b.fill == Green || b.fill == Red) b.label = formatText("%.2g", b.value);
        out.push_back(b);
    }
    return out;
}

void ChartPPWnd::initChart() {
    AircraftStat totals;
    const std::vector<AircraftStat> aircraft = StatWnd::fetchAircraft(_mission, totals);
    const std::string root = shellServices().dataRoot();
    SkinBitmap green, red;
    const std::string g = skin::readValue(_layoutFile, _section, "bmpGreen", 260);
    const std::string r = skin::readValue(_layoutFile, _section, "bmpRed", 260);
    if (!g.empty()) green.load(BitmapCache::shared(), root + g);
    if (!r.empty()) red.load(BitmapCache::shared(), root + r);
    bool ok = true;
    const int lines = readInteger("totalYLines", ok);
    const int numbersX = readInteger("numbersXPosition", ok);
    if (!ok || !_hasInner || !inLayoutRange(numbersX)) return;
    std::vector<double> values;
    for (const AircraftStat& a : aircraft) values.push_back(a.ratio);
    _scale = verticalScale(_inner.height(), lines, lines - 1, values);
    if (!_scale.valid) return;
    _bars = layoutBars(aircraft, totals.ratio, _inner, green.width(), _scale);
    if (!_picture) return;
    auto dc = g2::DC::forBitmap(_picture);
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(0xFFFFFF);
    dc->selectFont(ShellWnd::getFont(9));
    const int baseline = _inner.bottom;
    char noLosses[20];
    const std::string strings = root + "/DAT/strings.ini";
    getCachedProfileString("wndChartFL", "noLosses", "", noLosses, sizeof noLosses, strings.c_str());
    for (const Bar& b : _bars) {
        const SkinBitmap& tile = b.fill == Green ? green : red;
        // A tile without height would never move y, so the loop needs the height check.
        if ((b.fill == Green || b.fill == Red) && tile && tile.height() > 0) {
            // Full tiles up from the baseline, the topmost cut to what is left, from its lower rows.
            for (int y = baseline; y > b.top;) {
                // With tiles 32 high a bar of 70 takes 32, 32 and then 6.
                const int h = std::min(tile.height(), y - b.top);
                const ui::Rect s = tile.getRect();
                dc->drawBitmap(b.x, y - h, b.width, h, *tile.bitmap(), s.left, s.bottom - h);
                y -= h;
            }
        }
        if (!b.label.empty()) {
            ui::Rect t{b.x - 20, b.top - 10 - 20, b.x + b.width + 20, b.top - 10};
            drawLabel(*dc, b.label, t, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_BOTTOM);
        } else if (b.fill == NoLosses) {
            ui::Rect t{b.x, baseline - 35, b.x + b.width, baseline};
            drawLabel(*dc, noLosses, t, g2::DT_WORDBREAK | g2::DT_CENTER);
        }
        ui::Rect n{b.x - 20, baseline + 3, b.x + b.width + 20, baseline + 23};
        drawLabel(*dc, b.name, n, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_TOP);
    }
    dc->setTextColour(0x2D332E);
    for (int i = 0; i <= _scale.lines; ++i) {
        const int v = i * _scale.step, y = baseline - i * _scale.unitsPerLine;
        ui::Rect t{numbersX - 50, y - 10, numbersX, y + 10};
        drawLabel(*dc, formatText("%d", v), t, g2::DT_SINGLELINE | g2::DT_RIGHT | g2::DT_VCENTER);
        _axis.push_back(v);
    }
}
