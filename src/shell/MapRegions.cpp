/*
 * Works out which pixels a waypoint marker covers and draws markers, the legs between them and
 * inverted frames. polygon and circle turn a shape into one span per row, taking a pixel when its
 * centre lies inside, and marker picks the shape by type. drawLegOutside tests each point of a leg
 * against two such regions, while invertFrame changes the bitmap's pixels directly.
 */
#include "shell/MapRegions.h"

#include <algorithm>
#include <cmath>

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

bool MapRegion::contains(int x, int y) const {
    for (int i = 0; i < count; ++i) {
        const ui::Region::Span& s = spans[size_t(i)];
        if (s.y == y && x >= s.x0 && x < s.x1) return true;
    }
    return false;
}

// Fewer than three points give an empty region. Rows beyond kMaxRows are dropped by add, so a
// shape must not be taller than that.
MapRegion MapRegion::polygon(const ui::Point* pts, int n) {
    MapRegion out;
    if (n < 3) return out;
    int top = pts[0].y, bottom = pts[0].y;
    for (int i = 1; i < n; ++i) top = std::min(top, pts[i].y), bottom = std::max(bottom, pts[i].y);
    for (int y = top; y < bottom; ++y) {
        const double cy = y + 0.5;
        double lo = 0, hi = 0;
        int crossings = 0;
        for (int i = 0; i < n; ++i) {
            const ui::Point a = pts[i], b = pts[(i + 1) % n];
            // An edge counts only if its ends lie on different sides of the row's centre. Level
            // edges are thereby skipped, and the division below never meets zero.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            const double x = a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y);
            lo = crossings ? std::min(lo, x) : x, hi = crossings ? std::max(hi, x) : x;
            ++crossings;
        }
        // A convex marker has one pair per row; the outer pair is the winding fill of any.
        if (crossings >= 2) {
            // The span is half open: lo 2.3 and hi 5.5 give 2 and 5, so pixels 2 to 4.
            const int x0 = int(std::ceil(lo - 0.5)), x1 = int(std::ceil(hi - 0.5));
            if (x1 > x0) out.add(y, x0, x1);
        }
    }
    return out;
}

MapRegion MapRegion::circle(ui::Point c, int r) {
    MapRegion out;
    for (int dy = -r; dy < r; ++dy) {
        const double cy = dy + 0.5;
        // For radius 10 the top row has cy -9.5 and half about 3.12, so a centre at x 50 covers 47
        // to 52.
        const double half = std::sqrt(std::max(0.0, double(r) * r - cy * cy));
        const int x0 = int(std::ceil(c.x - half - 0.5)), x1 = int(std::ceil(c.x + half - 0.5));
        if (x1 > x0) out.add(c.y + dy, x0, x1);
    }
    return out;
}

// The casts drop the fraction: p at 100, 100 gives 93, 104, then 100, 91 and 107, 104.
void triangleCorners(ui::Point p, ui::Point out[3]) {
    out[0] = {int(p.x - 7), int(p.y + 4.06)};
    out[1] = {p.x, int(p.y - 8.12)};
    out[2] = {int(p.x + 7), int(p.y + 4.06)};
}

MapRegion MapRegion::marker(int type, ui::Point p) {
    if (type == 5) {
        ui::Point t[3];
        triangleCorners(p, t);
        return polygon(t, 3);
    }
    if (type == 6) {
        MapRegion out;
        for (int y = p.y - 7; y < p.y + 7; ++y) out.add(y, p.x - 7, p.x + 7);
        return out;
    }
    return circle(p, 10);
}

void drawMarker(g2::DC& dc, int type, ui::Point p) {
    dc.selectBrush(nullptr);
    if (type == 5) {
        ui::Point t[3];
        triangleCorners(p, t);
        dc.polygon(t, 3);
    } else if (type == 6) {
        dc.rectangle({p.x - 10, p.y - 10, p.x + 10, p.y + 10});
    } else {
        dc.ellipse({p.x - 10, p.y - 10, p.x + 10, p.y + 10});
    }
}

void drawLegOutside(g2::DC& dc, ui::Point a, ui::Point b, const MapRegion& first, const MapRegion& second) {
    // Stepping along the longer axis leaves no gap between neighbouring points. Equal ends give no
    // steps and draw nothing.
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (steps == 0) return;
    const auto at = [&](int i) {
        return ui::Point{a.x + int(std::lround(double(b.x - a.x) * i / steps)),
                         a.y + int(std::lround(double(b.y - a.y) * i / steps))};
    };
    // Runs of points outside both markers, each drawn as one line.
    int start = -1;
    // The extra pass at steps + 1 counts as not outside, which closes a run that reaches b. A
    // level leg from 0 to 30 between two circles of radius 10 is drawn from 10 to 19.
    for (int i = 0; i <= steps + 1; ++i) {
        bool outside = false;
        if (i <= steps) {
            const ui::Point q = at(i);
            outside = !first.contains(q.x, q.y) && !second.contains(q.x, q.y);
        }
        if (outside && start < 0) start = i;
        if (!outside && start >= 0) {
            const ui::Point s = at(start), e = at(i - 1);
            dc.moveTo(s.x, s.y);
            dc.lineTo(e.x, e.y);
            start = -1;
        }
    }
}

void invertFrame(g2::DC& dc, const ui::Rect& r, int width) {
    g2::Bitmap* b = dc.bitmap();
    if (!b || r.width() <= 0 || r.height() <= 0) return;
    const auto invert = [b](int x, int y) {
        if (x >= 0 && y >= 0 && x < b->width() && y < b->height()) b->setColourAt(x, y, ~b->colourAt(x, y) & 0xFFFFFF);
    };
    for (int y = r.top; y < r.bottom; ++y) {
        const bool band = y < r.top + width || y >= r.bottom - width;
        if (band) {
            for (int x = r.left; x < r.right; ++x) invert(x, y);
            continue;
        }
        for (int x = r.left; x < std::min(r.right, r.left + width); ++x) invert(x, y);
        // Starting no further left than the end of the left band keeps a narrow frame's pixels
        // from being inverted twice, which would restore them.
        for (int x = std::max(r.left + width, r.right - width); x < r.right; ++x) invert(x, y);
    }
}
