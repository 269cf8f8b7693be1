/*
 * Supplies what the MFD pages draw with: bitmap and GDI texts, lines in design coordinates,
 * reticle, horizon and range scale. The fonts, the pen and the digit surface live in one static
 * object shared by all items, and so does the drawing context with the cockpit data.
 * loadSharedResources() has to run before texts can appear; without the bitmap font the helpers
 * that use it draw nothing. The positions come from the item's current layout, so that must be set
 * before drawing.
 */
#include "CockpitRender/CRMfdItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRText.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitRender/CRMfdPage.h"
#include "MBrain/CockpitDisplayData.h"

namespace {
struct Shared {
    std::unique_ptr<CRText> font;
    plat::gfx2d::Pen pen{0x00FF00, 1};
    plat::gfx2d::FontPtr gdiFont;
    std::shared_ptr<plat::surf::Surface> digits;
};
// Built on first use, so it does not depend on the order in which other static objects are
// constructed.
Shared& shared() {
    static Shared s;
    return s;
}
}  // namespace

int CRMfdItem::fontSizeFor(int width, int height) {
    // Compares the page's area with 132 * 132 = 17424. A 132x132 page gives int(1.3) + 1 = 2, a
    // 264x264 page int(4.3) + 1 = 5, and a 100x100 page int(0.87) + 1 = 1.
    return int(double(width) * height / 17424.0 + 0.3) + 1;
}

void CRMfdItem::fitMfdFont() const {
    if (CRText* f = font()) f->selectSize(fontSizeFor(_width, _height));
}

bool CRMfdItem::loadSharedResources(const CockpitPanelConfig& config) {
    Shared& s = shared();
    // The bitmap font is opened once and kept on later loads, while the GDI font and the digits
    // are made anew on each call.
    if (!s.font) {
        s.font = std::make_unique<CRText>();
        s.font->open(config.cockpitsFolder + "text.bmp");
    }
    s.gdiFont = plat::gfx2d::Font::create(12, 400, false, "ARIAL");
    int w = 0, h = 0;
    if (s.digits) CRUtils::releaseSurface(s.digits);
    s.digits = CRUtils::loadBitmapSurface(config.cockpitsFolder + "ranges.bmp", w, h, 0xFFFF00u, false);
    return true;
}

void CRMfdItem::releaseSharedResources() {
    Shared& s = shared();
    s.font.reset();
    s.gdiFont.reset();
    if (s.digits) CRUtils::releaseSurface(s.digits);
    s.digits.reset();
}

CRText* CRMfdItem::font() { return shared().font.get(); }
const plat::gfx2d::Pen& CRMfdItem::greenPen() { return shared().pen; }
plat::gfx2d::FontPtr CRMfdItem::gdiFont() { return shared().gdiFont; }
plat::surf::Surface* CRMfdItem::rangeDigits() { return shared().digits.get(); }

void CRMfdItem::bindMfdFont(plat::surf::Surface* surface) {
    if (CRText* f = font()) f->matchTarget(surface);
}

int CRMfdItem::mfdBitmapText(plat::surf::Surface* surface, int x, int y, const char* text, int length) {
    CRText* f = font();
    return f ? f->drawLeft(surface, x, y, text, length) : 0;
}

void CRMfdItem::mfdGdiText(plat::gfx2d::DC* dc, int x, int y, const char* text, int length) {
    if (!dc || !text) return;
    dc->selectFont(gdiFont());
    // The text needs at least this many readable characters, since the copy does not stop at a
    // terminator. A negative length draws an empty string.
    dc->textOut(x, y, std::string(text, size_t(std::max(0, length))));
}

CRMfdItem::Context& CRMfdItem::context() {
    static Context c;
    return c;
}

const CockpitDisplayData& CRMfdItem::data() {
    // Stands in while no data is attached, so pages can read the reference without a null check.
    static const CockpitDisplayData empty;
    return context().data ? *context().data : empty;
}

void CRMfdItem::textLeft(plat::surf::Surface* s, float a, float b, const char* text) const {
    if (CRText* f = font()) f->drawLeft(s, px(a), py(b), text, 128);
}

void CRMfdItem::textRight(plat::surf::Surface* s, float a, float b, const char* text) const {
    if (CRText* f = font()) f->drawRight(s, px(a), py(b), text, 128);
}

void CRMfdItem::line(plat::gfx2d::DC* dc, float a0, float b0, float a1, float b1) const {
    dc->moveTo(px(a0), py(b0));
    dc->lineTo(px(a1), py(b1));
}

void CRMfdItem::addBezelButton(int n, ClickArea::Callback callback, intptr_t userData, int32_t value) {
    const CRRect r = CRMfdPage::bezelRect(n);
    ClickArea a{r.left, r.top, r.right, r.bottom, callback, userData, value, 2, {}};
    _areas.push_back(a);
}

void CRMfdItem::fillRect(plat::surf::Surface* s, const CRRect& r, uint32_t color) {
    if (!s) return;
    const plat::ui::Rect d{r.left, r.top, r.right, r.bottom};
    // A colour fill takes the raw pixel value of the target, so the colour is first converted to
    // the surface's own format.
    s->blt(&d, nullptr, nullptr, plat::surf::DDBLT_COLORFILL | plat::surf::DDBLT_WAIT, CRUtils::colorToSurfaceValue(s, color));
}

void CRMfdItem::drawReticle(plat::gfx2d::DC* dc, int cx, int cy, int radius, int tick) {
    if (!dc || radius <= 0) return;
    dc->selectBrush(nullptr);
    // Circles past the 16-bit coordinate range are skipped.
    if (2 * (cx + radius) < 32760 && 2 * (cy + radius) < 32760)
        dc->ellipse(plat::ui::Rect{cx - radius, cy - radius, cx + radius, cy + radius});
    // Twelve ticks, 30 degrees apart, starting at the top and going clockwise. They run inwards
    // from 3 pixels inside the circle: with radius 50 and tick 5, from 47 to 42.
    for (int k = 0; k < 12; ++k) {
        const double a = k * 0.5235987755982988;
        const double s = std::sin(a), c = std::cos(a);
        const int r0 = radius - 3, r1 = radius - 3 - tick;
        dc->moveTo(cx + int(r0 * s), cy - int(r0 * c));
        dc->lineTo(cx + int(r1 * s), cy - int(r1 * c));
    }
    dc->moveTo(cx - 5, cy);
    dc->lineTo(cx + 6, cy);
    dc->moveTo(cx, cy - 5);
    dc->lineTo(cx, cy + 6);
}

void CRMfdItem::drawFrameTicks(plat::gfx2d::DC* dc, bool bothSides) const {
    if (!dc) return;
    // The corner brackets are measured from the middle of the design frame: each has two strokes
    // of 13 units, from 43 to 56, that meet at the corner.
    const float c = kDesignFrame / 2.0f;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            line(dc, c + sx * 56.0f, c + sy * 43.0f, c + sx * 56.0f, c + sy * 56.0f);
            line(dc, c + sx * 56.0f, c + sy * 56.0f, c + sx * 43.0f, c + sy * 56.0f);
        }
    for (float b : {39.0f, 65.0f, 91.0f}) {
        line(dc, 10, b, 15, b);
        if (bothSides) line(dc, 117, b, 122, b);
    }
}

void CRMfdItem::drawRangeNumber(plat::surf::Surface* s, int value) const {
    char text[16];
    std::snprintf(text, sizeof text, value > 159 ? "%03d" : "%02d", value);
    textLeft(s, 1, 33, text);
}

void CRMfdItem::drawHorizon(plat::gfx2d::DC* dc, int outer, int hook, int inner, int pitchLimit, float pitchScale) {
    if (!dc) return;
    const AttitudeSnapshot& a = context().attitude;
    // The remainder keeps the sign of the pitch, so the result lies in -359..359 and both signs
    // need their own cases below. Pitch 100 becomes 80 and -100 becomes -80, each with the roll
    // turned by 180; 350 becomes -10.
    int p = a.pitch % 360;
    int roll = a.roll;
    // Folded for inverted flight, as the head-up display's horizon.
    if (p > 90 && p < 270) p = 180 - p, roll += 180;
    else if (p >= 270) p -= 360;
    else if (p < -90 && p > -270) p = -180 - p, roll += 180;
    else if (p <= -270) p += 360;
    // Past the limit the horizon stays at the limit and blinks, changing phase after more than 300
    // ms. The second half of the time test restarts the interval when the clock has gone back.
    if (p > pitchLimit || p < -pitchLimit) {
        p = p > 0 ? pitchLimit : -pitchLimit;
        const int now = int(CRUtils::frameTimeMs);
        if (now - _blinkTime > 300 || now < _blinkTime) _blinkTime = now, _blinkPhase = !_blinkPhase;
        if (!_blinkPhase) return;
    }
    const double r = roll * 0.017453292519943295;
    const double s = std::sin(r), c = std::cos(r);
    const int cx = _x + _width / 2, cy = _y + _height / 2;
    const double shift = p * pitchScale;
    auto at = [&](double u, double v) {
        // The pitch shift is added before the rotation, so it follows the banked horizon. With
        // pitch 10, scale 2 and no roll, the line lies 20 pixels below the centre.
        v += shift;
        return plat::ui::Point{cx + int(u * c - v * s), cy + int(u * s + v * c)};
    };
    for (int side : {-1, 1}) {
        // Each half runs from the end of its hook to the outer corner and then inwards, leaving a
        // gap of twice the inner distance in the middle.
        const plat::ui::Point pts[3] = {at(side * outer, hook), at(side * outer, 0), at(side * inner, 0)};
        dc->polyline(pts, 3);
    }
}

namespace {
// Where a range value (m) falls on the scale, or false outside it.
bool rangeScaleY(float value, float rangeScale, int top, int length, int& y) {
    const float range = rangeScale * 1853.0f;
    // Written as a negation so that a NaN range is refused along with zero and negative ones.
    if (!(range > 0)) return false;
    // Counts up from the bottom. With a range scale of 10 (18530 m) and a length of 111, a value
    // of 9265 m gives top + 111 - 55 = top + 56.
    y = top + length - int(float(length) * value / range);
    // Both ends are excluded, so a value of 0 shows no mark.
    return y > top && y < top + length;
}
}  // namespace

void CRMfdItem::drawRangeScale(plat::gfx2d::DC* dc, float value, int offset) const {
    if (!dc) return;
    const int x = _x + int(122 * _scaleX) + offset, top = _y + int(11 * _scaleY), length = int(111 * _scaleY);
    // The scale line is drawn even when the value falls outside it; only the caret is left out.
    dc->moveTo(x, top), dc->lineTo(x, top + length);
    int y = 0;
    if (!rangeScaleY(value, context().attitude.rangeScale, top, length, y)) return;
    // The caret sits 7 design units below the computed place. drawRangeTexts() adds the same
    // shift, and the two must stay equal for the number to remain beside the caret.
    y += int(7 * _scaleY);
    const plat::ui::Point caret[4] = {{x - 1, y}, {x - 5, y - 3}, {x - 5, y + 3}, {x - 1, y}};
    dc->polyline(caret, 4);
}

void CRMfdItem::drawRangeTexts(plat::surf::Surface* s, float value, float closure) const {
    CRText* f = font();
    if (!f || closure <= 0) return;
    const int x = _x + int(122 * _scaleX), top = _y + int(11 * _scaleY), length = int(111 * _scaleY);
    int y = 0;
    if (!rangeScaleY(value, context().attitude.rangeScale, top, length, y)) return;
    char text[16];
    std::snprintf(text, sizeof text, "%3dK", int(closure));
    // Ends 6 pixels left of the scale, just clear of the caret's 5, and half a cell up so that the
    // text is centred on it.
    f->drawRight(s, x - 6, y + int(7 * _scaleY) - f->cellHeight() / 2, text, 16);
}
