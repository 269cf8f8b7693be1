/*
 * Collects the loss causes once, when the dialog is created, and draws them as a labelled pie. The
 * stored causes are for one mission or the whole career; their percentages are adjusted before any
 * drawing. Painting builds the whole picture anew from this state and then copies it to the
 * window. Slices, outer labels and inner counts are tied together by one list of rim points,
 * filled while the slices are drawn.
 */
#include "shell/ChartDRWnd.h"

#include <cmath>
#include <cstdlib>

#include "kernel/CachedProfile.h"
#include "platform/log.h"
#include "shell/PilotRecordPanel.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// Rounds through text so that the sum is taken over the values as the labels show them. Three
// causes of 33.33 become 33.3 each, about 99.9 together, and the last is raised to about 33.4.
void ChartDRWnd::normalise(std::vector<PieCause>& causes) {
    if (causes.empty()) return;
    double sum = 0;
    for (PieCause& c : causes) {
        c.percentage = std::strtod(formatText("%.1f", c.percentage).c_str(), nullptr);
        sum += c.percentage;
    }
    if (sum != 100.0) causes.back().percentage += 100.0 - sum;
}

void ChartDRWnd::initChart() {
    RecordServices& rs = recordServices();
    if (_mission) {
        for (const LossCause& c :
             fetchRecords<LossCause>([&](LossCause* a, int& n) { return rs.getMissionLossCauses(a, n); }))
            _causes.push_back({c.name, c.count, c.percentage});
    } else {
        for (const DeathCauseEntry& c :
             fetchRecords<DeathCauseEntry>([&](DeathCauseEntry* a, int& n) { return rs.getCareerLossCauses(a, n); }))
            _causes.push_back({c.category, c.count, c.percentage});
    }
    normalise(_causes);
    bool ok = true;
    _diameter = readInteger("diameter", ok);
    // The inner rectangle is needed too, as it gives the pie its centre. When either is missing
    // the picture shows the background alone.
    _drawable = ok && isLayoutSize(_diameter) && _hasInner;
    if (!_drawable) plat::log::warning("chart: [%s] has no usable diameter, no pie drawn", _section.c_str());
}

void ChartDRWnd::render() {
    const int w = _background ? _background.width() : 0, h = _background ? _background.height() : 0;
    // Without a background there is no size to draw at, and the previous picture stays.
    if (w <= 0 || h <= 0) return;
    auto dc = g2::createMemoryDC(w, h);
    if (!dc) return;
    if (_picture) dc->drawBitmap(0, 0, w, h, *_picture, 0, 0);
    // Every paint comes through here; without clearing, the list would grow each time.
    _texts.clear();
    if (_drawable) {
        const int cx = (_inner.left + _inner.right) / 2, cy = (_inner.top + _inner.bottom) / 2, r = _diameter / 2;
        // Angles run counter-clockwise from three o'clock, because screen y grows downwards. With
        // centre (200, 150) and radius 100, a quarter turn gives (200, 50).
        const auto on = [&](double a) { return ui::Point{cx + int(r * std::cos(a)), cy - int(r * std::sin(a))}; };
        dc->setBkMode(g2::TRANSPARENT);
        const ui::Rect square{cx - r, cy - r, cx + r, cy + r};
        if (_causes.empty()) {
            char text[100];
            const std::string strings = shellServices().dataRoot() + "/DAT/strings.ini";
            getCachedProfileString("wndChartDR", "noPlanes", "", text, sizeof text, strings.c_str());
            dc->selectFont(ShellWnd::getFont(12));
            dc->setTextColour(0x0000FF);
            drawLabel(*dc, text, square, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER);
        } else {
            std::vector<ui::Point> anchors;
            double start = 0;
            g2::Pen pen{0, 1, false};
            dc->selectPen(&pen);
            for (size_t i = 0; i < _causes.size(); ++i) {
                const double span = _causes[i].percentage * kRadiansPerPercent;
                g2::Brush brush{kPalette[i % 9]};
                dc->selectBrush(&brush);
                // A whole circle is an ellipse, since a polygon would show an edge from the centre
                // to the rim. A span of zero or less draws no slice.
                if (_causes[i].percentage >= 100.0) {
                    dc->ellipse(square);
                } else if (span > 0) {
                    _points.clear();
                    _points.push_back({cx, cy});
                    // The rim is cut into pieces of about 0.05 radians, at least two. A share of
                    // 25% spans 1.5708, giving 31 steps and 33 points with the centre.
                    const int steps = std::max(2, int(span / 0.05));
                    for (int k = 0; k <= steps; ++k) _points.push_back(on(start + span * k / steps));
                    dc->polygon(_points.data(), int(_points.size()));
                }
                // Added for undrawn slices as well, so that anchors and causes keep the same
                // index.
                anchors.push_back(on(start + span / 2));
                start += span;
            }
            dc->selectFont(ShellWnd::getFont(8));
            dc->setTextColour(0xFFFFFF);
            for (size_t i = 0; i < _causes.size(); ++i) {
                const std::string label = formatText("%s\r\n%.1f%%", _causes[i].name.c_str(), _causes[i].percentage);
                // This call only measures: it sets the height the label needs when wrapped at a
                // width of 100.
                ui::Rect m{0, 0, 100, 0};
                dc->drawText(label, m, g2::DT_WORDBREAK | g2::DT_CENTER | g2::DT_CALCRECT);
                const ui::Point a = anchors[i];
                const int lw = 100, lh = m.height();
                // The label is placed away from the centre. With centre (200, 150), anchor (120,
                // 80) and height 30, its corner is (20, 50).
                const int left = a.x < cx ? a.x - lw : a.x, top = a.y < cy ? a.y - lh : a.y;
                drawLabel(*dc, label, {left, top, left + lw, top + lh}, g2::DT_WORDBREAK | g2::DT_CENTER);
            }
            dc->setTextColour(0x2D332E);
            for (size_t i = 0; i < _causes.size(); ++i) {
                // The count sits halfway between centre and rim, its box ending at that point;
                // DT_NOCLIP lets a long number run over the sides.
                const ui::Point m{(cx + anchors[i].x) / 2, (cy + anchors[i].y) / 2};
                ui::Rect t{m.x - 50, m.y - 20, m.x + 50, m.y};
                drawLabel(*dc, formatText("Total-%d", _causes[i].count), t,
                          g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_BOTTOM | g2::DT_NOCLIP);
            }
            dc->selectBrush(nullptr);
            dc->selectPen(nullptr);
        }
    }
    _paint = dc->selectedBitmap();
}

void ChartDRWnd::paint() {
    render();
    if (!_paint) return;
    if (auto dc = g2::getWindowDC(window())) dc->drawBitmap(0, 0, _paint->width(), _paint->height(), *_paint, 0, 0);
    ui::gdiChanged();
}
