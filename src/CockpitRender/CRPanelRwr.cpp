/*
 * Places a radar warning scope on the panel and draws its emitter symbols. load scales the scope
 * from panel picture units to screen pixels, and layout stores the frame's panel offset and queues
 * a repaint of the square beneath. draw3D uses that offset for the symbols and the help area, so
 * layout has to run first.
 */
#include "CockpitRender/CRPanelRwr.h"

#include <algorithm>

#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CockpitPanelConfig.h"

CRPanelRwr::CRPanelRwr(CRPanel* panel, CRMouse* mouse) : _panel(panel), _mouse(mouse) {
    _area.cursorKind = 2;
    _area.setHelpId("IDHelpRWR");
}

bool CRPanelRwr::load(const CockpitPanelConfig& c) {
    unload();
    _active = c.panelRwr.active == 1;
    if (!_active) return false;
    _sx = float(CRUtils::screenWidth) / float(std::max(1, int(c.panel.width)));
    const float sy = float(CRUtils::screenHeight) / float(std::max(1, int(c.panel.height)));
    _cx = float(c.panelRwr.centerX) * _sx, _cy = float(c.panelRwr.centerY) * sy;
    _radius = float(c.panelRwr.radius) * _sx;
    _sheet = CRMfdRwr::loadSheet(c.cockpitsFolder);
    return true;
}

void CRPanelRwr::unload() {
    // The mouse was given the address of _area, so the area is taken out before this object can go
    // away; the destructor relies on this too.
    unregisterAreas();
    _sheet.release();
    _active = false;
    _drawn = 0;
}

void CRPanelRwr::registerAreas() {
    if (_registered || !_active || !_mouse) return;
    _mouse->addArea(&_area);
    _registered = true;
}

void CRPanelRwr::unregisterAreas() {
    if (!_registered) return;
    if (_mouse) _mouse->removeArea(&_area);
    _registered = false;
}

bool CRPanelRwr::layout(int x, int y, int, int) {
    _offsetX = x, _offsetY = y;
    if (!_active) return false;
    // At twice the picture's width a radius of 30 becomes 60, and the square reaches 70 from the
    // centre.
    const float m = _radius + 5 * _sx;
    if (_panel) _panel->queueRedrawRect(CRRectF{_cx - m, _cy - m, _cx + m, _cy + m});
    return true;
}

bool CRPanelRwr::draw3D(plat::d3d::Device*) {
    _drawn = 0;
    if (!_active) return false;
    const int x = int(_cx) - _offsetX, y = int(_cy) + _offsetY, r = int(_radius);
    _area.left = x - r, _area.top = y - r, _area.right = x + r, _area.bottom = y + r;
    _drawn = CRMfdRwr::drawEmitterQuads(_sheet, x, y, r, CRMfdRwr::quadHalfSize(_sx), CRUtils::frameTimeMs, _blink);
    return true;
}
