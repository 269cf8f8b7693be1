// The geometry of the head-up display's symbols.
#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CockpitRender/CRHud.h"
#include "CockpitRender/CRText.h"
#include "MBrain/CockpitDisplayData.h"

namespace gfx2d = plat::gfx2d;

namespace {
// Degrees per radian. The data's angles that are multiplied by this arrive in radians, while
// spacing on the screen is reckoned in degrees.
constexpr float kDeg = 57.29577995691645f;
constexpr float kFeet = 3.2808398544653277f;
// Index into warningLights(). A nonzero entry there changes which altitude and speed are shown and
// which symbols appear.
constexpr int kGearHandleLight = 9;
// A threat this far away or farther draws no line inward (the radar warning scope's range, m).
constexpr float kThreatRange = 37060.0f;

// std::fmod keeps the sign of its dividend, so a negative remainder needs one more turn: -10
// becomes 350 and 370 becomes 10.
float wrap360(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}
// Remainder that stays in 0 to m-1 for negative a too, where the plain operator would go below
// zero: mod(-15, 360) is 345. A divisor of zero or less yields 0 instead of dividing by zero.
int mod(int a, int m) { return m <= 0 ? 0 : ((a % m) + m) % m; }
bool inside(const CRRect& r, const CRPoint& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Adds two units to the text's width and height, centres the result on cx and stands it on bottom.
// The right edge is derived from the left plus w, so an odd width loses nothing to the halving.
plat::ui::Rect grown(const gfx2d::Size& s, int cx, int bottom) {
    const int w = s.cx + 2, h = s.cy + 2;
    return plat::ui::Rect{cx - w / 2, bottom - h, cx - w / 2 + w, bottom};
}
}  // namespace

// Folds the difference into the range above -180 up to 180, so the caret takes the shorter way
// round, then scales it at spacing units per 5 degrees. With spacing 10, a difference of 350
// becomes -10 degrees and an offset of -20. The result is truncated to whole units.
int CRHud::steeringOffset(float differenceDeg, int spacing, int tapeWidth, int& chevrons) {
    float d = std::fmod(differenceDeg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    int b = int(0.2f * float(spacing) * d);
    chevrons = 0;
    // Past either end of the tape the offset is parked 12 units inside that end and chevrons
    // carries the side, 1 for right and -1 for left. A value exactly on the end still counts as on
    // the tape. The comma keeps both assignments under the condition.
    if (b > tapeWidth / 2) chevrons = 1, b = tapeWidth / 2 - 12;
    else if (b < -tapeWidth / 2) chevrons = -1, b = -tapeWidth / 2 + 12;
    return b;
}

// Moves p onto the allowed area and reports whether it had to move, which the box methods use to
// decide on a locator line. View mode 7 allows the whole screen less a margin of size; other
// views, or no data at all, use the HUD rectangle.
bool CRHud::clampTargetPoint(CRPoint& p, int size) const {
    const CRPoint before = p;
    const bool wide = _data && (_data->hud().viewMode == 7);
    const CRRect area = wide ? CRRect{size, size, CRUtils::screenWidth - size, CRUtils::screenHeight - size} : _rect;
    if (p.x < area.left || p.x > area.right || p.y < area.top || p.y > area.bottom)
        CRUtils::clampToRect(p, area, CRPoint{_cx, _cy});
    return p.x != before.x || p.y != before.y;
}

// Draws the tape with the current heading fixed at its middle. The box is worked out before the
// ticks because ticks and labels that would touch it are left out, and it is kept in _headingBox.
void CRHud::drawHeading(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    // P is the distance between two ticks, that is, per 5 degrees. Unscaled HUDs with text cells
    // taller than 7 double it, which leaves more room for the labels.
    int P = 10 * _s;
    if (_text && _text->cellHeight() > 7 && _s == 1) P = 20;
    const int T = int(float(_cfg.topLadderSize) * _xs);
    const int hx = _cx + int(float(_cfg.headingOffsetX) * _xs), hy = _rect.top + int(float(_cfg.headingOffsetY) * _ys);
    const float h = wrap360(hd.heading * kDeg);
    line(dc, hx - T / 2, hy, hx + T / 2, hy);
    line(dc, hx, hy, hx, hy + 4);
    // The box closes on the baseline; the heading sits in it.
    const std::string text = headingText(hd.heading);
    const plat::ui::Rect box = grown(dc.textExtent(text), hx, hy);
    _headingBox = CRRect{box.left, box.top, box.right, box.bottom};
    dc.moveTo(box.left, hy);
    dc.lineTo(box.left, box.top);
    dc.lineTo(box.right, box.top);
    dc.lineTo(box.right, hy + 1);
    plat::ui::Rect r = box;
    dc.drawText(text, r, gfx2d::DT_CENTER | gfx2d::DT_VCENTER | gfx2d::DT_SINGLELINE | gfx2d::DT_NOCLIP);
    // Steering caret toward the steerpoint.
    int chevrons = 0;
    // The plain subtraction may cross north, and steeringOffset folds it back: bearing 10 and
    // heading 350 give -340, which becomes 20 degrees to the right and 40 units at P = 10.
    const int B = steeringOffset(wrap360(hd.steerBearing * kDeg) - h, P, T, chevrons);
    if (chevrons != 0) {
        // Off the tape, three arrowheads replace the caret. The first has its tip on the tape's
        // end and the others follow 8 units apart toward the middle, all pointing outward.
        const int end = hx + chevrons * T / 2;
        for (int i = 0; i < 3; ++i) {
            const int tip = end - chevrons * 8 * i;
            line(dc, tip - chevrons * 4, hy + 1, tip, hy + 5);
            line(dc, tip, hy + 5, tip - chevrons * 4, hy + 9);
        }
    } else {
        dc.moveTo(hx + B - 3, hy + 4);
        dc.lineTo(hx + B, hy + 1);
        dc.lineTo(hx + B + 4, hy + 5);
    }
    const CockpitDisplayData::Navigation& nav = _data->navigation();
    char wp[16];
    // The stored waypoint index counts from zero and the display from one. The label is centred on
    // B, so it follows the caret, or sits 12 units inside the tape's end beneath the chevrons.
    std::snprintf(wp, sizeof wp, "W%d", nav.waypoint + 1);
    plat::ui::Rect wr{hx + B - 100, hy + 7, hx + B + 100, hy + 107};
    dc.drawText(wp, wr, gfx2d::DT_CENTER | gfx2d::DT_TOP | gfx2d::DT_SINGLELINE | gfx2d::DT_NOCLIP);
    // Ticks every 5 degrees, labels every 10.
    const int lh = _text ? _text->cellHeight() : 8;
    // Degrees covered by half the tape: T = 100 and P = 10 give 50 * 5 / 10 = 25 to either side.
    const float span = float(T / 2) * 5.0f / float(P);
    // m counts 5-degree steps and is deliberately not wrapped, so ticks stay evenly spaced across
    // north. At heading 10 with a span of 25 it starts at -3, or -15 degrees. Rounding outward can
    // give a tick beyond the tape, which the range test in the loop drops.
    for (int m = int(std::floor((h - span) / 5.0f)); m <= int(std::ceil((h + span) / 5.0f)); ++m) {
        const int x = hx + int(std::lround((float(5 * m) - h) * float(P) / 5.0f));
        if (x < hx - T / 2 || x > hx + T / 2 || (x >= box.left && x <= box.right)) continue;
        line(dc, x, hy, x, hy - 2);
        // Wrapping is for the label alone: -15 becomes 345. Labels give tens of degrees, so 350
        // reads 35.
        const int w = mod(5 * m, 360);
        if (w % 10 == 0 && !_variant3D) {
            char l[12];
            std::snprintf(l, sizeof l, "%02d", w / 10);
            // A label is skipped where any of it would cover the heading box.
            const int labelRight = x + lh + 1, labelLeft = labelRight - 2 * (_text ? _text->cellWidth() : 8);
            if (labelRight < box.left || labelLeft > box.right) addLabel(labelRight, hy - lh - 2, l, true);
        }
    }
}

// Picks radar or barometric altitude, draws it in a box, then adds the moving scale and, in mode
// 0, the caret for the commanded altitude. Scale and caret both work from the value picked here,
// so they agree with the boxed number.
void CRHud::drawAltitude(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    const int mode = masterMode();
    const bool gear = _data->warningLights()[kGearHandleLight] != 0;
    const float baro = hd.altitude > 0 ? hd.altitude * kFeet : hd.altitude;
    int value;
    const char* suffix = "B";
    // Radar altitude is for modes 0 and 4 to 8, unless the gear light is on without refuelling. In
    // mode 4 with the light on, for example, the barometric value is shown unless hd.refuelling is
    // set.
    if ((mode == 0 || (mode >= 4 && mode <= 8)) && !(gear && !hd.refuelling)) {
        value = std::max(0, int(hd.radarAltitudeFeet));
        suffix = "R";
    } else {
        value = int(baro);
    }
    // Drawing has a side effect here: the altitude in feet is written back to the shared cockpit
    // data, but only if this HUD reads that same object. A HUD fed from another object leaves it
    // alone.
    if (cockpitSharedData == _data) cockpitSharedData->setAltitudeFeet(hd.altitude * kFeet);
    const int ax = _rect.right + int(float(_cfg.altitudeOffsetX) * _xs);
    const int ay = _cy + int(float(_cfg.altitudeOffsetY) * _ys);
    // Sized for five digits whatever the value, so the box keeps its width as the number changes.
    const gfx2d::Size five = dc.textExtent("00000");
    const plat::ui::Rect box{ax, ay - (five.cy + 2) / 2, ax + five.cx + 2, ay - (five.cy + 2) / 2 + five.cy + 2};
    _altitudeBox = CRRect{box.left, box.top, box.right, box.bottom};
    dc.moveTo(box.left, box.top);
    dc.lineTo(box.right, box.top);
    dc.lineTo(box.right, box.bottom);
    dc.lineTo(box.left, box.bottom);
    dc.lineTo(box.left, box.top);
    char text[16];
    std::snprintf(text, sizeof text, "%5d %s", value, suffix);
    _altitudeText = text;
    // The text is right-aligned to a point about two characters past the box, so the digits fall
    // inside it while the blank and the letter B or R stand outside.
    plat::ui::Rect tr{box.left, box.top, box.right + dc.textExtent("00").cx - 2, box.bottom};
    dc.drawText(text, tr, gfx2d::DT_RIGHT | gfx2d::DT_VCENTER | gfx2d::DT_SINGLELINE | gfx2d::DT_NOCLIP);
    // The box, _altitudeBox and _altitudeText are complete by now; without scales the commanded
    // altitude caret is left out as well.
    if (!_showScales) return;
    const int L = int(float(_cfg.rightLadderSize) * _ys);
    const int Q = 5 * _s;
    line(dc, ax, ay - L / 2, ax, ay + L / 2);
    const int lh = _text ? _text->cellHeight() : 8;
    // Ticks every 100 ft (higher values upward), labels every 500 ft.
    const int offset = mod(int(float(mod(value, 100)) * float(Q) / 100.0f), Q);
    // One step more than fits is tried at both ends, since the offset may bring it into view; the
    // test on y drops those that fall outside.
    for (int k = -L / (2 * Q) - 1; k <= L / (2 * Q) + 1; ++k) {
        const int y = ay + offset - k * Q;
        if (y < ay - L / 2 || y > ay + L / 2) continue;
        const int feet = (value / 100 + k) * 100;
        line(dc, ax, y, ax + (mod(feet / 100, 5) == 0 ? 3 : 4), y);
        // Labels below zero are suppressed, as are those whose height would run into the value
        // box.
        if (mod(feet, 500) == 0 && feet >= 0 && (y < box.top - lh || y > box.bottom)) {
            char l[8];
            // Labels are in thousands of feet: 1500 reads 1.5.
            std::snprintf(l, sizeof l, "%4.1f", float(feet) / 1000.0f);
            addLabel(ax + 5 * lh, y - lh / 2, l, true);
        }
    }
    if (mode == 0) {
        // Q units stand for 100 ft, so a commanded 2000 against a shown 1500 with Q = 5 puts the
        // caret 25 units above the middle. Larger differences hold it at the end of the scale.
        const float f = std::clamp((hd.commandedAltitudeFeet - float(value)) * float(Q) * 0.01f, -float(L / 2),
                                   float(L / 2));
        const int F = int(f);
        dc.moveTo(ax - 4, ay - F - 3);
        dc.lineTo(ax - 1, ay - F);
        dc.lineTo(ax - 5, ay - F + 4);
    }
}

// Built like drawAltitude but mirrored: the box ends at the scale line and the ticks run to the
// left. The speed chosen at the top feeds the number, the scale and the caret alike.
void CRHud::drawSpeed(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    const int mode = masterMode();
    const bool gear = _data->warningLights()[kGearHandleLight] != 0;
    float v;
    const char* format;
    // The choice of speed also fixes the trailing letter. Mode 0 with the gear light on falls
    // through to the last branch and shows tSpeed with a T. The blank in the formats reserves a
    // place for a sign, though the value is held at zero or above.
    if (mode == 0 && !gear) v = hd.groundSpeed, format = "% 3dG";
    else if (mode == 1 || mode == 2 || mode == 3 || mode == 9) v = hd.airspeed, format = "% 3d";
    else v = hd.tSpeed, format = "% 3dT";
    const int value = std::max(0, int(v));
    const int sx = _rect.left + int(float(_cfg.speedOffsetX) * _xs);
    const int sy = _cy + int(float(_cfg.speedOffsetY) * _ys);
    const gfx2d::Size five = dc.textExtent("00000");
    const plat::ui::Rect box{sx - five.cx - 2, sy - (five.cy + 2) / 2, sx, sy - (five.cy + 2) / 2 + five.cy + 2};
    _speedBox = CRRect{box.left, box.top, box.right, box.bottom};
    dc.moveTo(box.left, box.top);
    dc.lineTo(box.right, box.top);
    dc.lineTo(box.right, box.bottom);
    dc.lineTo(box.left, box.bottom);
    dc.lineTo(box.left, box.top);
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    plat::ui::Rect tr{box.left, box.top, box.right - 2, box.bottom};
    dc.drawText(text, tr, gfx2d::DT_RIGHT | gfx2d::DT_VCENTER | gfx2d::DT_SINGLELINE | gfx2d::DT_NOCLIP);
    if (!_showScales) return;
    const int L = int(float(_cfg.leftLadderSize) * _ys);
    const int R = 6 * _s;
    line(dc, sx, sy - L / 2, sx, sy + L / 2);
    const int lh = _text ? _text->cellHeight() : 8;
    // R units stand for 10 knots. At 437 with R = 6 this is 7 * 6 / 10, cut to 4, so the 430 tick
    // sits 4 units below the middle and the 440 tick 2 above.
    const int offset = mod(int(float(mod(value, 10)) * float(R) / 10.0f), R);
    for (int k = -L / (2 * R) - 1; k <= L / (2 * R) + 1; ++k) {
        const int y = sy + offset - k * R;
        if (y < sy - L / 2 || y > sy + L / 2) continue;
        const int knots = (value / 10 + k) * 10;
        line(dc, sx, y, sx - (mod(knots / 10, 5) == 0 ? 3 : 4), y);
        // Labels come every 50 knots, never below zero and never over the value box.
        if (mod(knots, 50) == 0 && knots >= 0 && (y < box.top - lh || y > box.bottom)) {
            char l[12];
            std::snprintf(l, sizeof l, "%d", knots % 100000);
            addLabel(sx - 3, y - lh / 2, l, true);
        }
    }
    if (mode != 3) {
        const float f = std::clamp((hd.commandedSpeed - float(value)) * float(R) * 0.1f, -float(L / 2), float(L / 2));
        const int F = int(f);
        // Keeps the caret's height above the middle. With the scales off or in mode 3 this method
        // leaves the previous value in place.
        _speedCaret = F;
        dc.moveTo(sx + 4, sy - F - 3);
        dc.lineTo(sx + 1, sy - F);
        dc.lineTo(sx + 5, sy - F + 4);
    }
}

// Draws the marker where it stands if that is on the HUD. Otherwise the call draws nothing and
// moves _marker to the border instead, so methods that read it afterwards, such as drawLadder and
// drawApproachBars, work from the moved point.
void CRHud::drawMarker(gfx2d::DC& dc) {
    CRPoint m = _marker;
    if (m.x < _rect.left || m.x > _rect.right || m.y < _rect.top || m.y > _rect.bottom) {
        CRUtils::clampToRect(m, _rect, CRPoint{_cx, _cy});
        // The offset must change together with _marker, because drawModeSymbols rebuilds the
        // origin of the bomb line as _bore plus _markerOffset.
        _markerOffset = CRPoint{m.x - _bore.x, m.y - _bore.y};
        _marker = m;
        return;
    }
    drawMarkerShape(dc, m.x, m.y);
}

void CRHud::drawMarkerShape(gfx2d::DC& dc, int x, int y) {
    const float k = _yFactor;
    // The fit test guards the circle alone; the wings and the upright are drawn in any case.
    if (circleFits(x, y)) {
        const plat::ui::Rect c{x - int(2 * k), y - int(2 * k), x + int(3 * k), y + int(3 * k)};
        dc.ellipse(c);
    }
    line(dc, x - int(4 * k), y, x - int(2 * k), y);
    // The right wing has its own factors because the circle reaches 3 units right of centre but 2
    // left. At a factor of 2 the left wing spans 4 to 8 units and the right one 5 to 9.
    line(dc, x + int(4.7f * k), y, x + int(2.5f * k), y);
    line(dc, x + int(0.4f * k), y - int(4 * k), x + int(0.4f * k), y - int(2 * k));
}

// A reduced horizon for the 3D variant: one unit of travel per degree of pitch, turned by the roll
// about its own middle, with the marker fixed at the HUD's centre.
void CRHud::drawHorizon3D(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    // Inverted, the horizon comes back from the other side.
    float pitch = hd.pitch * kDeg;
    // Folds pitch beyond the vertical back: 100 degrees becomes 80 and -100 becomes -80.
    if (pitch > 90.0f) pitch = 180.0f - pitch;
    if (pitch < -90.0f) pitch = -180.0f - pitch;
    const bool limited = std::fabs(pitch) > 40.0f;
    const int offset = int(std::clamp(pitch, -40.0f, 40.0f));
    // Past 40 degrees the bar is held at its limit and blinks to show that it no longer gives the
    // true pitch. The marker below is drawn in both phases.
    if (!limited || blinkOn(2)) {
        const float c = std::cos(hd.roll), sn = std::sin(hd.roll);
        const int ox = _cx, oy = _cy + offset;
        // u runs along the horizon and v downward from it. With no roll this is simply ox + u, oy
        // + v, so the ends of the bars hook 2 units down.
        auto at = [&](float u, float v) { return plat::ui::Point{ox + int(u * c + v * sn), oy + int(-u * sn + v * c)}; };
        for (int side = -1; side <= 1; side += 2) {
            const plat::ui::Point bar[3] = {at(float(side) * 42, 2), at(float(side) * 42, 0), at(float(side) * 5, 0)};
            dc.polyline(bar, 3);
        }
        _horizon3D = Mark{true, CRPoint{ox, oy}};
    }
    drawMarkerShape(dc, _cx, _cy);
}

// Anchors the ladder on _marker, so the marker has to be placed first. Seven rungs, 5 degrees
// apart, are laid out along the roll-tilted up direction around the elevation the marker stands
// for.
void CRHud::drawLadder(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    const float roll = hd.roll;
    // Elevation at the marker: pitch less the part of angle of attack and sideslip that acts
    // vertically at this roll. Wings level with pitch 10 and angle of attack 4, it is 6 degrees.
    const float e = (hd.pitch - (hd.angleOfAttack * std::cos(roll) + hd.sideslip * std::sin(roll))) * kDeg;
    const float D = float(int(_unitsPerDegree));
    // Unit vectors on a screen whose y grows downward. With no roll, along is (1, 0) and up is (0,
    // -1).
    const float along[2] = {std::cos(roll), -std::sin(roll)};
    const float up[2] = {-std::sin(roll), -std::cos(roll)};
    const float unit = _s == 1 ? _xs : float(_s);
    const int te = int(e);
    // The highest rung. The remainder cuts toward zero, so e = 7 gives 20 down to -10, and e = -7
    // gives 10 down to -20.
    const int top = te - te % 5 + 15;
    const int lh = _text ? _text->cellHeight() : 8;
    for (int k = 0; k < 7; ++k) {
        int angle = top - 5 * k;
        const float dist = (float(angle) - e) * D;
        const float bx = float(_marker.x) + up[0] * dist, by = float(_marker.y) + up[1] * dist;
        // The fold comes after the position is computed from the raw angle: a rung at 95 stays
        // beyond the vertical on the screen but is labelled and styled as 85. Folding earlier
        // would put it on top of the real 85 rung.
        if (angle > 90) angle = 180 - angle;
        if (angle < -90) angle = -180 - angle;
        // u is measured along the rung and scaled with the HUD; v is measured against up, in plain
        // screen units, so a positive v lies on the rung's lower side.
        auto at = [&](float u, float v, int& px, int& py) {
            px = int(bx + along[0] * u * unit - up[0] * v);
            py = int(by + along[1] * u * unit - up[1] * v);
        };
        auto seg = [&](float u0, float u1) {
            for (int side = -1; side <= 1; side += 2) {
                int x0, y0, x1, y1;
                at(float(side) * u0, 0, x0, y0);
                at(float(side) * u1, 0, x1, y1);
                line(dc, x0, y0, x1, y1);
            }
        };
        // The horizon is a longer solid line with neither hooks nor a label.
        if (angle == 0) {
            seg(9, 46);
            continue;
        }
        // The end hooks point toward the horizon.
        const float hook = angle > 0 ? 3.0f : -3.0f;
        // Rungs above the horizon are solid, those below broken into three dashes. The commas hold
        // all three calls under the else; as separate statements the last two would also run for
        // positive angles.
        if (angle > 0) seg(9, 32);
        else seg(9, 20), seg(22, 25), seg(27, 32);
        for (int side = -1; side <= 1; side += 2) {
            int x0, y0, x1, y1;
            at(float(side) * 32, 0, x0, y0);
            at(float(side) * 32, hook, x1, y1);
            line(dc, x0, y0, x1, y1);
        }
        if (angle % 10 == 0) {
            char l[12];
            std::snprintf(l, sizeof l, "%02d", std::abs(angle) % 100);
            for (int side = -1; side <= 1; side += 2) {
                int x0, y0;
                at(float(side) * 39, 0, x0, y0);
                x0 += 5, y0 -= 2;
                // The anchor is tested against the HUD before the label is queued, so a rung that
                // leaves the rectangle loses its number.
                if (x0 > _rect.left && x0 < _rect.right && y0 > _rect.top && y0 < _rect.bottom)
                    addLabel(x0, y0 - lh / 2, l, true);
            }
        }
    }
}

void CRHud::drawSteeringCircle(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    if (hd.breakCue) return;
    float radius = hd.steeringCircleDeg * _unitsPerDegree;
    if (hd.viewMode == 5 || hd.viewMode == 7) radius *= 2.0f;
    // The limit by the HUD's shorter side is applied last, so on a very small HUD it overrides the
    // minimum of 10. std::clamp would not do here, since its behaviour is undefined when the lower
    // bound exceeds the upper.
    const int r = std::min(std::max(10, int(radius)), std::min(_rect.width(), _rect.height()) / 2);
    if (!circleFits(_cx + r, _cy + r)) return;
    dc.ellipse(plat::ui::Rect{_cx - r, _cy - r, _cx + r, _cy + r});
    if (!hd.targetValid) return;
    // The triangle on the rim points at the target, clockwise from 12 o'clock.
    const float a = hd.targetBearing + 3.14159265f;
    const float sx = std::sin(a), cy = -std::cos(a);
    const int tx = _cx + int(float(r) * sx), ty = _cy + int(float(r) * cy);
    const int bx = _cx + int(float(r + 4) * sx), by = _cy + int(float(r + 4) * cy);
    // Half the triangle's base, at right angles to the radius. The apex touches the rim and the
    // base lies 4 units farther out.
    const int px = int(2.0f * -cy), py = int(2.0f * sx);
    const plat::ui::Point tri[3] = {{tx, ty}, {bx + px, by + py}, {bx - px, by - py}};
    dc.polygon(tri, 3);
}

void CRHud::drawRangeScale(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    if (!hd.targetValid) return;
    static constexpr int kRanges[7] = {0, 5, 10, 20, 40, 80, 160};
    const int step = _data->radarPicture().rangeStep;
    // Range steps 1 to 6 select 5 to 160 nautical miles; other values become 0, which also keeps
    // the division for g away from zero.
    const int rangeNm = step >= 1 && step <= 6 ? kRanges[step] : 0;
    // A radar without a range draws no scale.
    if (rangeNm <= 0) return;
    const int x = int(float(_cfg.altitudeOffsetX - 5) * _xs + float(_rect.right));
    const int top = _rect.top + int(20.0f * _ys);
    const int M = int(_ys) * 66;
    // Screen units per metre, at 1853 m to the nautical mile. Zero range is at the bottom: with M
    // = 66 and a 10 mile scale, a target at 5 miles sits about halfway up.
    const float g = float(M) / (float(rangeNm) * 1853.0f);
    dc.moveTo(x - 2, top);
    dc.lineTo(x, top);
    dc.lineTo(x, top + M);
    dc.lineTo(x - 3, top + M);
    const float* envelope = _data->pages().envelope;
    // The envelope is in metres, outer limit at index 0 and inner at index 2. Limits beyond the
    // scale are held at its top, so a zone wholly out of range collapses to a line there.
    if (!hd.refuelling && envelope[0] > 0.0f) {
        // The launch zone from the outer to the inner range, a bar beside the scale line.
        const int a = std::clamp(M - int(g * envelope[0]), 0, M), b = std::clamp(M - int(g * envelope[2]), 0, M);
        const int bx = x - int(3.0f * _xs);
        dc.moveTo(x, top + a);
        dc.lineTo(bx, top + a);
        dc.lineTo(bx, top + b);
        dc.lineTo(x, top + b);
        // This mark holds the zone's two offsets down from the top of the scale, not a position on
        // the screen.
        _launchZone = Mark{true, CRPoint{a, b}};
    }
    const int p = std::clamp(M - int(hd.targetRangeNm * 1853.0f * g), 0, M);
    dc.moveTo(x - 8, top + p - 3);
    dc.lineTo(x - 5, top + p);
    dc.lineTo(x - 8, top + p + 3);
}

// Clears the box and the locator flag before the early return, so a lost target leaves no old
// rectangle behind. The target must be valid or tracked, and the radar mode from 2 to 10.
void CRHud::drawTargetBox(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    _targetBox = CRRect{};
    _locatorLine = false;
    const int radar = _data->radarPicture().mode;
    if (radar < 2 || radar > 10 || !(hd.targetValid || hd.targetTracked)) return;
    const int z = int((radar >= 8 ? 10.0f : 15.0f) * _yFactor);
    CRPoint p{hd.targetBoxX, hd.targetBoxY};
    const bool moved = clampTargetPoint(p, z);
    const int h = z / 2;
    // The far edges are taken from z rather than from h, so an odd size is kept: z = 15 runs from
    // -7 to +8 around the point.
    _targetBox = CRRect{p.x - h, p.y - h, p.x - h + z, p.y - h + z};
    if (moved) {
        // From 35 units out of the centre toward the box, up to its edge.
        const float dx = float(p.x - _cx), dy = float(p.y - _cy);
        const float len = std::sqrt(dx * dx + dy * dy);
        // A box too close to the centre gets no line, as its far end would fall short of its
        // start.
        if (len > 35.0f + float(h)) {
            const float ux = dx / len, uy = dy / len;
            // Distance from the centre to the box's border along this direction. For direction
            // (0.6, 0.8) and h = 7 the line stops 7 / 0.8 = 8.75 units before the box's middle.
            const float edge = len - float(h) / std::max(std::fabs(ux), std::fabs(uy));
            line(dc, _cx + int(35.0f * ux), _cy + int(35.0f * uy), _cx + int(edge * ux), _cy + int(edge * uy));
            _locatorLine = true;
        }
    }
    dc.moveTo(_targetBox.left, _targetBox.top);
    dc.lineTo(_targetBox.right, _targetBox.top);
    dc.lineTo(_targetBox.right, _targetBox.bottom);
    dc.lineTo(_targetBox.left, _targetBox.bottom);
    dc.lineTo(_targetBox.left, _targetBox.top);
    if (hd.targetMarked) {
        line(dc, _targetBox.left, _targetBox.top, _targetBox.right, _targetBox.bottom);
        line(dc, _targetBox.right, _targetBox.top, _targetBox.left, _targetBox.bottom);
    }
    if (const char* name = _data->targetName(); name && *name) {
        plat::ui::Rect r{p.x - 100, _targetBox.top - 40, p.x + 100, _targetBox.top - 2};
        dc.drawText(name, r, gfx2d::DT_CENTER | gfx2d::DT_BOTTOM | gfx2d::DT_SINGLELINE | gfx2d::DT_NOCLIP);
    }
}

void CRHud::box(gfx2d::DC& dc, const CRRect& r) {
    dc.moveTo(r.left, r.top);
    dc.lineTo(r.right, r.top);
    dc.lineTo(r.right, r.bottom);
    dc.lineTo(r.left, r.bottom);
    dc.lineTo(r.left, r.top);
}

// Holds the point inside the HUD and records the held position in _diamond. drawModeSymbols calls
// this for modes 1, 7 and 8, which exclude one another, so one mark is enough.
void CRHud::drawDiamond(gfx2d::DC& dc, int x, int y) {
    CRPoint p{x, y};
    if (!inside(_rect, p)) CRUtils::clampToRect(p, _rect, CRPoint{_cx, _cy});
    const int h = int(15.0f * _yFactor) / 2;
    dc.moveTo(p.x, p.y - h);
    dc.lineTo(p.x + h, p.y);
    dc.lineTo(p.x, p.y + h);
    dc.lineTo(p.x - h, p.y);
    dc.lineTo(p.x, p.y - h);
    _diamond = Mark{true, p};
}

void CRHud::drawApproachBars(gfx2d::DC& dc) {
    const CockpitDisplayData::Pages& pg = _data->pages();
    // Turns the approach angles from radians into screen units. Positive values move the bars
    // right and down from the marker.
    const float k = float(_s) * kDeg * _unitsPerDegree;
    // The bars stop one unit inside the border. std::clamp needs its bounds in order, so the HUD
    // must be at least two units wide and high.
    const int x = std::clamp(_marker.x + int(k * pg.approachLateral), _rect.left + 1, _rect.right - 1);
    const int y = std::clamp(_marker.y + int(k * pg.approachVertical), _rect.top + 1, _rect.bottom - 1);
    const int h = 16 * _s;
    // The lateral bar stands across the marker's row, the vertical one lies across its column.
    line(dc, x, _marker.y - h, x, _marker.y + h);
    line(dc, x - 3, _marker.y - h, x + 3, _marker.y - h);
    line(dc, x - 3, _marker.y + h, x + 3, _marker.y + h);
    line(dc, _marker.x - h, y, _marker.x + h, y);
    line(dc, _marker.x - h, y - 3, _marker.x - h, y + 3);
    line(dc, _marker.x + h, y - 3, _marker.x + h, y + 3);
    _approach = Mark{true, CRPoint{x, y}};
}

void CRHud::drawDesignator(gfx2d::DC& dc) {
    const CockpitDisplayData::Pages& pg = _data->pages();
    const int x = std::clamp(pg.designatorX, _rect.left, _rect.right);
    const int y = std::clamp(pg.designatorY, _rect.top, _rect.bottom);
    // Held at the border it blinks.
    if ((x != pg.designatorX || y != pg.designatorY) && !blinkOn(1)) return;
    for (int row = -2; row <= 2; ++row) line(dc, x - 2, y + row, x + 3, y + row);
    _designatorMark = Mark{true, CRPoint{x, y}};
}

// Chooses the symbols that depend on the master mode, then those of the current weapon page. The
// two choices are independent, so a frame may show both.
void CRHud::drawModeSymbols(gfx2d::DC& dc) {
    // Clearing comes first because the drawing methods only ever set their mark; a symbol not
    // drawn this frame would otherwise still be reported.
    _diamond = _designatorMark = _approach = _steerpointMark = _secondBox = _readout = _launchZone = Mark{};
    _pipperArc = _fallLine = Mark{};
    const int mode = masterMode();
    const CockpitDisplayData::Hud& hd = _data->hud();
    const CockpitDisplayData::Pages& pages = _data->pages();
    const bool gear = _data->warningLights()[kGearHandleLight] != 0;
    if ((mode >= 1 && mode <= 4) || mode == 7 || (mode == 0 && hd.refuelling)) drawRangeScale(dc);
    if (mode == 1 || mode == 2) drawSteeringCircle(dc);
    if (mode == 0 && gear && !_variant3D) drawApproachBars(dc);
    if (mode == 1 && pages.seekerWeapon) drawDiamond(dc, pages.seekerX, pages.seekerY);
    if (mode == 2 && hd.targetValid) drawDesignator(dc);
    if (mode == 7 && pages.tvMarkerWeapon) drawDiamond(dc, pages.tvMarkerX, pages.tvMarkerY);
    if (mode == 8 && pages.harmFlag) drawDiamond(dc, pages.harmX, pages.harmY);
    // The current weapon page's aiming symbol: the gun pipper (pages of kind 3 and 4) and the
    // bomb's impact point or release cue (kind 5), in screen units clamped into the HUD.
    const CockpitDisplayData::Pages& pg = _data->pages();
    // An empty rectangle must stop here: clampIn relies on left not exceeding right and top not
    // exceeding bottom.
    if (_variant3D || _rect.width() <= 0 || _rect.height() <= 0) return;
    auto clampIn = [&](int& x, int& y) {
        x = std::clamp(x, _rect.left, _rect.right);
        y = std::clamp(y, _rect.top, _rect.bottom);
    };
    if (pg.pageKind == 3 || pg.pageKind == 4) {
        int x = pg.pageKind == 3 ? int(pg.gunPipperX) : pg.groundGunX;
        int y = pg.pageKind == 3 ? int(pg.gunPipperY) : pg.groundGunY;
        clampIn(x, y);
        const int r = int(12.0f * _yFactor);
        // The 6 extra units allow for the ticks outside the circle; if it does not fit, the whole
        // pipper is dropped.
        if (!circleFits(x + r + 6, y + r + 6)) return;
        line(dc, x, y, x + 1, y);
        dc.ellipse(plat::ui::Rect{x - r, y - r, x + r, y + r});
        for (int i = 0; i < 12; ++i) {
            const float a = float(i) * 0.5235988f;
            const float sx = std::sin(a), cy = -std::cos(a);
            line(dc, x + int(float(r + 1) * sx), y + int(float(r + 1) * cy), x + int(float(r + 6) * sx), y + int(float(r + 6) * cy));
        }
        if (_data->hud().targetValid) {
            // The range arc runs clockwise from 12 o'clock, a full turn at two miles.
            const float a = std::clamp(_data->hud().targetRangeNm, 0.0f, 1.95f) / 2.0f * 6.2831853f;
            // Arcs under 3 degrees, about 0.017 miles, are skipped, because both ends would fall
            // on nearly the same point.
            if (a > 3.0f / kDeg) {
                dc.selectPen(&_pen2);
                dc.arc(plat::ui::Rect{x - r, y - r, x + r, y + r}, x + int(float(r) * std::sin(a)),
                       y - int(float(r) * std::cos(a)), x, y - r);
                // The regular pen must come back before the symbols that follow.
                dc.selectPen(&_pen1);
                _pipperArc = Mark{true, CRPoint{x + int(float(r) * std::sin(a)), y - int(float(r) * std::cos(a))}};
            }
        }
    } else if ((pg.pageKind == 5 || pg.pageKind == 6) && _data->hud().viewMode != 7) {
        if (pg.bombMode != 0 && pg.bombMode != 1) return;
        // Blinking follows the frame time: symbols show in even periods of kBlinkMs and vanish in
        // odd ones.
        if (pg.blink && (_frameTime / uint32_t(kBlinkMs)) % 2 != 0) return;
        const CRPoint origin{_bore.x + _markerOffset.x, _bore.y + _markerOffset.y};
        CRPoint cue{pg.bombX, pg.bombY};
        // A cue outside the HUD is clamped with the marker's origin as the reference point, not
        // the HUD's centre, since the line drawn below joins these two.
        if (!inside(_rect, cue)) CRUtils::clampToRect(cue, _rect, origin);
        const int x = cue.x, y = cue.y;
        const int c = int(8.0f * _yFactor);
        if (!circleFits(x + c, y + c)) return;
        dc.ellipse(plat::ui::Rect{x - c, y - c, x + c, y + c});
        line(dc, x, y, x + 1, y);
        // Share of the last 10 seconds already gone: 0 with 10 or more to go, 0.5 at 5, and 1 at
        // release.
        const float f = std::clamp(float(10.0 - pg.timeToGo) * 0.1f, 0.0f, 1.0f);
        if (pg.bombMode == 1 && pg.cueSolution) {
            // The bomb falls straight up the screen from the cue with wings level; the bar
            // rides it from the origin's level, further out the longer there is to go.
            const float ux = -std::sin(_data->hud().roll), uy = -std::cos(_data->hud().roll);
            const plat::ui::Rect clip{_rect.left, _rect.top, _rect.right, _rect.bottom};
            dc.selectClipRect(&clip);
            line(dc, x + int(ux * float(c + 1)), y + int(uy * float(c + 1)), x + int(ux * 400.0f), y + int(uy * 400.0f));
            // The origin is projected onto the fall line, then up to 100 units are added for the
            // time left. An origin 50 units up the line with 5 s to go puts the bar at 50 + 50 =
            // 100.
            const float along = float(origin.x - x) * ux + float(origin.y - y) * uy +
                                100.0f * std::clamp(float(pg.timeToGo) * 0.1f, 0.0f, 1.0f);
            const int bx = x + int(ux * along), by = y + int(uy * along);
            const int px = int(-uy * 10.0f), py = int(ux * 10.0f);
            line(dc, bx - px, by - py, bx + px, by + py);
            // The clip has to be lifted before returning, or it would also cut whatever is drawn
            // next.
            dc.selectClipRect(nullptr);
            _fallLine = Mark{true, CRPoint{bx, by}};
            return;
        }
        const float dx = float(origin.x - x), dy = float(origin.y - y);
        const float len = std::sqrt(dx * dx + dy * dy);
        // The line starts just outside the circle, so it is left out when the origin lies within
        // it. The test also keeps len from being zero in the division.
        if (len > float(c + 1)) line(dc, x + int(dx / len * float(c + 1)), y + int(dy / len * float(c + 1)), origin.x, origin.y);
        if (pg.bombMode == 1 && len > 0.0f) {
            // The release bar along the line: at the origin with 10 s to go, on the cue at 0.
            const int bx = origin.x - int(dx * f), by = origin.y - int(dy * f);
            const int px = int(-dy / len * 10.0f), py = int(dx / len * 10.0f);
            line(dc, bx - px, by - py, bx + px, by + py);
        }
    }
}

// A smaller companion to drawTargetBox with a tick on each side. Coordinates of 0, 0 count as no
// target. It draws its own locator line but leaves _locatorLine, which belongs to the main target,
// untouched.
void CRHud::drawSecondTargetBox(gfx2d::DC& dc) {
    const CockpitDisplayData::FlightFeed& f = _data->flight();
    // The cockpit gives the second target only to the per-aircraft cockpit camera.
    if (_data->hud().viewMode != 24 || (f.secondTargetX == 0 && f.secondTargetY == 0)) return;
    const int z = int(10.0f * _yFactor), h = z / 2, t = int(4.0f * _yFactor);
    CRPoint p{f.secondTargetX, f.secondTargetY};
    if (clampTargetPoint(p, z)) {
        const float dx = float(p.x - _cx), dy = float(p.y - _cy);
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 35.0f + float(h)) {
            const float ux = dx / len, uy = dy / len;
            const float edge = len - float(h) / std::max(std::fabs(ux), std::fabs(uy));
            line(dc, _cx + int(35.0f * ux), _cy + int(35.0f * uy), _cx + int(edge * ux), _cy + int(edge * uy));
        }
    }
    const CRRect r{p.x - h, p.y - h, p.x - h + z, p.y - h + z};
    box(dc, r);
    line(dc, p.x, r.top, p.x, r.top - t);
    line(dc, p.x, r.bottom, p.x, r.bottom + t);
    line(dc, r.left, p.y, r.left - t, p.y);
    line(dc, r.right, p.y, r.right + t, p.y);
    _secondBox = Mark{true, p};
}

void CRHud::drawSteerpoint(gfx2d::DC& dc) {
    const MfdFeed& m = _data->mfd();
    // Besides skipping an empty route, this keeps the upper bound of the waypoint clamp from going
    // below zero and the index within the route.
    if (m.routeCount <= 0) return;
    bool visible = false;
    CRPoint p = CRUtils::projectToScreen(CRVec3{m.steerX, m.steerY, m.steerZ}, 0, false, &visible);
    if (!visible) return;
    if (!inside(_rect, p)) CRUtils::clampToRect(p, _rect, CRPoint{_cx, _cy});
    const int h = int(5.0f * _yFactor);
    const int current = std::clamp(m.currentWaypoint, 0, m.routeCount - 1);
    // A waypoint of kind 5 is shown as a triangle pointing down and labelled T; the rest get a
    // circle and their number counted from one.
    const bool target = m.route[size_t(current)].kind == 5;
    if (target) {
        const plat::ui::Point tri[3] = {{p.x, p.y + h}, {p.x + h, p.y - h}, {p.x - h, p.y - h}};
        dc.polygon(tri, 3);
    } else if (circleFits(p.x + h, p.y + h)) {
        dc.ellipse(plat::ui::Rect{p.x - h, p.y - h, p.x + h, p.y + h});
    }
    char label[12];
    if (target) std::snprintf(label, sizeof label, "T");
    else std::snprintf(label, sizeof label, "%d", current + 1);
    const int top = p.y + int(5.0f * _yFactor) + 1;
    plat::ui::Rect r{p.x - int(30.0f * _xFactor), top, p.x + int(30.0f * _xFactor), top + int(30.0f * _yFactor)};
    dc.drawText(label, r, gfx2d::DT_CENTER | gfx2d::DT_TOP | gfx2d::DT_SINGLELINE | gfx2d::DT_NOCLIP);
    _steerpointMark = Mark{true, p};
}

void CRHud::drawDesignationReadout(gfx2d::DC& dc) {
    const CockpitDisplayData::FlightFeed& f = _data->flight();
    if (!f.spotShown) return;
    if (const char* name = _data->targetName(); name && *name) textAt(dc, 0, 15, name, gfx2d::TA_LEFT | gfx2d::TA_BOTTOM);
    box(dc, CRRect{f.spotX - 2, f.spotY - 2, f.spotX + 3, f.spotY + 3});
    _readout = Mark{true, CRPoint{f.spotX, f.spotY}};
}

// Places threats on a circle of half the HUD's width and returns how many were drawn, which
// drawCommonSymbols keeps in _threatCues.
int CRHud::drawThreatCues(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    const int l = _rect.width() / 2;
    if (l <= 0) return 0;
    // The colour values hold blue in the high byte and red in the low one. Missiles are blue,
    // other threats red.
    static const gfx2d::Pen kBlue{0xFF0000, 1, false}, kRed{0x0000FF, 1, false};
    int drawn = 0;
    // The tracker's records keep their slots: the used ones may leave gaps.
    if (_data->threatCount() <= 0) return 0;
    for (const CockpitDisplayData::Threat& t : _data->threats()) {
        if (!t.used) continue;
        // Round the HUD by the threat's bearing off the nose (ahead at the top); the nearer it
        // is, the longer its line reaches in.
        const float dx = t.x - hd.x, dy = t.y - hd.y;
        // x goes first in atan2, so the angle is zero along +y and grows toward +x; taking off the
        // heading makes it relative to the nose.
        const float b = std::atan2(dx, dy) - hd.heading;
        const float level = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / kThreatRange, 0.0f, 1.0f);
        // The inner end lies at 0.8 of the radius for a threat at zero distance and moves out with
        // range, capped at the rim. With l = 200, a quarter of the range gives 25 + 160 = 185,
        // while half gives 210, capped to 200, so no line shows.
        const int inner = std::min(l, int((1.0f - level) * 100.0f + 0.8f * float(l)));
        const float sx = std::sin(b), sy = -std::cos(b);
        const int ox = _cx + int(float(l) * sx), oy = _cy + int(float(l) * sy);
        line(dc, ox, oy, _cx + int(float(inner) * sx), _cy + int(float(inner) * sy));
        dc.selectPen(t.missile ? &kBlue : &kRed);
        for (int row = -3; row < 3; ++row) line(dc, ox - 3, oy + row, ox + 4, oy + row);
        dc.selectPen(&_pen1);
        ++drawn;
    }
    return drawn;
}

// Draws what does not hang on the master mode: the target boxes, gun cross, cues, threats,
// steerpoint and guidance. Its conditions come from the view mode, the radar mode and the gear
// light instead.
void CRHud::drawCommonSymbols(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    drawTargetBox(dc);
    const bool gear = _data->warningLights()[kGearHandleLight] != 0;
    if (hd.viewMode != 7 && !_variant3D && !gear) {
        line(dc, _gunCross.x - 4, _gunCross.y, _gunCross.x + 5, _gunCross.y);
        line(dc, _gunCross.x, _gunCross.y - 5, _gunCross.x, _gunCross.y + 10);
    }
    if (hd.breakCue) {
        line(dc, _cx - 30 * _s, _cy - 30 * _s, _cx + 30 * _s, _cy + 30 * _s);
        line(dc, _cx + 30 * _s, _cy - 30 * _s, _cx - 30 * _s, _cy + 30 * _s);
    }
    // The large cue needs its own font and is skipped without one. The normal font is selected
    // again afterwards, since the text that follows expects it.
    if (hd.viewMode == 7 && hd.shootCue && _cueFont) {
        dc.selectFont(_cueFont);
        textAt(dc, CRUtils::screenWidth / 2, int(float(CRUtils::screenHeight) * 0.9f), "SHOOT !!!", gfx2d::TA_CENTER | gfx2d::TA_BOTTOM);
        dc.selectFont(_font);
    }
    _threatCues = drawThreatCues(dc);
    drawDesignationReadout(dc);
    drawSecondTargetBox(dc);
    drawSteerpoint(dc);
    if (_data->radarPicture().mode == 3) {
        line(dc, _cx - 30 * _s, _cy, _cx + 30 * _s, _cy);
        line(dc, _cx, _cy - 20 * _s, _cx, _cy + 20 * _s);
    }
    drawGuidance(dc);
}

// Draws a corridor from six centre points, each widened to both sides. The edge points are kept in
// _guidanceLeft and _guidanceRight, which are not cleared when nothing is shown, so _guidanceDrawn
// tells whether they belong to this frame.
void CRHud::drawGuidance(gfx2d::DC& dc) {
    const CockpitDisplayData::Hud& hd = _data->hud();
    _guidanceDrawn = false;
    if (!hd.guidanceShown || _variant3D) return;
    const float D = _unitsPerDegree;
    // Sideways: across the screen, or along the horizon's tilt in the wide view.
    const float ax = hd.viewMode == 7 ? std::cos(hd.roll) : 1.0f, ay = hd.viewMode == 7 ? std::sin(hd.roll) : 0.0f;
    std::array<plat::ui::Point, 6> left{}, right{};
    for (size_t i = 0; i < 6; ++i) {
        const float* g = hd.guidancePoints[i];
        // Mind the order: a point stores y before x, followed by its half width in degrees.
        const float y = g[0], x = g[1], o = g[2] * D;
        _guidanceLeft[i] = CRPoint{int(x - o * ax), int(y - o * ay)};
        _guidanceRight[i] = CRPoint{int(x + o * ax), int(y + o * ay)};
        left[i] = plat::ui::Point{_guidanceLeft[i].x, _guidanceLeft[i].y};
        right[i] = plat::ui::Point{_guidanceRight[i].x, _guidanceRight[i].y};
    }
    // The points are not clamped, so the clip keeps the corridor within the HUD. It also covers
    // the mark and the two signs and is lifted after them.
    const plat::ui::Rect clip{_rect.left, _rect.top, _rect.right, _rect.bottom};
    dc.selectClipRect(&clip);
    dc.polyline(left.data(), 6);
    dc.polyline(right.data(), 6);
    if (circleFits(hd.guidanceMarkX, hd.guidanceMarkY))
        dc.ellipse(plat::ui::Rect{hd.guidanceMarkX - 4, hd.guidanceMarkY - 4, hd.guidanceMarkX + 4, hd.guidanceMarkY + 4});
    // The signs stand on the gun cross's row, shifted sideways by their angles in degrees times
    // the units per degree.
    textAt(dc, _gunCross.x + int(hd.guidanceMarkAngles[0] * D), _gunCross.y, "-", gfx2d::TA_CENTER | gfx2d::TA_TOP);
    textAt(dc, _gunCross.x + int(hd.guidanceMarkAngles[1] * D), _gunCross.y, "+", gfx2d::TA_CENTER | gfx2d::TA_TOP);
    dc.selectClipRect(nullptr);
    _guidanceDrawn = true;
}
