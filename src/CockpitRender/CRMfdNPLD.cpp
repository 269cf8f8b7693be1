/*
 * Lays symbols and status texts over a sensor picture for two kinds of page, FLIR and TV, told
 * apart by a flag fixed at construction. The background and the quad of draw3D decide whether the
 * picture can be seen, then the text and line layers go on top. Texts have one list of positions
 * with two outlets: drawSurface writes them on small pages, drawDC on large ones. The lines, cues
 * and boxes belong to drawDC at either size.
 */
#include "CockpitRender/CRMfdNPLD.h"

#include <algorithm>
#include <cstdio>

#include "CockpitRender/CRText.h"
#include "MBrain/CockpitDisplayData.h"
#include "SimUnit/GameEvent.h"

namespace gfx = plat::gfx2d;

namespace {
// The event number travels in the area's user data, so one callback serves each button of the
// page.
void post(int, intptr_t event, int32_t) {
    CRUtils::postCockpitEvent(int(event), 0, event == GameEvent::Laser ? 0 : 13);
}
}  // namespace

std::string CRMfdNPLD::rangeText(float metres) {
    // The factor is 1/1853, so 9265 m gives "5.0". The limit is tested before rounding, so 19.96
    // still passes and prints as "20.0".
    const float nm = metres * 0.0005396654074473826f;
    if (nm >= 20) return "XXX.X";
    char t[16];
    std::snprintf(t, sizeof t, "%3.1f", nm);
    return t;
}

std::string CRMfdNPLD::timeText(float seconds) {
    // The fraction is cut, not rounded: 12.9 s prints as " 12 SEC".
    if (seconds >= 250) return "XXX SEC";
    char t[16];
    std::snprintf(t, sizeof t, "%3d SEC", int(seconds));
    return t;
}

const char* CRMfdNPLD::statusText(int status, bool tv) {
    static constexpr const char* kWords[] = {"IN RNG", "UNCGD", "NO RNG", "TRA", "TER"};
    if (status >= 1 && status <= 5) return kWords[status - 1];
    return tv ? "NO SRC" : "";
}

void CRMfdNPLD::buildButtons(const CockpitPanelConfig&) {
    addBezelButton(10, &post, 25, 0);
    addBezelButton(11, &post, 26, 0);
    if (!_tv) {
        addBezelButton(4, &post, 37, 0);
        addBezelButton(2, &post, 111, 0);
    }
}

bool CRMfdNPLD::drawBackground(plat::surf::Surface* target, bool noFill, int pageNumber) {
    // With noFill set the loaded picture is the background; otherwise the page is a plain fill and
    // the picture is not used.
    if (noFill) return CRMfdPage::drawBackground(target, noFill, pageNumber);
    // While the sensor picture is drawn under a display, the page's screen is the displays'
    // texture key, so that the picture shows through it under the symbology; draw3D gives the
    // other displays of this page their plain screen underneath.
    fillRect(target, getRect(), context().sensorViewShown ? kDisplayKey : kScreen);
    return true;
}

// The text argument is a callable taking design coordinates and a string. It must use the string
// at once, because the buffer is rewritten for the next text and some strings are temporaries.
template <class Text>
void CRMfdNPLD::drawTexts(Text&& text) const {
    const MfdFeed::Pod& p = data().mfd().pod;
    char t[64];
    text(50, 358, "MENU");
    text(57, 8, _tv ? "TV" : "FLIR");
    text(280, 8, statusText(p.status, _tv));
    std::snprintf(t, sizeof t, "X%1d", int(p.zoom));
    text(7, 94, t);
    if (_tv) {
        text(248, 358, timeText(p.time).c_str());
        const CockpitDisplayData::StoresPage& s = data().storesPage();
        std::snprintf(t, sizeof t, "%1d %s ", s.count, s.weapon);
        text(124, 8, t);
    } else {
        text(248, 358, rangeText(p.slantRange).c_str());
        text(130, 8, p.laser ? "LASER ON" : "LASER OFF");
    }
}

bool CRMfdNPLD::drawSurface(plat::surf::Surface* target) {
    // drawDC writes the same texts on a large page, so drawing them here too would double them.
    if (isLarge()) return true;
    drawTexts([&](float a, float b, const char* s) { textLeft(target, a, b, s); });
    return true;
}

bool CRMfdNPLD::showsSensorView() const {
    const Context& c = context();
    return c.sensorViewShown && getRect() == c.sensorView;
}

bool CRMfdNPLD::draw3D(plat::d3d::Device*) {
    if (context().fullScreenPage) return true;
    const bool outside = _x < 0 || _y < 0 || _x + _width > CRUtils::screenWidth || _y + _height > CRUtils::screenHeight;
    // Black covers a page that hangs over a screen edge and a TV page with status 0. Any other
    // page gets the green screen unless it lies on the sensor picture, which a quad would hide.
    // The red and blue bytes of kScreen are both zero, so it is the same green in either byte
    // order.
    if (outside || (_tv && data().mfd().pod.status == 0)) CRUtils::drawColoredQuad(getRect(), 0xFF000000u);
    else if (!showsSensorView()) CRUtils::drawColoredQuad(getRect(), 0xFF000000u | kScreen);
    return true;
}

void CRMfdNPLD::drawSteerpoint(gfx::DC* dc, int, int) const {
    const MfdFeed& m = data().mfd();
    bool visible = false;
    CRPoint p = CRUtils::projectToScreen(CRVec3{m.steerX, m.steerY, m.steerZ}, 0, false, &visible);
    const float s = _scaleX, t = _scaleY;
    const CRRect inner{_x + int(40 * s), _y + int(40 * t), _x + _width - int(40 * s), _y + _height - int(40 * t)};
    // A steerpoint beyond the 40-unit margin is brought back to the inner rectangle, so its marker
    // still shows on the page.
    if (p.x < inner.left || p.x > inner.right || p.y < inner.top || p.y > inner.bottom)
        CRUtils::clampToRect(p, inner, CRPoint{_x + _width / 2, _y + _height / 2});
    // The index may equal the route count, so it is checked against the array size before the kind
    // is read. Kind 5 is labelled "T", other points by their number counted from 1.
    const int index = std::min(m.currentWaypoint, m.routeCount);
    const bool target = index >= 0 && index < MfdFeed::kWaypoints && m.route[size_t(index)].kind == 5;
    char label[16];
    std::snprintf(label, sizeof label, "%d", index + 1);
    const std::string text = target ? "T" : label;
    const gfx::Size e = dc->textExtent(text);
    dc->textOut(p.x - e.cx / 2, p.y - 7 - e.cy, text);
    const int r = int(15 * s);
    // Leaves the circle out when scaling shrinks its radius to nothing or the point lies too far
    // out for the drawing coordinates.
    if (r > 0 && 2 * (p.x + p.y) < 32759 && 2 * p.x < 32759 && 2 * p.y < 32759)
        dc->ellipse(plat::ui::Rect{p.x - r, p.y - r, p.x + r, p.y + r});
}

bool CRMfdNPLD::drawDC(gfx::DC* dc) {
    if (!dc) return false;
    const MfdFeed& m = data().mfd();
    const MfdFeed::Pod& pod = m.pod;
    const float s = _scaleX, t = _scaleY;
    const int cx = _x + _width / 2, cy = _y + _height / 2;
    dc->setBkMode(gfx::TRANSPARENT);
    dc->setTextColour(0x00FF00);
    dc->selectPen(&greenPen());
    dc->selectBrush(nullptr);
    // The font is an eighth of a 385-pixel page wide, 48 by 16, with a floor of 20 by 12: at 132
    // pixels the scaled 16 by 5 is raised to that floor.
    const int fw = std::max(int(48.125f * s), 20), fh = std::max(int(16.041666f * t), 12);
    SizedFont* sized = nullptr;
    for (SizedFont& f : _fonts)
        if (f.font && f.width == fw && f.height == fh) sized = &f;
    // A size not in the cache takes the slot filled longest ago, so two sizes used in turn settle
    // without making fonts again, while a third would push one out.
    if (!sized) {
        sized = &_fonts[size_t(_nextFont)];
        _nextFont = (_nextFont + 1) % int(_fonts.size());
        *sized = SizedFont{CRUtils::createFittedFont(fw, fh, 3, 400, "ARIAL"), fw, fh};
    }
    dc->selectFont(sized->font);
    // Must come before the clip is set: the texts lie at 7 or 8 units or down at 358, outside the
    // 31-unit margin that bounds the symbols.
    if (isLarge()) drawTexts([&](float a, float b, const char* text) { dc->textOut(px(a), py(b), text); });
    const plat::ui::Rect clip{_x + int(31 * s), _y + int(31 * t), _x + _width - int(31 * s), _y + _height - int(31 * t)};
    dc->selectClipRect(&clip);
    auto seg = [&](int x0, int y0, int x1, int y1) { dc->moveTo(x0, y0), dc->lineTo(x1, y1); };
    if (!_tv) {
        seg(cx, _y + int(140 * t), cx, cy - int(10 * t));
        seg(cx, cy + int(10 * t), cx, _y + _height - int(140 * t));
        seg(_x + int(140 * s), cy, cx - int(10 * s), cy);
        seg(cx + int(10 * s), cy, _x + _width - int(140 * s), cy);
        const int a = int(80 * s), b = int(80 * t), la = int(30 * s), lb = int(30 * t);
        // Each corner sits 80 units from the centre and both its arms run 30 units back towards
        // the centre lines.
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const int x = cx + sx * a, y = cy + sy * b;
                seg(x, y, x, y - sy * lb);
                seg(x, y, x - sx * la, y);
            }
        // The look angles act as fractions of the way from the centre to the clip edge, positive
        // azimuth to the left and positive elevation down. On a 385-pixel page at x 0, azimuth 0.5
        // gives 192 - 161 * 0.5, so column 111.
        const int qx = int(float(cx) - float(_width / 2 - int(31 * s)) * pod.azimuth);
        const int qy = int(float(cy) + float(_height / 2 - int(31 * t)) * pod.elevation);
        const plat::ui::Point cue[10] = {{qx - 1, qy - 2}, {qx + 1, qy - 2}, {qx + 2, qy - 1}, {qx - 2, qy - 1},
                                         {qx - 2, qy},     {qx + 2, qy},     {qx + 2, qy + 1}, {qx - 2, qy + 1},
                                         {qx - 1, qy + 2}, {qx + 2, qy + 2}};
        dc->polyline(cue, 10);
        drawSteerpoint(dc, cx, cy);
    } else {
        // Status 5 doubles the gap in the middle of the crosshair from 10 to 20 units.
        const bool terrain = pod.status == 5;
        const int gx = int((terrain ? 20 : 10) * s), gy = int((terrain ? 20 : 10) * t);
        seg(clip.left, cy, cx - gx, cy);
        seg(cx + gx, cy, clip.right, cy);
        seg(cx, clip.top, cx, cy - gy);
        seg(cx, cy + gy, cx, clip.bottom);
        const float q = -float((_width - int(30 * s)) / 2) * pod.azimuth;
        // The tick appears only once it is clear of the gap. At 385 pixels an azimuth of 0.05 is
        // 8.85 pixels, inside the gap of 10, and draws nothing; 0.1 puts it 17 pixels left of the
        // centre.
        if (std::abs(q) > float(gx)) seg(cx + int(q), cy - 4, cx + int(q), cy + 5);
        const float r = float((_height - int(30 * t)) / 2) * pod.elevation;
        if (std::abs(r) > float(gy)) seg(cx - 5, cy + int(r), cx + 5, cy + int(r));
        // The TV page drops the steerpoint when 15 seconds or less remain, unless the status is 1
        // to 4.
        if (pod.time > 15 || (pod.status >= 1 && pod.status <= 4)) drawSteerpoint(dc, cx, cy);
    }
    for (int i = 0; i < m.boxCount; ++i) {
        const MfdFeed::TargetBox& b = m.boxes[size_t(i)];
        // A locked target gets a small double outline of fixed size round its point; the others
        // use their own edge offsets.
        if (b.locked) {
            dc->rectangle(plat::ui::Rect{b.x - 2, b.y - 2, b.x + 3, b.y + 3});
            dc->rectangle(plat::ui::Rect{b.x - 1, b.y - 1, b.x + 2, b.y + 2});
        } else {
            dc->rectangle(plat::ui::Rect{b.x + b.left, b.y + b.top, b.x + b.right, b.y + b.bottom});
        }
    }
    // The context lets go of the cached font here, since a later draw at another size may replace
    // it in its slot.
    dc->selectFont(nullptr);
    // The last argument is pixels per unit of pitch: at 385 pixels (192 - 30) * 0.02 = 3.24, so
    // the limit of 40 moves the symbol about 129 pixels, still inside the clip.
    drawHorizon(dc, int((_tv ? 152 : 162) * s), int(10 * t), int(10 * s), 40, float(_height / 2 - int(30 * t)) * 0.02f);
    dc->selectClipRect(nullptr);
    return true;
}
