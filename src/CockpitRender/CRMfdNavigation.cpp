/*
 * Shows a window of three rows onto the route, whose top row is the only scroll state. The bezel
 * buttons move the window freely, and layout moves it by itself only when the current waypoint
 * changes, so a manual scroll holds until then. The text layer writes the rows and the device
 * context layer boxes the current number, both reading that same top row.
 */
#include "CockpitRender/CRMfdNavigation.h"

#include <algorithm>
#include <cstdio>

#include "MBrain/CockpitDisplayData.h"

namespace {
void scrolled(int, intptr_t page, int32_t value) {
    if (page) reinterpret_cast<CRMfdNavigation*>(page)->scroll(int(uint32_t(value) & 0xFFFFu));
}
constexpr float kRows[3] = {43, 63, 83};
}  // namespace

void CRMfdNavigation::buildButtons(const CockpitPanelConfig&) {
    addBezelButton(10, &scrolled, reinterpret_cast<intptr_t>(this), 0);
    addBezelButton(14, &scrolled, reinterpret_cast<intptr_t>(this), 1);
}

void CRMfdNavigation::scroll(int value) {
    if (value == 1) _first = std::min(_first + 1, data().mfd().routeCount - 3);
    else --_first;
    // This clamp must come last: with two waypoints the line for scrolling down yields -1, which
    // is raised to 0 here.
    _first = std::max(_first, 0);
}

int CRMfdNavigation::currentIndex() const {
    const MfdFeed& m = data().mfd();
    // An empty route gives index 0, so a caller must check the count before reading a waypoint.
    return std::clamp(m.currentWaypoint, 0, std::max(0, m.routeCount - 1));
}

bool CRMfdNavigation::layout(int x, int y, int width, int height) {
    CRMfdPage::layout(x, y, width, height);
    const int c = currentIndex();
    // Moves the window just far enough: with rows 0 to 2 shown and waypoint 4 becoming current,
    // the top row becomes 2 and the waypoint takes the last row.
    if (c != _lastCurrent) {
        if (c < _first) _first = c;
        else if (c >= _first + 3) _first = std::max(0, c - 2);
        _lastCurrent = c;
    }
    return true;
}

bool CRMfdNavigation::drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) {
    // Clearing the remembered waypoint too makes the next layout bring a current waypoint other
    // than 0 back into view.
    if (noFill) _first = _lastCurrent = 0;
    return CRMfdPage::drawBackground(target, noFill, pageNumber);
}

void CRMfdNavigation::etaText(double t, char* out, size_t size) {
    // Seconds are dropped: 5430 s gives "eta : 01 30".
    const int hours = int(t / 3600);
    const int minutes = int((t - hours * 3600.0) / 60);
    std::snprintf(out, size, "eta : %02d %02d", hours, minutes);
}

bool CRMfdNavigation::drawSurface(plat::surf::Surface* target) {
    const MfdFeed& m = data().mfd();
    textLeft(target, 17, 3, "NAV");
    textLeft(target, 17, 126, "MENU");
    char text[48];
    for (int r = 0; r < 3; ++r) {
        const int i = _first + r;
        if (i >= m.routeCount) break;
        const MfdFeed::Waypoint& w = m.route[size_t(i)];
        std::snprintf(text, sizeof text, "%1d", i + 1);
        textLeft(target, 2, kRows[r], text);
        std::snprintf(text, sizeof text, "%.12s", w.name);
        textLeft(target, 12, kRows[r], text);
        std::snprintf(text, sizeof text, "% 3dM", int(w.distance * 0.0005396654074473826));
        textLeft(target, 78, kRows[r], text);
        int bearing = int(w.bearing * 57.29577995691645);
        // The bearing comes in radians and may be negative: -0.5 becomes -28 and is shown as 332.
        if (bearing < 0) bearing += 360;
        std::snprintf(text, sizeof text, "%03d", bearing);
        textLeft(target, 103, kRows[r], text);
    }
    etaText(m.routeTimeToGo, text, sizeof text);
    textLeft(target, 52, 112, text);
    return true;
}

bool CRMfdNavigation::drawDC(plat::gfx2d::DC* dc) {
    if (!dc) return false;
    const int r = currentIndex() - _first;
    // A current waypoint scrolled out of the window gets no box.
    if (data().mfd().routeCount <= 0 || r < 0 || r > 2) return true;
    dc->selectPen(&greenPen());
    dc->selectBrush(nullptr);
    // From index 9 the printed number has two digits and needs the wider box.
    const float right = currentIndex() >= 9 ? 12 : 9;
    dc->rectangle(plat::ui::Rect{px(1), py(40 + 20.0f * r), px(right), py(48 + 20.0f * r)});
    return true;
}
