/*
 * Draws one or two round attitude windows from a single picture. load scales the configured
 * centres and radii from panel units to screen pixels, layout stores the scroll offset and asks
 * the panel to redraw under the windows, and draw3D turns pitch and roll into a picture centre and
 * a rotation. A second radius of 0 means there is no second window.
 */
#include "CockpitRender/CRPanelHorizon.h"

#include <algorithm>
#include <cmath>

#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"

bool CRPanelHorizon::load(const CockpitPanelConfig& c) {
    unload();
    const CockpitPanelConfig::LenHorizon& h = c.lenHorizon;
    _active = h.active != 0;
    if (!_active) return false;
    _sx = float(CRUtils::screenWidth) / float(std::max(1, int(c.panel.width)));
    _sy = float(CRUtils::screenHeight) / float(std::max(1, int(c.panel.height)));
    _picture.load(c.cockpitFolder + h.fileName);
    _cx = float(h.centerX) * _sx, _cy = float(h.centerY) * _sy;
    _radiusX = float(h.radius) * _sx, _radiusY = float(h.radius) * _sy;
    _cx2 = float(h.centerX2) * _sx, _cy2 = float(h.centerY2) * _sy;
    _radius2X = float(h.radius2) * _sx, _radius2Y = float(h.radius2) * _sy;
    return true;
}

void CRPanelHorizon::unload() {
    _picture.unload();
    _active = false;
}

bool CRPanelHorizon::layout(int x, int y, int, int) {
    _offsetX = x, _offsetY = y;
    if (!_active) return false;
    if (_panel) {
        // These rectangles stay in unscrolled panel coordinates; only draw3D applies the offset.
        _panel->queueRedrawRect(CRRectF{_cx - _radiusX, _cy - _radiusY, _cx + _radiusX + 1, _cy + _radiusY + 1});
        if (_radius2X > 0)
            _panel->queueRedrawRect(CRRectF{_cx2 - _radius2X, _cy2 - _radius2Y, _cx2 + _radius2X + 1, _cy2 + _radius2Y + 1});
    }
    return true;
}

bool CRPanelHorizon::draw3D(plat::d3d::Device*) {
    if (!_active || !_picture.loaded()) return _active;
    const bool night = _data && _data->hud().nightLighting;
    const uint32_t colour = night ? 0xFF14FF14u : 0xFFFFFFFFu;
    const float pitch = _data ? _data->hud().pitch * 57.29578f : 0.0f;
    const float roll = _data ? _data->hud().roll : 0.0f;
    // Each whole degree of pitch moves the picture by one row. With 400 rows, a pitch of 0.2
    // radians is 11.46 degrees, cut to 11, so the centre is row 200 - 11 = 189.
    const float cv = float(_picture.height()) / 2.0f - float(int(std::fmod(pitch, 360.0f)));
    const float cu = float(_picture.width()) / 2.0f;
    auto one = [&](float cx, float cy, float rx, float ry) {
        const float x = cx - float(_offsetX), y = cy + float(_offsetY);
        const CRRect r{int(x - rx), int(y - ry), int(x + rx), int(y + ry)};
        _picture.draw(r, rx, ry, cu, cv, _sx, _sy, roll, colour);
    };
    one(_cx, _cy, _radiusX, _radiusY);
    if (_radius2X > 0) one(_cx2, _cy2, _radius2X, _radius2Y);
    return true;
}
