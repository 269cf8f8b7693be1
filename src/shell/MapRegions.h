#pragma once
// The shapes the map draws its waypoints with: marker outlines and the areas they cover, legs
// drawn only outside the two markers they join, and the inverting frame of the zoom band.
#include <array>

#include "platform/video/gfx2d.h"

// The points a marker covers: spans per row, as a polygon or ellipse region fills them. A
// marker is at most kMaxRows rows high, so a region needs no heap.
struct MapRegion {
    static constexpr int kMaxRows = 24;
    std::array<plat::ui::Region::Span, kMaxRows> spans{};
    int count = 0;
    void add(int y, int x0, int x1) {
        if (count < kMaxRows) spans[size_t(count++)] = {y, x0, x1};
    }
    bool contains(int x, int y) const;
    // 5 a triangle (winding fill), 6 a 14 x 14 square, else a circle of radius 10, round p.
    static MapRegion marker(int type, plat::ui::Point p);
    static MapRegion polygon(const plat::ui::Point* points, int count);
    static MapRegion circle(plat::ui::Point centre, int radius);
};

// The triangle's corners for a marker at p.
void triangleCorners(plat::ui::Point p, plat::ui::Point out[3]);
// The marker's outline with the selected pen and no fill.
void drawMarker(plat::gfx2d::DC& dc, int type, plat::ui::Point p);
// The part of the segment from a to b that lies in neither region, with the selected pen.
void drawLegOutside(plat::gfx2d::DC& dc, plat::ui::Point a, plat::ui::Point b, const MapRegion& first,
                    const MapRegion& second);
// Every pixel of a frame of that width inside the rectangle turned to its inverse.
void invertFrame(plat::gfx2d::DC& dc, const plat::ui::Rect& r, int width);
