/*
 * Provides the default top view and its conversions, plus the accessor for the installed services.
 * drawTerrainMap must run first, because both conversions work from the centre, rectangle and
 * scale it stores.
 */
#include "shell/PlanningServices.h"

#include <cmath>

namespace g2 = plat::gfx2d;

bool PlanningServices::drawTerrainMap(g2::DC& dc, float x, float y, const plat::ui::Rect& rect, float range) {
    dc.fillRect(rect, g2::Brush{0});
    _viewX = x, _viewY = y;
    _viewRect = rect;
    // A rectangle without width gives scale 0, which worldToMap refuses before dividing by it.
    _metresPerUnit = rect.width() > 0 ? range / float(rect.width()) : 0.0f;
    return true;
}

bool PlanningServices::worldToMap(float x, float y, int16_t& mapX, int16_t& mapY) {
    if (_metresPerUnit <= 0.0f) return false;
    const float cx = float(_viewRect.left + _viewRect.right) / 2.0f, cy = float(_viewRect.top + _viewRect.bottom) / 2.0f;
    // With a range of 100000 across 500 units the scale is 200 metres per unit, so a point 10000
    // metres east lies 50 units right of centre. Y is subtracted because map units grow downwards
    // while north is up.
    const float px = cx + (x - _viewX) / _metresPerUnit, py = cy - (y - _viewY) / _metresPerUnit;
    // Far off the picture stays far off, within the 16-bit range of map units.
    mapX = int16_t(std::lround(std::fmax(-32000.0f, std::fmin(32000.0f, px))));
    mapY = int16_t(std::lround(std::fmax(-32000.0f, std::fmin(32000.0f, py))));
    return true;
}

void PlanningServices::mapToWorld(int mapX, int mapY, float& x, float& y) {
    const float cx = float(_viewRect.left + _viewRect.right) / 2.0f, cy = float(_viewRect.top + _viewRect.bottom) / 2.0f;
    x = _viewX + (float(mapX) - cx) * _metresPerUnit;
    y = _viewY - (float(mapY) - cy) * _metresPerUnit;
}

namespace {
PlanningServices g_defaults;
PlanningServices* g_services = nullptr;
}  // namespace

PlanningServices& planningServices() { return g_services ? *g_services : g_defaults; }
void setPlanningServices(PlanningServices* services) { g_services = services; }
