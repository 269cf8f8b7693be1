/*
 * Shows the surroundings of the aircraft, heading up, with the route and the data-link contacts as
 * symbols over a moving map. layout sets the map scale and then projects route and contacts into
 * pixel arrays that drawDC and draw3D read, so it has to run before them when the data or the size
 * has changed. Just one of the two draws these symbols: up to a horizontal scale of 2 drawDC
 * strokes them with pens, above it draw3D places textured quads. The option flags, flipped by the
 * bezel buttons, decide in layout which points are kept.
 */
#include "CockpitRender/CRMfdTactical.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

namespace gfx = plat::gfx2d;

namespace {

constexpr int kRangeStep = 86;
constexpr double kDeg = 57.29577995691645;

// The buttons act on the press (state 0) only.
void range(int state, intptr_t step, int32_t) {
    if (state == 0) CRUtils::postCockpitEvent(kRangeStep, step, 0);
}
// page is the page's address as an integer, and the low 16 bits of value name the option. The two
// -1 entries just line the table up with the values 2 to 6; the range test keeps them from toggle,
// where -1 would index outside the flags.
void toggled(int state, intptr_t page, int32_t value) {
    if (state != 0) return;
    auto* p = reinterpret_cast<CRMfdTactical*>(page);
    static constexpr int kByValue[7] = {-1, -1, CRMfdTactical::kMap, CRMfdTactical::kRoutes, CRMfdTactical::kSam,
                                        CRMfdTactical::kAir, CRMfdTactical::kGround};
    const int v = int(uint32_t(value) & 0xFFFFu);
    if (p && v >= 2 && v <= 6) p->toggle(kByValue[v]);
}

const gfx::Pen kGreen{gfx::rgb(0, 255, 0), 1}, kYellow{gfx::rgb(255, 255, 0), 1}, kBlue{gfx::rgb(0, 0, 255), 1},
    kRed{gfx::rgb(177, 4, 17), 1}, kOrange{gfx::rgb(255, 162, 0), 1};
const gfx::Brush kGreenFill{gfx::rgb(0, 255, 0)};

}  // namespace

void CRMfdTactical::buildButtons(const CockpitPanelConfig& config) {
    _jtids = config.jtidsAvailable != 0;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    addBezelButton(10, &range, 1, 0);
    addBezelButton(11, &range, -1, 1);
    addBezelButton(15, &toggled, self, 4);
    addBezelButton(16, &toggled, self, 3);
    addBezelButton(17, &toggled, self, 2);
    addBezelButton(18, &toggled, self, 5);
    addBezelButton(19, &toggled, self, 6);
}

bool CRMfdTactical::load(const CockpitPanelConfig& config) {
    const bool ok = CRMfdPage::load(config);
    _options.fill(1);
    int w = 0, h = 0;
    bool alpha = false;
    _symbolSurface = CRUtils::loadImageSurface(config.cockpitsFolder + "JTIDS.tga", w, h, alpha, false);
    if (_symbolSurface && CRUtils::renderer()) _symbols = CRUtils::createRendererTexture(_symbolSurface, 0, "JTIDS");
    return ok;
}

bool CRMfdTactical::unload() {
    if (_symbolSurface) CRUtils::releaseSurface(_symbolSurface);
    _symbolSurface.reset();
    _symbols = nullptr;
    _routeCount = _contactCount = 0;
    return CRMfdPage::unload();
}

CRPoint CRMfdTactical::project(float x, float y) const {
    if (CLTgenAPI* api = CRUtils::renderer()) {
        short sx = 0, sy = 0;
        if (api->worldToMap(x, y, &sx, &sy)) return CRPoint{sx, sy};
    }
    // Without the renderer's map: the same plan view, the aircraft at design (65, 85).
    const CockpitDisplayData::Hud& h = data().hud();
    // World y grows towards the top of the page at heading 0, so dn counts the metres below the
    // aircraft; the rotation then brings the heading to the top. At heading 0 and 100 m per pixel,
    // a point 3000 m ahead has dn = -3000 and lands 30 pixels above the aircraft.
    const float dx = x - h.x, dn = h.y - y, s = std::sin(h.heading), c = std::cos(h.heading);
    return CRPoint{px(65) + int((dx * c + dn * s) / _metresPerUnit), py(85) + int((-dx * s + dn * c) / _metresPerUnit)};
}

bool CRMfdTactical::layout(int x, int y, int width, int height) {
    CRMfdPage::layout(x, y, width, height);
    const CockpitDisplayData& d = data();
    const MfdFeed& m = d.mfd();
    const CockpitDisplayData::Hud& h = d.hud();
    _mapRect = CRRect{x + int(10 * _scaleX), y + int(10 * _scaleY), x + int(122 * _scaleX), y + int(122 * _scaleY)};
    const float range = float(m.tacticalRange);
    if (CLTgenAPI* api = CRUtils::renderer()) {
        const int rect[4] = {_mapRect.left, _mapRect.top, _mapRect.right, _mapRect.bottom};
        // The aircraft sits below the centre of the map: at scale 1 the rectangle is 112 pixels
        // square, so the offsets are 55 - 56 = -1 and 75 - 56 = 19, which is the design point (65,
        // 85) that project uses without the renderer.
        const int offset[2] = {int(55 * _scaleX) - _mapRect.width() / 2, int(75 * _scaleY) - _mapRect.height() / 2};
        // This has to come before the loops below, since project asks the renderer's map for
        // positions.
        api->updateMapParameters(h.x, h.y, rect, offset, range * 1853.0f, h.heading);
    }
    // At scale 1 with a height of 132 and a range of 40 this is 1853 / 112 * 40, about 662 m per
    // pixel. The next line turns a result of zero or less into 1, because project and the threat
    // radius divide by it.
    _metresPerUnit = 1853.0f / float(std::max(1, int(float(height) - 20 * _scaleY))) * range;
    if (!(_metresPerUnit > 0)) _metresPerUnit = 1;
    _routeCount = 0;
    if (option(kRoutes))
        for (int i = 0; i < m.routeCount && _routeCount < kRoute; ++i) {
            const CRPoint p = project(m.route[size_t(i)].x, m.route[size_t(i)].y);
            _route[size_t(_routeCount++)] = RoutePoint{int16_t(p.x), int16_t(p.y), m.route[size_t(i)].kind};
        }
    _contactCount = 0;
    for (int i = 0; i < m.dataLinkCount && _contactCount < kContacts; ++i) {
        const MfdFeed::DataLinkContact& c = m.dataLink[size_t(i)];
        const bool shown = (c.category == 3 && option(kSam)) || (c.category == 2 && option(kAir)) ||
                           ((c.category == 0 || c.category == 1) && option(kGround));
        if (!shown) continue;
        const CRPoint p = project(c.x, c.y);
        Contact k;
        k.x = int16_t(p.x), k.y = int16_t(p.y);
        k.blue = c.side == 1;
        // A site's radius in metres becomes pixels, 9265 m giving 14 at about 662 m per pixel; for
        // the others the heading is made relative to the aircraft's.
        k.value = c.category == 3 ? c.headingOrRadius / _metresPerUnit : c.headingOrRadius - h.heading;
        k.category = uint8_t(c.category), k.targetKind = uint8_t(c.targetKind), k.own = c.packedId == m.ownId;
        // The target is sought among all data-link entries, not just those shown, so a line can
        // lead to a target whose own symbol is switched off.
        if (k.blue && (c.targetKind == 1 || c.targetKind == 2))
            for (int j = 0; j < m.dataLinkCount; ++j)
                if (m.dataLink[size_t(j)].packedId == c.targetId) {
                    const CRPoint t = project(m.dataLink[size_t(j)].x, m.dataLink[size_t(j)].y);
                    k.targetX = int16_t(t.x), k.targetY = int16_t(t.y);
                    break;
                }
        _contacts[size_t(_contactCount++)] = k;
    }
    return true;
}

bool CRMfdTactical::drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) {
    // Without the data link these two options are cleared at each draw, so a press on their
    // buttons doesn't last.
    if (!_jtids) _options[kAir] = _options[kGround] = 0;
    if (noFill) return CRMfdPage::drawBackground(target, noFill, pageNumber);
    fillRect(target, getRect(), gfx::rgb(0, 24, 0));
    return true;
}

template <class Text>
void CRMfdTactical::drawTexts(Text&& text) const {
    char t[16];
    text(17, 125, "MENU");
    if (_jtids) {
        text(17, 3, "JTIDS");
        // The double modulo brings negative headings into 0 to 359: -10 becomes 350, and 360 shows
        // as 000.
        std::snprintf(t, sizeof t, "%03d", ((context().attitude.heading % 360) + 360) % 360);
        text(56, 3, t);
    } else {
        text(17, 3, "TACT");
    }
    text(113, 22, "sam");
    text(113, 42, "wpt");
    text(113, 62, "map");
    if (_jtids) text(113, 82, "air"), text(113, 102, "gnd");
    const int r = data().mfd().tacticalRange;
    std::snprintf(t, sizeof t, r > 159 ? "%03d" : "%02d", r);
    text(1, 33, t);
}

bool CRMfdTactical::drawSurface(plat::surf::Surface* target) {
    if (!isLarge()) drawTexts([&](float a, float b, const char* s) { textLeft(target, a, b, s); });
    return true;
}

bool CRMfdTactical::drawDC(gfx::DC* dc) {
    if (!dc) return false;
    dc->setBkMode(gfx::TRANSPARENT);
    dc->setTextColour(0x00FF00);
    dc->selectPen(&greenPen());
    dc->selectBrush(nullptr);
    if (isLarge()) {
        if (!_font || _fontScale != _scaleX)
            _fontScale = _scaleX, _font = CRUtils::createFittedFont(int(16.5f * _scaleX), int(5.5f * _scaleY), 3, 400, "ARIAL");
        dc->selectFont(_font);
        drawTexts([&](float a, float b, const char* s) { dc->textOut(px(a), py(b), s); });
    }
    // The frames follow the labels of drawTexts from top to bottom, 20 units apart; the reduced
    // page has just the first three.
    for (int i = 0; i < (_jtids ? 5 : 3); ++i) {
        static constexpr int kOrder[5] = {kSam, kRoutes, kMap, kAir, kGround};
        if (option(kOrder[i]))
            dc->rectangle(plat::ui::Rect{px(111), py(20 + 20.0f * i), px(128), py(29 + 20.0f * i)});
    }
    // Above this scale draw3D shows the symbols. Its test is the exact opposite of this one, so
    // changing one alone would draw them twice or not at all.
    if (_scaleX > 2) return true;
    const plat::ui::Rect clip{_mapRect.left, _mapRect.top, _mapRect.right, _mapRect.bottom};
    dc->selectClipRect(&clip);
    line(dc, 60, 81, 71, 81);
    line(dc, 65, 78, 65, 91);
    line(dc, 63, 91, 68, 91);
    const MfdFeed& m = data().mfd();
    const bool colours = !data().hud().nightLighting;
    auto pen = [&](const gfx::Pen& p) { dc->selectPen(colours ? &p : &kGreen); };
    if (option(kRoutes) && _routeCount > 0) {
        std::array<plat::ui::Point, kRoute> pts{};
        for (int i = 0; i < _routeCount; ++i) pts[size_t(i)] = {_route[size_t(i)].x, _route[size_t(i)].y};
        pen(kGreen);
        dc->polyline(pts.data(), _routeCount);
        for (int i = 0; i < _routeCount; ++i) {
            const RoutePoint& w = _route[size_t(i)];
            const bool current = i == m.currentWaypoint;
            if (w.kind == 5) {
                pen(kYellow);
                // The current point's triangle is filled with five strokes that widen downwards: r
                // = -2 runs from x to x + 1, r = 2 has 4 * 7 / 8 = 3 and runs from x - 3 to x + 4.
                if (current)
                    for (int r = -2; r <= 2; ++r) dc->moveTo(w.x - (r + 2) * 7 / 8, w.y + r), dc->lineTo(w.x + (r + 2) * 7 / 8 + 1, w.y + r);
                const plat::ui::Point tri[4] = {{w.x, w.y - 2}, {w.x + 3, w.y + 2}, {w.x - 3, w.y + 2}, {w.x, w.y - 2}};
                dc->polyline(tri, 4);
            } else if (w.x < 16380 && w.y < 16380 && 2 * (w.x + w.y) < 32760) {
                // The limits above keep large coordinates out of ellipse: 9000 and 8000 each pass
                // alone, but 2 * 17000 = 34000 is over 32760, so that point gets no circle.
                pen(kGreen);
                if (current) {
                    dc->selectBrush(&kGreenFill);
                    dc->ellipse(plat::ui::Rect{w.x - 2, w.y - 2, w.x + 3, w.y + 3});
                    dc->selectBrush(nullptr);
                } else {
                    dc->ellipse(plat::ui::Rect{w.x - 5, w.y - 5, w.x + 5, w.y + 5});
                }
            }
        }
    }
    for (int i = 0; i < _contactCount; ++i) {
        const Contact& c = _contacts[size_t(i)];
        pen(c.blue ? kBlue : kRed);
        if (c.category <= 1) {
            dc->rectangle(plat::ui::Rect{c.x - 1, c.y - 1, c.x + 2, c.y + 2});
        } else if (c.category == 2) {
            if (!c.own) {
                // The relative heading picks a direction in steps of 45 degrees. Folding it into
                // -210 to 210 keeps d / 45 + 4 within the nine entries 0 to 8: 300 becomes -60 and
                // index 3, up and to the left; 0 gives index 4, straight up.
                int d = int(c.value * kDeg) % 360;
                if (d > 210) d -= 360;
                if (d < -210) d += 360;
                static constexpr int kDir[9][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
                const int dx = kDir[d / 45 + 4][0], dy = kDir[d / 45 + 4][1];
                dc->rectangle(plat::ui::Rect{c.x - 2, c.y - 2, c.x + 3, c.y + 3});
                // The diagonal stroke ends at 6 and not 8 because it moves along both axes: 4 *
                // 1.41 is about 5.7 pixels, close to the 6 of a straight one.
                const int a = 2, b = dx && dy ? 6 : 8;
                dc->moveTo(c.x + a * dx, c.y + a * dy), dc->lineTo(c.x + b * dx, c.y + b * dy);
            }
            if (c.blue && (c.targetKind == 1 || c.targetKind == 2)) {
                pen(c.own ? kYellow : kOrange);
                dc->moveTo(c.x, c.y), dc->lineTo(c.targetX, c.targetY);
            }
        } else if (c.category == 3) {
            dc->rectangle(plat::ui::Rect{c.x - 1, c.y - 1, c.x + 2, c.y + 2});
            dc->moveTo(c.x - 1, c.y - 1), dc->lineTo(c.x + 2, c.y + 2);
            const int r = int(c.value);
            if (r > 0 && c.x < 16380 && c.y < 16380 && 2 * (c.x + c.y + r) < 32760)
                dc->ellipse(plat::ui::Rect{c.x - r, c.y - r, c.x + r, c.y + r});
        }
    }
    // The DC may be kept and used again after this draw, so the clip mustn't stay selected.
    dc->selectClipRect(nullptr);
    return true;
}

bool CRMfdTactical::draw3D(plat::d3d::Device*) {
    const Context& ctx = context();
    const CRRect map{px(10), py(10), px(123), py(123)};
    CLTgenAPI* api = CRUtils::renderer();
    if (option(kMap) && CRUtils::profileMemory64 && api) {
        // Kept as the cockpit expects: an out-of-range tactical range is written back as 40.
        if (ctx.data) {
            int32_t& r = const_cast<CockpitDisplayData*>(ctx.data)->mfd().tacticalRange;
            if (r < 1 || r > 800) r = 40;
        }
        // layout runs again so that the map and the symbols both use the range as just checked.
        layout(_x, _y, _width, _height);
        uint32_t colour = data().hud().nightLighting ? 0xFF14FF14u : 0xFF78D2C8u;
        // The full-screen page draws its map at alpha 0x80, about half, and gets no black ground
        // when the map isn't drawn.
        if (ctx.fullScreenPage) colour = (colour & 0x00FFFFFFu) | 0x80000000u;
        api->renderMap(colour, 2);
    } else if (!ctx.fullScreenPage) {
        CRUtils::drawColoredQuad(map, 0xFF000000u);
    }
    if (_scaleX <= 2 || !_symbols) return true;
    const MfdFeed& m = data().mfd();
    const bool night = data().hud().nightLighting != 0;
    for (int i = 0; i < _routeCount; ++i) {
        const RoutePoint& w = _route[size_t(i)];
        // The sheet has its route symbols one below another: 1 is added for the current point and
        // 2 for kind 5, so a current point of another kind takes row 1, at v = 0.6328125.
        const int s = (i == m.currentWaypoint ? 1 : 0) + (w.kind == 5 ? 2 : 0);
        const int h = int(1.75f * _scaleX);
        const float v = 0.50390625f + 0.12890625f * float(s);
        CRUtils::drawTexturedQuad(_symbols, 0.25390625f, v, 0.3828125f, v + 0.12890625f,
                                  CRRect{w.x - h, w.y - h, w.x + h, w.y + h}, 0xFF0AFF14u);
    }
    for (int i = 0; i < _contactCount; ++i) {
        const Contact& c = _contacts[size_t(i)];
        // The own aircraft is skipped because its symbol is drawn last, at the fixed point (65,
        // 85).
        if (c.category == 2 && c.own) continue;
        static constexpr float kU[4] = {0.4921875f, 0.24609375f, 0, 0.73828125f};
        const float u = kU[std::min<int>(c.category, 3)];
        const int h = int(3.5f * _scaleX);
        const uint32_t colour = night ? 0xFF00FF00u : c.blue ? 0xFF0000FFu : 0xFFFF0000u;
        CRUtils::drawTexturedQuad(_symbols, u, 0, u + 0.24609375f, 0.24609375f, CRRect{c.x - h, c.y - h, c.x + h, c.y + h},
                                  colour);
    }
    const int h = int(7 * _scaleX);
    CRUtils::drawTexturedQuad(_symbols, 0, 0.25390625f, 0.24609375f, 0.5f,
                              CRRect{px(65) - h, py(85) - h, px(65) + h, py(85) + h}, night ? 0xFF41D000u : 0xFF41D0FFu);
    return true;
}
