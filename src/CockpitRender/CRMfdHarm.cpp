/*
 * Projects the emitters of the cockpit feed onto the page, labels them, boxes the flagged ones and
 * turns a click on a label into a selection event. Both layers use the same projection, so boxes
 * and labels line up. Clicks are handled inside drawSurface(), which reads the button state while
 * it draws. After a click the page waits until the feed flags that emitter.
 */
#include "CockpitRender/CRMfdHarm.h"

#include <algorithm>

#include "CockpitRender/CRText.h"
#include "MBrain/CockpitDisplayData.h"

namespace {
constexpr int kSelectEmitter = 60;
}

const char* CRMfdHarm::label(int code) {
    switch (code) {
        case 340: case 348: return "H";
        case 342: return "2";
        case 343: return "3";
        case 344: return "5";
        case 345: return "6";
        case 346: return "8";
        case 347: return "10";
        case 349: return "R";
        case 360: case 365: return "A";
        default: return "0";
    }
}

// Adds the map offset, scales by the page size less 20 design units, and turns the vertical axis
// over so that larger values lie higher. On a 132-pixel page at scale 1 with map scale 1, an
// offset position of 0.5 lands 112 * 0.5 = 56 pixels right of the centre. A map scale of 0 counts
// as 1 to avoid the division by zero.
CRPoint CRMfdHarm::emitterPoint(float mx, float my) const {
    const MfdFeed& m = data().mfd();
    const float scale = m.mapScale != 0 ? m.mapScale : 1.0f;
    return CRPoint{int((float(_width) - 20 * _scaleX) / scale * (mx + m.mapOffsetX)) + _x + _width / 2,
                   int(-(float(_height) - 20 * _scaleY) / scale * (my + m.mapOffsetY)) + _y + _height / 2};
}

bool CRMfdHarm::inside(const CRPoint& p) const {
    // The margin of 8 is in pixels and does not grow with the page.
    return _x + 8 < p.x && p.x < _x + _width - 8 && _y + 8 < p.y && p.y < _y + _height - 8;
}

bool CRMfdHarm::drawDC(plat::gfx2d::DC* dc) {
    if (!dc) return false;
    dc->selectPen(&greenPen());
    dc->selectBrush(nullptr);
    drawFrameTicks(dc, true);
    if (mouseInside()) {
        const int mx = _x + _mouseX, my = _y + _mouseY;
        dc->moveTo(mx - 3, my), dc->lineTo(_x, my);
        dc->moveTo(mx + 3, my), dc->lineTo(_x + _width, my);
        dc->moveTo(mx, my - 3), dc->lineTo(mx, _y);
        dc->moveTo(mx, my + 3), dc->lineTo(mx, _y + _height);
    }
    const MfdFeed& m = data().mfd();
    const int hx = int(8 * _scaleX) / 2, hy = int(8 * _scaleY) / 2;
    for (int i = 0; i < m.harmCount; ++i) {
        const MfdFeed::HarmEmitter& e = m.harm[size_t(i)];
        const CRPoint p = emitterPoint(e.mapX, e.mapY);
        if (e.flagged && inside(p)) dc->rectangle(plat::ui::Rect{p.x - hx, p.y - hy, p.x + hx + 1, p.y + hy + 1});
    }
    return true;
}

bool CRMfdHarm::drawSurface(plat::surf::Surface* target) {
    const CockpitDisplayData& d = data();
    const MfdFeed& m = d.mfd();
    textLeft(target, 17, 3, d.shrikeFlag() ? "SHRIKE" : "HARM");
    textLeft(target, 17, 126, "MENU");
    _flaggedEmitterSeen = false;
    int32_t flaggedId = 0;
    int picked = -1;
    const bool down = context().buttonDown;
    for (int i = 0; i < m.harmCount; ++i) {
        const MfdFeed::HarmEmitter& e = m.harm[size_t(i)];
        // Noted before the inside() test, so a flagged emitter off the page still confirms a
        // pending selection. With several flagged, the last one counts.
        if (e.flagged) _flaggedEmitterSeen = true, flaggedId = e.id;
        const CRPoint p = emitterPoint(e.mapX, e.mapY);
        if (!inside(p)) continue;
        const int mx = _x + _mouseX, my = _y + _mouseY;
        // The pending flag stops a held button from posting the event on every draw. Where labels
        // overlap, the last emitter in the list is taken.
        if (mouseInside() && std::abs(mx - p.x) <= 4 && std::abs(my - p.y) <= 4 && down && !_selectionPending)
            picked = i, _pendingEmitterId = e.id;
        if (CRText* f = font()) f->drawLeft(target, p.x - 2, p.y - 2, label(e.typeCode), 1);
    }
    if (_selectionPending && _flaggedEmitterSeen && flaggedId == _pendingEmitterId) _selectionPending = false;
    // A click on the emitter that is already flagged posts nothing.
    if (picked >= 0 && !(_flaggedEmitterSeen && flaggedId == _pendingEmitterId)) {
        CRUtils::postCockpitEvent(kSelectEmitter, _pendingEmitterId, 0);
        _selectionPending = true;
    }
    const char* status = m.harmNoSource ? "no source" : m.harmInRange ? "In Range" : m.harmCount > 0 ? "No Range" : "";
    textRight(target, 114, 3, status);
    return true;
}
