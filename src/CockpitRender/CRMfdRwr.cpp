/*
 * Paints the threat display: emitters from the display data are placed around the aircraft, nose
 * up, as symbols cut from one bitmap sheet. There are two routes to the screen: drawSurface blits
 * the symbols while _twoD is set, and draw3D draws them as textured quads while it is clear.
 * drawBackground sets that flag anew on each call, so it has to run before the other draw steps.
 * Each route keeps its own blink state, and a receiver fault suppresses the symbols on both.
 */
#include "CockpitRender/CRMfdRwr.h"

#include <cmath>

#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"

namespace {

struct Cell {
    int code, x, y;
};
// Top left pixel of each type code's 10 by 10 symbol in the sheet. Several codes share a cell,
// such as 110 and 214, and the order doesn't matter because the lookup is a linear search.
constexpr Cell kCells[] = {
    {100, 22, 20}, {110, 22, 10}, {214, 22, 10}, {120, 22, 0},  {200, 22, 0},  {130, 22, 30}, {190, 22, 30},
    {140, 22, 40}, {150, 11, 20}, {160, 11, 30}, {170, 11, 50}, {180, 11, 40}, {210, 33, 10}, {213, 33, 20},
    {216, 22, 50}, {218, 33, 0},  {219, 44, 0},  {290, 0, 0},   {342, 0, 0},   {300, 0, 10},  {343, 0, 10},
    {310, 0, 20},  {344, 0, 20},  {320, 0, 30},  {345, 0, 30},  {325, 0, 40},  {346, 0, 40},  {330, 33, 30},
    {347, 33, 30}, {340, 0, 50},  {348, 0, 50},  {341, 33, 40}, {349, 33, 40}, {350, 11, 10}, {360, 11, 0},
    {380, 33, 50}, {390, 33, 50},
};
constexpr int kRwrFailure = 49;

bool receiverFailed() { return CRMfdItem::data().faultIndicator(kRwrFailure) != 0; }

}  // namespace

void CRMfdRwr::Sheet::release() {
    if (surface) CRUtils::releaseSurface(surface);
    surface.reset();
    texture = nullptr;
}

// The first call only sets the time base. After that the phase flips once more than 300 ms have
// built up, and the excess is dropped: at 16 ms a frame it flips on the 19th step, at 304. A long
// pause gives a single flip.
void CRMfdRwr::Blink::step(uint32_t now) {
    if (started) accumulated += int(now - last);
    started = true;
    last = now;
    if (accumulated > 300) accumulated = 0, on = !on;
}

// Leaves x and y untouched when the code is unknown; callers then skip the emitter.
bool CRMfdRwr::symbolCell(int typeCode, int& x, int& y) {
    for (const Cell& c : kCells)
        if (c.code == typeCode) return x = c.x, y = c.y, true;
    return false;
}

CRMfdRwr::Sheet CRMfdRwr::loadSheet(const std::string& folder) {
    Sheet s;
    s.surface = CRUtils::loadBitmapSurface(folder + "Rwrsymb.bmp", s.width, s.height, 0x000000u, true);
    if (s.surface && CRUtils::renderer()) {
        auto copy = s.surface;
        s.texture = CRUtils::createRendererTexture(copy, 0, "Rwrsymb");
    }
    return s;
}

CRPoint CRMfdRwr::scopePoint(float ownX, float ownY, float h, float x, float y, int cx, int cy, int radius) {
    float dy = ownY - y, dx = x - ownX;
    const float d = std::sqrt(dx * dx + dy * dy);
    // An emitter out of range is pulled in along its bearing, so it shows on the rim instead of
    // vanishing.
    if (d > kScopeRange) dx *= kScopeRange / d, dy *= kScopeRange / d;
    const float k = kScopeRange / float(std::max(1, radius));
    const float c = std::cos(h), s = std::sin(h);
    // dy is own minus emitter, so larger world y goes up the screen. At heading 0 and radius 55,
    // an emitter half the range ahead gives -27.5, truncated to 27 pixels above the centre.
    return CRPoint{int((dx * c + dy * s) / k) + cx, int((-dx * s + dy * c) / k) + cy};
}

bool CRMfdRwr::drawEmitters(plat::surf::Surface* target, const Sheet& sheet, int cx, int cy, int radius, uint32_t now,
                            Blink& blink) {
    if (!sheet || !target || receiverFailed()) return false;
    // Stepped once per draw, not per emitter, so all blinking symbols share one phase.
    blink.step(now);
    const CockpitDisplayData& d = data();
    const MfdFeed& f = d.mfd();
    for (int i = 0; i < f.rwrCount; ++i) {
        const MfdFeed::RwrEmitter& e = f.rwr[size_t(i)];
        int sx = 0, sy = 0;
        if (!symbolCell(e.typeCode, sx, sy)) continue;
        if (e.blink && !blink.on) continue;
        const CRPoint p = scopePoint(d.hud().x, d.hud().y, d.hud().heading, e.x, e.y, cx, cy, radius);
        CRRect src{sx, sy, sx + 10, sy + 10}, dst{p.x - 5, p.y - 5, p.x + 5, p.y + 5};
        if (CRUtils::clipBlit(src, dst, target->width(), target->height()))
            CRUtils::blitKeyed(target, dst, sheet.surface.get(), src);
    }
    return true;
}

bool CRMfdRwr::load(const CockpitPanelConfig& config) {
    const bool ok = CRMfdPage::load(config);
    // The sheet has no say in the result: without it the page still loads and shows no symbols.
    _sheet = loadSheet(config.cockpitsFolder);
    _twoD = true;
    return ok;
}

bool CRMfdRwr::unload() {
    _sheet.release();
    return CRMfdPage::unload();
}

bool CRMfdRwr::drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) {
    CRMfdPage::drawBackground(target, noFill, pageNumber);
    _twoD = false;
    if (!noFill) {
        fillRect(target, CRRect{_x, _y, _x + _pictureWidth, _y + _pictureHeight}, 0x0A0A0A);
        _twoD = true;
    }
    return true;
}

bool CRMfdRwr::drawSurface(plat::surf::Surface* target) {
    textLeft(target, 17, 126, "MENU");
    textLeft(target, 17, 3, receiverFailed() ? "rwr mal" : "rwr");
    if (_twoD)
        drawEmitters(target, _sheet, _x + _width / 2, _y + _height / 2, int(_scaleX * 55), CRUtils::frameTimeMs, _blitBlink);
    return true;
}

bool CRMfdRwr::draw3D(plat::d3d::Device*) {
    if (_twoD) return true;
    const Context& ctx = context();
    if (!ctx.fullScreenPage) CRUtils::drawColoredQuad(getRect(), 0xFF000000u);
    drawEmitterQuads(_sheet, _x + _width / 2, _y + _height / 2, int(_scaleX * 55), quadHalfSize(_scaleX),
                     CRUtils::frameTimeMs, _quadBlink);
    return true;
}

int CRMfdRwr::drawEmitterQuads(const Sheet& sheet, int cx, int cy, int radius, int half, uint32_t now, Blink& blink) {
    if (!sheet.texture || receiverFailed()) return 0;
    blink.step(now);
    const CockpitDisplayData& d = data();
    const MfdFeed& f = d.mfd();
    int drawn = 0;
    for (int i = 0; i < f.rwrCount; ++i) {
        const MfdFeed::RwrEmitter& e = f.rwr[size_t(i)];
        int sx = 0, sy = 0;
        if (!symbolCell(e.typeCode, sx, sy) || (e.blink && !blink.on)) continue;
        const CRPoint p = scopePoint(d.hud().x, d.hud().y, d.hud().heading, e.x, e.y, cx, cy, radius);
        // Texture coordinates take the sheet as 64 pixels each way: code 100 at x 22 spans 22/64
        // to 32/64.
        CRUtils::drawTexturedQuad(sheet.texture, float(sx) / 64, float(sy) / 64, float(sx + 10) / 64,
                                  float(sy + 10) / 64, CRRect{p.x - half, p.y - half, p.x + half, p.y + half},
                                  0xFFFFFFFFu);
        ++drawn;
    }
    return drawn;
}

bool CRMfdRwr::drawDC(plat::gfx2d::DC* dc) {
    if (!dc || !(context().fullScreenPage || _twoD)) return true;
    dc->selectPen(&greenPen());
    drawReticle(dc, _x + _width / 2, _y + _height / 2, _width / 2 - 5, 5);
    return true;
}
