/*
 * Draws the radar page for the mode the radar reports and turns clicks on contacts into lock,
 * designate and ground point events. drawDC sets the drawing state and hands over to drawScope,
 * whose mode branches place the contacts and note which one is under the mouse and which is
 * locked. drawSurface takes its readouts from the indices the last drawScope left. Latches, scan
 * motion and the contact history live on between frames, until a background drawn with noFill
 * resets them.
 */
#include "CockpitRender/CRMfdRadar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CockpitRender/CRText.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

namespace gfx = plat::gfx2d;

namespace {

constexpr int kRangeUp = 38, kRangeDown = 39, kNextMode = 41, kLock = 47, kGroundPoint = 52, kDesignate = 55;
constexpr double kDeg = 57.29577995691645;
const gfx::Brush kGreenBrush{0x00FF00};

void post(int, intptr_t event, int32_t) { CRUtils::postCockpitEvent(int(event), 0, 0); }
void bars(int, intptr_t page, int32_t value) {
    // The value is a button number with the display index possibly above it, hence the mask;
    // button 15 adds a bar and any other takes one away.
    if (page) reinterpret_cast<CRMfdRadar*>(page)->stepBars((uint32_t(value) & 0xFFFFu) == 15 ? 1 : -1);
}

const CockpitDisplayData::RadarPicture& radar() { return CRMfdItem::data().radarPicture(); }
// A fixed square of 4 pixels each way, not scaled with the page, so contacts are no easier to hit
// on a large one.
bool near4(int x, int y, int mx, int my) { return std::abs(x - mx) <= 4 && std::abs(y - my) <= 4; }

}  // namespace

const char* CRMfdRadar::title(uint32_t mode) {
    static constexpr const char* kTitles[] = {"OFF", "STBY", "STT", "BORE", "LRS", "TWS", "ACM", "AA", "GMT", "MAP", "AG"};
    // The table is indexed by the mode value, so its order must follow the mode constants. A
    // negative mode has become a large unsigned number by now and gives an empty title.
    return mode <= kAg ? kTitles[mode] : "";
}

int CRMfdRadar::headingSector(float heading) {
    // After the wrap the angle lies within -210 to 210, so the division yields -4 to 4, the range
    // drawHeadingTick's table covers. For example 300 becomes -60 and sector -1, and 350 becomes
    // -10 and sector 0.
    int d = int(heading * kDeg) % 360;
    if (d > 210) d -= 360;
    if (d < -210) d += 360;
    return d / 45;
}

void CRMfdRadar::aspectText(float heading, char* out, size_t size) {
    // Works in tens of degrees folded to 18 on either side: 350 gives 35, then -1, printed " 1L",
    // and 180 stays "18R". Exactly 0 counts as right.
    int a = (int(heading * kDeg) % 360) / 10;
    if (a > 18) a -= 36;
    if (a < -18) a += 36;
    if (a < 0) std::snprintf(out, size, "%2dL", -a);
    else std::snprintf(out, size, "%2dR", a);
}

void CRMfdRadar::buildButtons(const CockpitPanelConfig&) {
    addBezelButton(10, &post, kRangeUp, 0);
    addBezelButton(11, &post, kRangeDown, 0);
    addBezelButton(0, &post, kNextMode, 0);
    // The help area goes between the mode buttons and the bar buttons, as the page lists them.
    addHelpArea();
    addBezelButton(15, &bars, reinterpret_cast<intptr_t>(this), 15);
    addBezelButton(16, &bars, reinterpret_cast<intptr_t>(this), 16);
}

// Does not go through the base load, which would add a second help area after the one buildButtons
// already places. Only the main picture decides the result; drawBackground uses it in place of a
// mode picture that is missing.
bool CRMfdRadar::load(const CockpitPanelConfig& config) {
    unload();
    buildButtons(config);
    _picture = loadPicture(config, "twsMfd", _pictureWidth, _pictureHeight);
    _map = loadPicture(config, "mapRadarMfd", _mapW, _mapH);
    // Pixels of this dark blue are left out by the keyed copy in drawBackground, so the green fill
    // shows through them.
    if (_map) CRUtils::setSourceColorKey(_map.get(), gfx::rgb(0, 0, 63));
    _gmt = loadPicture(config, "gmtRadarMfd", _gmtW, _gmtH);
    _debug = loadPicture(config, "debugRadarMfd", _debugW, _debugH);
    return _picture != nullptr;
}

bool CRMfdRadar::unload() {
    for (auto* s : {&_map, &_gmt, &_debug}) {
        if (*s) CRUtils::releaseSurface(*s);
        s->reset();
    }
    // The base call comes after the extra pictures are gone and clears the main picture and the
    // click areas.
    return CRMfdPage::unload();
}

// The count is also how many past snapshots the LRS scope shows, and the history has four, hence
// the upper limit.
void CRMfdRadar::stepBars(int direction) { _bars = std::clamp(_bars + direction, 0, 4); }

bool CRMfdRadar::layout(int x, int y, int width, int height) { return CRMfdPage::layout(x, y, width, height); }

// Puts back the state that outlasts a frame. The lock latches open again only here, so after one
// lock request a further one waits for this reset. Setting both times to now keeps the first
// interval from covering the time the page was away.
void CRMfdRadar::resetInteraction() {
    _hovered = _locked = _lockLatch = _designationLatch = _lrsLockLatch = false;
    _hoveredIndex = _lockedIndex = -1;
    _order = {0, 1, 2, 3};
    for (Snapshot& s : _history) s.count = 0;
    _historyTime = _scanTime = CRUtils::frameTimeMs;
    _scanOffset = 0, _scanRate = 0.2f;
    _sweepAngle = 0;
}

bool CRMfdRadar::drawBackground(plat::surf::Surface* target, bool noFill, int) {
    if (noFill) resetInteraction();
    const uint32_t mode = uint32_t(radar().mode);
    // An unknown mode counts as drawn and leaves the target as it is.
    if (mode > kAg || !target) return true;
    plat::surf::Surface* pic = _picture.get();
    uint16_t w = _pictureWidth, h = _pictureHeight;
    if ((mode == kAa || mode == kAg) && _debug) pic = _debug.get(), w = _debugW, h = _debugH;
    if (mode == kGmt && _gmt) pic = _gmt.get(), w = _gmtW, h = _gmtH;
    if (mode == kMap && _map) {
        CRRect src{0, 0, _mapW, _mapH}, dst{_x, _y, _x + _mapW, _y + _mapH};
        // With noFill the map picture is copied whole; otherwise it goes over a green fill,
        // leaving out its key colour.
        if (noFill) return CRUtils::clipBlit(src, dst, target->width(), target->height()) &&
                           CRUtils::blitPlain(target, dst, _map.get(), src);
        fillRect(target, getRect(), gfx::rgb(0, 24, 0));
        return CRUtils::clipBlit(src, dst, target->width(), target->height()) &&
               CRUtils::blitKeyed(target, dst, _map.get(), src);
    }
    if (!pic) return false;
    CRRect src{0, 0, w, h}, dst{_x, _y, _x + w, _y + h};
    if (!CRUtils::clipBlit(src, dst, target->width(), target->height())) return false;
    return CRUtils::blitPlain(target, dst, pic, src);
}

bool CRMfdRadar::usable(int x, int y) const {
    const int mx = int(8 * _scaleX), my = int(8 * _scaleY);
    // Both comparisons are strict: on a 132-pixel page at the origin, 9 to 123 pass.
    return x > _x + mx && x < _x + _width - mx && y > _y + my && y < _y + _height - my;
}

float CRMfdRadar::bScopeMetres() const {
    // Metres per pixel, with 1853 m to a unit of the range scale. At 132 pixels and range 40 it is
    // 1853 / 112 * 40, about 662. The floor of 1 keeps a tiny page from dividing by zero.
    return 1853.0f / float(std::max(1, _width - int(20 * _scaleX))) * context().attitude.rangeScale;
}

CRPoint CRMfdRadar::bScopePoint(const RadarContact& c) const {
    const MfdFeed::RadarScope& s = data().mfd().scope;
    // A zero scale, as in a record not yet filled, would divide by zero below.
    const float scale = s.azimuthScale != 0 ? s.azimuthScale : 1.0f;
    const int inner = _width - int(20 * _scaleX);
    const int x = _x + int(float(inner) / scale * (c.azimuth + s.azimuthOffset) + float(_width / 2));
    const int y = _y + int(float(_height - int(17 * _scaleY)) - c.distance / bScopeMetres());
    return CRPoint{x, y};
}

CRPoint CRMfdRadar::planPoint(float x, float y, int cx, int cy, float k) const {
    const CockpitDisplayData::Hud& h = data().hud();
    const AttitudeSnapshot& a = context().attitude;
    // Turns world offsets so that the aircraft's heading points up, with k in metres per pixel.
    // The second offset is taken the other way round because rows grow downwards. Heading along +x
    // (cosine 0, sine 1), a contact 10000 m further along x gets a row offset of -10000 / k,
    // straight above the centre.
    const float dx = x - h.x, dn = h.y - y;
    return CRPoint{cx + int((dx * a.cosHeading + dn * a.sinHeading) / k),
                   cy + int((-dx * a.sinHeading + dn * a.cosHeading) / k)};
}

bool CRMfdRadar::steerCaret(int& x, int& y) const {
    const CockpitDisplayData& d = data();
    const MfdFeed& m = d.mfd();
    const float ex = m.steerX - d.hud().x, ey = m.steerY - d.hud().y;
    const int heading = context().attitude.heading;
    // The arguments are swapped so that the angle counts from +y towards +x, like the heading. A
    // bearing of 30 with heading 350 gives -320, which the loops below bring to 40.
    int b = int(std::atan2(ex, ey) * kDeg) - heading;
    if (heading < 0) b -= 360;
    while (b > 180) b -= 360;
    while (b < -180) b += 360;
    if (b < -59 || b > 59) return false;
    // One pixel per degree at any page size, which the limit of 59 keeps within a 132-pixel page.
    // The row is not limited, so a far steerpoint runs off the top and the clip cuts it.
    x = _x + _width / 2 + b;
    y = _y + _height - int(10 * _scaleY) - int(std::sqrt(ex * ex + ey * ey) / bScopeMetres());
    return true;
}

int CRMfdRadar::scanMarkX(float fx) const {
    // -10 stands for the radar's own scan position; other values are fractions of the scanned
    // width.
    if (fx == -10) fx = data().mfd().scope.scanFractionX;
    // The margin is 13/132 of the width. At 132 pixels it is 13 and leaves 106 between, so a
    // fraction of 0.5 lands on 66, and fractions beyond 0 to 1 stop at the margins.
    const int m = int(float(_width) * 0.09848485f);
    return _x + m + std::clamp(int(fx * float(_width - 2 * m)), 0, std::max(0, _width - 2 * m));
}

// Draws a small T near the bottom edge for the horizontal scan and one near the left edge for the
// vertical. The distances from the edges are in pixels and do not grow with the page.
void CRMfdRadar::drawScanMarks(gfx::DC* dc, float fx, float fy) const {
    const int x = scanMarkX(fx);
    dc->moveTo(x, _y + _height - 12), dc->lineTo(x, _y + _height - 15);
    dc->moveTo(x - 2, _y + _height - 15), dc->lineTo(x + 3, _y + _height - 15);
    if (fy == -10) fy = data().mfd().scope.scanFractionY;
    const int n = int(float(_height) * 0.09848485f);
    const int y = _y + n + std::clamp(int(fy * float(_height - 2 * n)), 0, std::max(0, _height - 2 * n));
    dc->moveTo(_x + 11, y), dc->lineTo(_x + 14, y);
    dc->moveTo(_x + 14, y - 2), dc->lineTo(_x + 14, y + 3);
}

void CRMfdRadar::drawContactSymbol(gfx::DC* dc, int x, int y, bool locked) const {
    const bool large = isLarge();
    if (locked) {
        const int r = large ? 6 : 3;
        const plat::ui::Point p[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
        dc->selectBrush(&kGreenBrush);
        dc->polygon(p, 4);
        // The rectangles of the other symbols are hollow only while no brush is selected, so the
        // green one must not stay.
        dc->selectBrush(nullptr);
        return;
    }
    // A large page gets two nested outlines for a thicker line, a small one a single outline.
    for (int r = large ? 5 : 2; r >= (large ? 4 : 2); --r) dc->rectangle(plat::ui::Rect{x - r, y - r, x + r + 1, y + r + 1});
}

void CRMfdRadar::drawLrsSymbol(gfx::DC* dc, int x, int y) const {
    const int outer = isLarge() ? 5 : 2;
    // Nested outlines down to radius 1 fill the square except for its middle pixel, which the
    // diagonal stroke then covers.
    for (int r = outer; r >= 1; --r) dc->rectangle(plat::ui::Rect{x - r, y - r, x + r + 1, y + r + 1});
    dc->moveTo(x - 1, y - 1), dc->lineTo(x + 2, y + 2);
}

void CRMfdRadar::drawGroundSymbol(gfx::DC* dc, int x, int y, bool diagonal) const {
    const int outer = isLarge() ? 3 : 1;
    for (int r = outer; r >= 1; --r) dc->rectangle(plat::ui::Rect{x - r, y - r, x + r + 1, y + r + 1});
    // Without this stroke the middle of the symbol stays open.
    if (diagonal) dc->moveTo(x - 1, y - 1), dc->lineTo(x + 2, y + 2);
}

void CRMfdRadar::drawHeadingTick(gfx::DC* dc, int x, int y, float heading) const {
    static constexpr int kDir[9][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
    const int s = headingSector(heading);
    // Adding 4 turns sector -4 to 4 into index 0 to 8. Sector 0 gives {0, -1}, up the page, and a
    // heading of 90 gives sector 2 and {1, 0}, to the right. Both ends of the table point down,
    // since 180 can be reached from either side.
    const int dx = kDir[s + 4][0], dy = kDir[s + 4][1];
    dc->moveTo(x + int(2 * dx * _scaleX), y + int(2 * dy * _scaleX));
    dc->lineTo(x + int(6 * dx * _scaleX), y + int(6 * dy * _scaleX));
}

void CRMfdRadar::drawCaret(gfx::DC* dc, int x, int y) const {
    if (isLarge()) {
        const int a = int(4 * _scaleX), b = int(3 * _scaleY);
        const plat::ui::Point p[4] = {{x - a, y + b}, {x + a, y + b}, {x, y - b}, {x - a, y + b}};
        dc->polyline(p, 4);
        return;
    }
    dc->moveTo(x - 3, y + 3), dc->lineTo(x + 4, y + 3);
    const plat::ui::Point p[3] = {{x - 3, y + 2}, {x, y - 3}, {x + 4, y + 4}};
    dc->polyline(p, 3);
}

void CRMfdRadar::drawTargetCross(gfx::DC* dc, int x, int y) const {
    // The second reach is one longer because a GDI line leaves out its end point, which makes the
    // arms equal.
    const int a = isLarge() ? 20 : 10, b = isLarge() ? 21 : 11;
    dc->moveTo(x - a, y), dc->lineTo(x + b, y);
    dc->moveTo(x, y - a), dc->lineTo(x, y + b);
}

void CRMfdRadar::drawAcquisitionCursor(gfx::DC* dc) const {
    if (!mouseInside()) return;
    const int mx = _x + _mouseX, my = _y + _mouseY, dx = int(4 * _scaleX), dy = int(5 * _scaleY);
    for (int side : {-1, 1}) dc->moveTo(mx + side * dx, my - dy), dc->lineTo(mx + side * dx, my + dy);
}

void CRMfdRadar::drawGroundCursor(gfx::DC* dc) const {
    if (!mouseInside()) return;
    const int mx = _x + _mouseX, my = _y + _mouseY;
    const int gx = int(3 * _scaleX), gy = int(3 * _scaleY);
    // The four hairs start 3 units from the mouse, leaving the spot under it visible.
    dc->moveTo(mx - gx, my), dc->lineTo(_x, my);
    dc->moveTo(mx + gx, my), dc->lineTo(_x + _width, my);
    dc->moveTo(mx, my - gy), dc->lineTo(mx, _y);
    dc->moveTo(mx, my + gy), dc->lineTo(mx, _y + _height);
    const int tx = int(31 * _scaleX), ty = int(31 * _scaleY);
    for (int side : {-1, 1}) {
        dc->moveTo(mx + side * tx, my - int(2 * _scaleY)), dc->lineTo(mx + side * tx, my + int(3 * _scaleY));
        dc->moveTo(mx - int(2 * _scaleX), my + side * ty), dc->lineTo(mx + int(3 * _scaleX), my + side * ty);
    }
}

void CRMfdRadar::drawSweep(gfx::DC* dc) {
    const uint32_t now = CRUtils::frameTimeMs;
    // Milliseconds times 0.001 make one radian a second, so a turn takes about 6.3 seconds. The
    // unsigned difference stays right when the clock wraps.
    _sweepAngle += float(int(now - _sweepTime)) * 0.001f;
    if (_sweepAngle > 6.283185f || _sweepAngle < 0) _sweepAngle = 0;
    const int x = _x + _width / 2 + 2, y = _y + _height / 2;
    dc->moveTo(x, y);
    // Sine drives the column and cosine the row, so the line starts pointing down and moves round
    // by way of the right.
    dc->lineTo(x + int(std::sin(_sweepAngle) * 60 * _scaleX), y + int(std::cos(_sweepAngle) * 60 * _scaleY));
    _sweepTime = now;
}

// Called for each contact drawn, with its screen position. When several lie under the mouse, the
// last one wins the hover and the designation, but the first takes the lock, as its latch then
// stops the rest. The designated flag is only ever set, so the caller can act on it once after the
// loop.
void CRMfdRadar::mouseOverContact(int i, int x, int y, bool& designated) {
    const Context& ctx = context();
    if (!mouseInside() || !near4(x, y, _x + _mouseX, _y + _mouseY)) return;
    _hovered = true, _hoveredIndex = i;
    const RadarContact& c = radar().contacts[size_t(i)];
    if (ctx.buttonDown && !_designationLatch) _pendingDesignation = c.packedId, designated = true;
    if (ctx.doubleClick && !_lockLatch) {
        CRUtils::postCockpitEvent(kLock, intptr_t(c.packedId), 0);
        _lockLatch = true;
    }
}

// Must run after the contact loop, which finds the locked contact. A click on contact 7 posts one
// event and shuts the latch, so holding the button sends no more. Once 7 is reported locked the
// latch opens again, and a click on 9 can go out. A click on the contact already locked posts
// nothing.
void CRMfdRadar::finishDesignation(bool designated) {
    const auto& r = radar();
    const bool lockedIsPending = _locked && r.contacts[size_t(_lockedIndex)].packedId == _pendingDesignation;
    if (lockedIsPending) _designationLatch = false;
    if (designated && !lockedIsPending) {
        CRUtils::postCockpitEvent(kDesignate, intptr_t(_pendingDesignation), 0);
        _designationLatch = true;
    }
}

void CRMfdRadar::drawScope(gfx::DC* dc, uint32_t mode) {
    const Context& ctx = context();
    const auto& r = radar();
    const MfdFeed& m = data().mfd();
    // The count is limited to the array before it serves as a loop bound.
    const int n = std::clamp(r.count, 0, CockpitDisplayData::kRadarContactCount);
    const uint32_t now = CRUtils::frameTimeMs;
    // Pixels per unit of pitch: at 132 pixels (66 - 10) * 0.02 = 1.12, so the limit of 40 moves
    // the symbol about 44 pixels.
    const float pitchScale = float(_height / 2 - int(10 * _scaleY)) * 0.02f;
    auto horizon = [&] { drawHorizon(dc, int(31 * _scaleX), int(4 * _scaleY), int(5 * _scaleX), 40, pitchScale); };
    auto bCaret = [&] {
        int x = 0, y = 0;
        if (steerCaret(x, y)) drawCaret(dc, x, y);
    };
    // The indices point into this frame's contact list and mean nothing in the next, so they are
    // found afresh.
    _hovered = _locked = false;
    _hoveredIndex = _lockedIndex = -1;
    switch (mode) {
        case kTws: {
            drawAcquisitionCursor(dc);
            bool designated = false;
            for (int i = 0; i < n; ++i) {
                const RadarContact& c = r.contacts[size_t(i)];
                const CRPoint p = bScopePoint(c);
                // A contact off the scope is passed over before the lock test, so a locked one out
                // there brings no range scale and no lock texts.
                if (!usable(p.x, p.y)) continue;
                drawContactSymbol(dc, p.x, p.y, c.locked == 1);
                drawHeadingTick(dc, p.x, p.y, c.heading);
                if (c.locked == 1) _locked = true, _lockedIndex = i;
                mouseOverContact(i, p.x, p.y, designated);
            }
            finishDesignation(designated);
            bCaret();
            horizon();
            drawScanMarks(dc, -10, -10);
            if (_locked) drawRangeScale(dc, r.contacts[size_t(_lockedIndex)].distance, 0);
            // The range scale takes the right side while a contact is locked, so the ticks are
            // then drawn on the left only.
            drawFrameTicks(dc, !_locked);
            break;
        }
        case kStt: {
            for (int i = 0; i < n; ++i) {
                const RadarContact& c = r.contacts[size_t(i)];
                // Only the first selected contact is shown; the break at the end of the body stops
                // the search.
                if (!c.selected) continue;
                const CRPoint p = bScopePoint(c);
                if (usable(p.x, p.y)) {
                    drawContactSymbol(dc, p.x, p.y, true);
                    drawHeadingTick(dc, p.x, p.y, c.heading);
                    // The scan mark swings 0.1 either side of the contact at 0.2 a second, so one
                    // crossing takes a second. Setting the offset back to the limit before turning
                    // keeps it from sticking outside and flipping each frame.
                    _scanOffset += float(int(now - _scanTime)) * 0.001f * _scanRate;
                    if (_scanOffset > 0.1f) _scanOffset = 0.1f, _scanRate = -_scanRate;
                    if (_scanOffset < -0.1f) _scanOffset = -0.1f, _scanRate = -_scanRate;
                    drawScanMarks(dc, float(p.x - _x) / float(_width) + _scanOffset, float(p.y - _y) / float(_height));
                }
                break;
            }
            // Updated even with no contact drawn, so the mark does not jump when one comes back.
            _scanTime = now;
            horizon();
            bCaret();
            break;
        }
        case kLrs: {
            drawAcquisitionCursor(dc);
            // The order list runs from the oldest snapshot to the newest, so with two bars entries
            // 2 and 3 are drawn, the two latest. Pens go by place in that list, not by slot, so a
            // snapshot changes pen as it ages.
            for (int h = 4 - _bars; h <= 3; ++h) {
                const Snapshot& s = _history[size_t(_order[size_t(h)])];
                dc->selectPen(&_historyPens[size_t(h)]);
                for (int k = 0; k < s.count; ++k) drawLrsSymbol(dc, _x + s.points[size_t(k)].x, _y + s.points[size_t(k)].y);
            }
            dc->selectPen(&greenPen());
            _current.count = 0;
            for (int i = 0; i < n; ++i) {
                const RadarContact& c = r.contacts[size_t(i)];
                const CRPoint p = bScopePoint(c);
                if (!usable(p.x, p.y)) continue;
                drawLrsSymbol(dc, p.x, p.y);
                // Points are kept relative to the page, so the trail follows when the page is
                // drawn elsewhere. Contacts beyond the capacity are drawn but not remembered.
                if (_current.count < kHistoryPoints) _current.points[size_t(_current.count++)] = CRPoint{p.x - _x, p.y - _y};
                // A single press locks in this mode, where the others want a double click; the
                // latch stops a held button from asking again.
                if (ctx.buttonDown && !_lrsLockLatch && mouseInside() && near4(p.x, p.y, _x + _mouseX, _y + _mouseY)) {
                    CRUtils::postCockpitEvent(kLock, intptr_t(c.packedId), 0);
                    _lrsLockLatch = true;
                }
            }
            if (int(now - _historyTime) > 1000) {
                // Once a second the oldest slot is overwritten and moved to the end: from {0, 1,
                // 2, 3} slot 0 is filled and the order becomes {1, 2, 3, 0}, with the new one
                // last.
                _history[size_t(_order[0])] = _current;
                std::rotate(_order.begin(), _order.begin() + 1, _order.end());
                _historyTime = now;
                ++_snapshots;
            }
            bCaret();
            horizon();
            drawScanMarks(dc, -10, -10);
            break;
        }
        case kBore:
        case kAcm:
            for (int i = 0; i < n; ++i) {
                // These modes skip the margin test and leave it to the clip to cut symbols at the
                // edge.
                const CRPoint p = bScopePoint(r.contacts[size_t(i)]);
                drawGroundSymbol(dc, p.x, p.y, true);
            }
            bCaret();
            horizon();
            drawScanMarks(dc, -10, -10);
            break;
        case kAa:
        case kAg: {
            const int cx = _x + _width / 2, cy = _y + _height / 2;
            if (ctx.fullScreenPage) drawReticle(dc, cx, cy, _width / 2 - (mode == kAa ? 5 : int(5 * _scaleX)), 5);
            // The range scale spans half the height less the margin: at 132 pixels and range 40
            // that is 1853 / 56 * 40, about 1324 m per pixel.
            const float k = 1853.0f / float(std::max(1, (_height - int(20 * _scaleY)) / 2)) * ctx.attitude.rangeScale;
            bool designated = false;
            for (int i = 0; i < n; ++i) {
                const RadarContact& c = r.contacts[size_t(i)];
                const CRPoint p = planPoint(c.position.x, c.position.y, cx, cy, k);
                if (mode == kAa) {
                    if (!usable(p.x, p.y)) continue;
                    drawContactSymbol(dc, p.x, p.y, c.locked == 1);
                    drawHeadingTick(dc, p.x, p.y, c.heading);
                    if (c.locked == 1) _locked = true, _lockedIndex = i;
                    mouseOverContact(i, p.x, p.y, designated);
                } else {
                    if (c.selected) drawTargetCross(dc, p.x, p.y);
                    // Tracks and contacts share their index, so entry i of both describes the same
                    // object.
                    if (m.radarTracks[size_t(i)].moving) {
                        drawContactSymbol(dc, p.x, p.y, false);
                        drawHeadingTick(dc, p.x, p.y, c.heading);
                    } else {
                        drawGroundSymbol(dc, p.x, p.y, true);
                    }
                    // Contacts already selected are left out, so a double click on one asks for
                    // nothing.
                    if (ctx.doubleClick && mouseInside() && !c.selected && near4(p.x, p.y, _x + _mouseX, _y + _mouseY))
                        CRUtils::postCockpitEvent(kLock, intptr_t(c.packedId), 0);
                }
            }
            if (mode == kAa) {
                drawAcquisitionCursor(dc);
                finishDesignation(designated);
            } else {
                drawGroundCursor(dc);
            }
            const CRPoint s = planPoint(m.steerX, m.steerY, cx, cy, k);
            drawCaret(dc, s.x, s.y);
            horizon();
            drawSweep(dc);
            break;
        }
        case kGmt: {
            if (ctx.fullScreenPage) {
                dc->selectPen(&_fanPen);
                static constexpr float kLines[5][4] = {
                    {52, 108, 7, 83}, {55, 104, 12, 29}, {63, 102, 63, 15}, {71, 104, 117, 29}, {74, 108, 119, 83}};
                for (const auto& l : kLines) line(dc, l[0], l[1], l[2], l[3]);
                // The first four numbers bound the ellipse, the last four give the points towards
                // which the arc starts and ends.
                static constexpr float kArcs[5][8] = {{50, 101, 77, 128, 75, 108, 52, 109}, {30, 85, 97, 151, 90, 99, 36, 99},
                                                      {17, 65, 109, 140, 106, 90, 19, 90}, {5, 40, 121, 105, 119, 65, 8, 61},
                                                      {5, 14, 122, 70, 103, 32, 8, 32}};
                for (const auto& a : kArcs)
                    dc->arc(plat::ui::Rect{px(a[0]), py(a[1]), px(a[2]), py(a[3])}, px(a[4]), py(a[5]), px(a[6]), py(a[7]));
                // The fan pen must not carry over to the cursor and contacts.
                dc->selectPen(&greenPen());
            }
            drawGroundCursor(dc);
            // The aircraft sits at the foot of the fan, 112 units down, and the full range spans
            // 97 units, so a contact dead ahead at full range lands at 15, where the middle fan
            // line ends.
            const int cx = _x + _width / 2, cy = _y + int(112 * _scaleY);
            const float k = 1853.0f / float(std::max(1, int(97 * _scaleY))) * ctx.attitude.rangeScale;
            for (int i = 0; i < n; ++i) {
                const RadarContact& c = r.contacts[size_t(i)];
                const CRPoint p = planPoint(c.position.x, c.position.y, cx, cy, k);
                if (c.selected) drawTargetCross(dc, p.x, p.y);
                drawGroundSymbol(dc, p.x, p.y, isLarge());
                if (ctx.doubleClick && mouseInside() && !c.selected && near4(p.x, p.y, _x + _mouseX, _y + _mouseY))
                    CRUtils::postCockpitEvent(kLock, intptr_t(c.packedId), 0);
            }
            const CRPoint s = planPoint(m.steerX, m.steerY, cx, cy, k);
            drawCaret(dc, s.x, s.y);
            horizon();
            drawScanMarks(dc, -10, -10);
            break;
        }
        case kMap: {
            const plat::ui::Rect clip{_x + int(15 * _scaleX), _y + int(15 * _scaleY), _x + int(116 * _scaleX),
                                      _y + int(112 * _scaleY)};
            // This narrower clip replaces the one drawDC set and stays for the rest of this mode's
            // drawing.
            dc->selectClipRect(&clip);
            CLTgenAPI* api = CRUtils::renderer();
            const CockpitDisplayData::Hud& h = data().hud();
            if (api) {
                const int rect[4] = {clip.left, clip.top, clip.right, clip.bottom};
                const int offset[2] = {0, (clip.bottom - clip.top) / 2};
                // The map is given this frame's position, range and heading before the conversions
                // below rely on it.
                api->updateMapParameters(float(int(h.x)), float(int(h.y)), rect, offset, ctx.attitude.rangeScale * 1853.0f,
                                         h.heading);
            }
            // Without the renderer's map the scope is a plan view from the bottom edge's middle.
            const int cx = (clip.left + clip.right) / 2, cy = clip.bottom;
            const float k = ctx.attitude.rangeScale * 1853.0f / float(std::max(1, int(clip.bottom - clip.top)));
            auto toPage = [&](float x, float y) {
                short sx = 0, sy = 0;
                // A failed conversion falls back to the same plan view as a missing renderer.
                if (api && api->worldToMap(x, y, &sx, &sy)) return CRPoint{sx, sy};
                return planPoint(x, y, cx, cy, k);
            };
            drawGroundCursor(dc);
            const bool pick = ctx.doubleClick && mouseInside();
            int32_t gx = 0, gy = 0;
            if (pick && api) {
                float wx = 0, wy = 0;
                if (api->mapToWorld(_x + _mouseX, _y + _mouseY, &wx, &wy)) gx = int32_t(wx), gy = int32_t(wy);
            }
            int picked = -1;
            bool anyTarget = false;
            for (int i = 0; i < n; ++i) {
                const RadarContact& c = r.contacts[size_t(i)];
                const CRPoint p = toPage(c.position.x, c.position.y);
                // The first unselected contact near the mouse wins, and its position replaces the
                // ground point read from the map.
                if (pick && !c.selected && picked < 0 && near4(p.x, p.y, _x + _mouseX, _y + _mouseY))
                    picked = i, gx = int32_t(c.position.x), gy = int32_t(c.position.y);
                if (c.selected) drawTargetCross(dc, p.x, p.y), anyTarget = true;
                drawGroundSymbol(dc, p.x, p.y, true);
            }
            // A selected contact already carries the cross, so the ground point shows only without
            // one. Its place comes from the last double click, not from the radar data.
            if (m.scope.designatedGround && !anyTarget) {
                const CRPoint g = toPage(float(_groundX), float(_groundY));
                drawTargetCross(dc, g.x, g.y);
            }
            const CRPoint s = toPage(m.steerX, m.steerY);
            drawCaret(dc, s.x, s.y);
            // One double click sends one event: a contact under the mouse goes ahead of the ground
            // beneath it.
            if (picked >= 0) CRUtils::postCockpitEvent(kLock, intptr_t(r.contacts[size_t(picked)].packedId), 0);
            else if (pick) CRUtils::postCockpitEvent(kGroundPoint, gx, gy);
            if (pick) _groundX = gx, _groundY = gy;
            horizon();
            drawScanMarks(dc, -10, -10);
            break;
        }
        default:
            break;
    }
}

bool CRMfdRadar::drawDC(gfx::DC* dc) {
    if (!dc) return false;
    const uint32_t mode = uint32_t(radar().mode);
    dc->selectFont(gdiFont());
    dc->selectBrush(nullptr);
    dc->setBkMode(gfx::TRANSPARENT);
    dc->setTextColour(0x00FF00);
    dc->selectPen(&greenPen());
    const plat::ui::Rect clip{_x + int(10 * _scaleX), _y + int(10 * _scaleY), _x + _width - int(8 * _scaleX),
                              _y + _height - int(8 * _scaleY)};
    // Keeps symbols off the page's border; the map mode sets its own clip.
    dc->selectClipRect(&clip);
    // TWS is left out because drawScope must first know whether a contact is locked, and AA draws
    // no frame ticks.
    if (mode <= kMap && mode != kTws && mode != kAa) drawFrameTicks(dc, mode != kStt);
    drawScope(dc, mode);
    dc->selectClipRect(nullptr);
    return true;
}

bool CRMfdRadar::drawSurface(plat::surf::Surface* target) {
    const uint32_t mode = uint32_t(radar().mode);
    const AttitudeSnapshot& a = context().attitude;
    drawRangeNumber(target, int(a.rangeScale));
    char text[32];
    if (mode <= kAg) textLeft(target, 17, 3, title(mode));
    if (mode == kLrs) {
        std::snprintf(text, sizeof text, "H%1d", _bars);
        textRight(target, 125, 33, text);
    }
    if (mode == kMap) textLeft(target, 60, 3, "NORM");
    const auto& r = radar();
    const MfdFeed& m = data().mfd();
    if ((mode == kTws || mode == kAa) && _locked && _lockedIndex >= 0) {
        const RadarContact& c = r.contacts[size_t(_lockedIndex)];
        aspectText(c.heading, text, sizeof text);
        textLeft(target, mode == kTws ? 62 : 49, 3, text);
        if (mode == kTws) drawRangeTexts(target, c.distance, m.radarTracks[size_t(_lockedIndex)].speed);
        if (mode == kAa) {
            std::snprintf(text, sizeof text, "%3dK", int(m.radarTracks[size_t(_lockedIndex)].speed));
            textLeft(target, 100, 3, text);
            // The factor turns metres into thousands of feet: 9500 m prints as "31".
            std::snprintf(text, sizeof text, "%02d", int(c.position.z * 0.0032808398544653277));
            textLeft(target, 116, 3, text);
        }
    }
    if ((mode == kTws || mode == kAa) && _hovered && _hoveredIndex >= 0 && font()) {
        const RadarContact& c = r.contacts[size_t(_hoveredIndex)];
        const int mx = _x + _mouseX, my = _y + _mouseY;
        // Each readout beside the cursor is dropped when its side comes too near the page margin.
        if (usable(mx + 12, my)) {
            std::snprintf(text, sizeof text, "%02d", int(c.position.z * 0.0032808398544653277));
            font()->drawLeft(target, mx + 17, my - 3, text, 32);
        }
        if (usable(mx - 9, my)) {
            std::snprintf(text, sizeof text, "%02d", int(m.radarTracks[size_t(_hoveredIndex)].dataValue * 10));
            font()->drawLeft(target, mx - 4, my - 3, text, 32);
        }
    }
    if (mode == kStt) {
        // Looks for the selected contact again, since drawScope records no locked index in this
        // mode.
        for (int i = 0; i < std::clamp(r.count, 0, CockpitDisplayData::kRadarContactCount); ++i) {
            const RadarContact& c = r.contacts[size_t(i)];
            if (!c.selected) continue;
            aspectText(c.heading, text, sizeof text);
            textLeft(target, 62, 3, text);
            drawRangeTexts(target, c.distance, m.radarTracks[size_t(i)].speed);
            break;
        }
    }
    textLeft(target, 17, 126, "MENU");
    return true;
}

bool CRMfdRadar::draw3D(plat::d3d::Device*) {
    if (uint32_t(radar().mode) != kMap) return true;
    // Matches the map clip of drawScope, but two pixels wider on the right.
    const CRRect r{_x + int(15 * _scaleX), _y + int(15 * _scaleY), _x + int(116 * _scaleX) + 2, _y + int(112 * _scaleY)};
    CLTgenAPI* api = CRUtils::renderer();
    const Context& ctx = context();
    if (api && CRUtils::profileMemory64) {
        const CockpitDisplayData::Hud& h = data().hud();
        const int rect[4] = {r.left, r.top, r.right, r.bottom};
        const int offset[2] = {0, r.height() / 2};
        api->updateMapParameters(float(int(h.x)), float(int(h.y)), rect, offset, ctx.attitude.rangeScale * 1853.0f,
                                 h.heading);
        // Half transparent over a full-screen page and opaque on a display, in the same colour.
        api->renderMap(ctx.fullScreenPage ? 0x800C9B0Cu : 0xFF0C9B0Cu, 0);
    } else if (!ctx.fullScreenPage) {
        CRUtils::drawColoredQuad(r, 0xFF000000u);
    }
    return true;
}
