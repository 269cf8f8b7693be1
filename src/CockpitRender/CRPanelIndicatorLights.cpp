/*
 * Shows a 2D panel's lamps, needles, sliding strips and text counters, and provides their click
 * and help areas. load reads the lamps picture, then has loadRecords scale the settings into fixed
 * arrays that the later steps walk. For each frame, setFrameTime must come before layout, which
 * moves the lamp levels, places the areas and queues redraws; draw3D and drawDC then only read
 * that state. The mouse is given the areas by address, and load drops any registration, so
 * registerAreas has to follow each load.
 */
#include "CockpitRender/CRPanelIndicatorLights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRUtils.h"
#include "MBrain/CockpitDisplayData.h"
#include "platform/log.h"

namespace gfx2d = plat::gfx2d;

namespace {

// A click posts its game event to the cockpit, which does what the switch means.
void postSwitch(int, intptr_t event, int32_t value) {
    plat::log::info("cockpit click: event %d", int(event));
    CRUtils::postCockpitEvent(int(event), value, 0);
}

struct AreaDef {
    const char* help;
    int light;  // 0..10 two-state, 11..14 three-state
    int event;  // 0: help only
    int value;
};
// In this order: the operable areas come before the help areas over the same lamps.
constexpr AreaDef kAreas[] = {
    {"IDHelpFlapsLight", 14, 12, 0},         {"IDHelpGearLights", 11, 0, 0},
    {"IDHelpGearLights", 12, 0, 0},          {"IDHelpGearLights", 13, 0, 0},
    {"IDHelpAutopilot", 8, 16, 0},           {"IDHelpSpeedBrakeLight", 5, 17, 0},
    {"IDHelpECMLight", 6, 75, 0},            {"IDHelpLeftEngineFire", 1, 78, 0},
    {"IDHelpRIghtEngineFire", 2, 78, 0},     {"IDHelpMasterCautionLight", 0, 110, 1},
    {"IDHelpGearHandle", 9, 14, 0},          {"IDHelpSAMLight", 4, 0, 0},
    {"IDHelpAI", 3, 0, 0},                   {"IDHelpEngineFire", 1, 0, 0},
    {"IDHelpEngineFire", 2, 0, 0},
};
// The help ids of the gauge sections, in the settings' order of sections.
constexpr const char* kGaugeHelp[CockpitPanelConfig::kGaugeCount] = {
    "IDHelpSpeedGauge", "IDHelpAltitudeGauge", "IDHelpFuelGauge", "IDHelpRateOfClimb", "IDHelpEngineRPM",
    "IDHelpEngineTemp", "",                    "IDHelpEngineRPM", "IDHelpEngineTemp",  ""};

// The scroll has opposite signs on the two axes: x moves things left, y moves them down. With x =
// 40 and y = 10, a corner at (100, 100) lands at (60, 110).
CRRectF moved(const CRRectF& r, int x, int y) {
    return CRRectF{r.left - float(x), r.top + float(y), r.right - float(x), r.bottom + float(y)};
}
CRRect truncated(const CRRectF& r) { return CRRect{int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

}  // namespace

// The needles' texture coordinates divide by _textureWidth and _textureHeight, so load sets these
// before calling here. The area arrays are overwritten, so they must not be registered with the
// mouse at this point; load ensures that by calling unload first.
void CRPanelIndicatorLights::loadRecords(const CockpitPanelConfig& c) {
    // Pixels per panel unit: a 1024-wide screen over an 800-wide panel gives 1.28. The floor of 1
    // keeps a panel size of 0 from dividing by zero.
    _sx = float(CRUtils::screenWidth) / float(std::max(1, int(c.panel.width)));
    _sy = float(CRUtils::screenHeight) / float(std::max(1, int(c.panel.height)));
    for (int i = 0; i < kAllLights; ++i) {
        const bool three = i >= kLights;
        const CockpitLamp& lamp = three ? c.smallLights[size_t(i - kLights)] : c.lights[size_t(i)];
        Light& l = _lights[size_t(i)];
        l = Light{};
        l.threeState = three;
        l.active = lamp.active != 0 && lamp.numFrames > 0;
        // An inactive lamp keeps its index and a cleared record, because the lamp's number also
        // selects its status and its click area.
        if (!l.active) continue;
        l.dst = CRRectF{float(lamp.x) * _sx, float(lamp.y) * _sy, float(lamp.x + lamp.width) * _sx,
                        float(lamp.y + lamp.height) * _sy};
        l.frames = std::min(lamp.numFrames, CockpitLamp::kMaxFrames);
        const float half = three ? 0.0f : 0.5f;
        for (int k = 0; k < l.frames; ++k) {
            const CRPoint p = lamp.frames[size_t(k)];
            l.src[size_t(k)] = CRRectF{float(p.x) + half, float(p.y) + half, float(p.x + lamp.width) + half,
                                       float(p.y + lamp.height) + half};
        }
        l.duration = std::max(1, int(lamp.duration));
        l.blink = !three && lamp.blink != 0;
    }
    _gaugeCount = 0;
    for (int s = 0; s < CockpitPanelConfig::kGaugeCount; ++s) {
        const CockpitGauge& g = c.gauges[size_t(s)];
        if (!g.active) continue;
        Gauge& out = _gauges[size_t(_gaugeCount++)];
        out = Gauge{};
        // Active gauges are packed to the front, so the settings' section number has to be kept
        // for gaugeValue. If only sections 0 and 3 are active, they become gauges 0 and 1.
        out.section = s;
        out.pivotX = float(g.x) * _sx, out.pivotY = float(g.y) * _sy;
        out.needles = std::clamp(int(g.needleCount), 0, CockpitGauge::kMaxNeedles);
        float largest = 0;
        for (int n = 0; n < out.needles; ++n) {
            const CockpitNeedle& nd = g.needles[size_t(n)];
            // Corners are measured from the needle's centre, the point it turns about: a texture
            // from 10 to 18 with its centre at 14 runs from -4 to 4. corners and uv must list the
            // same four points in the same order.
            const float l = float(nd.texture.left - nd.centre.x), t = float(nd.texture.top - nd.centre.y);
            const float r = float(nd.texture.right - nd.centre.x), b = float(nd.texture.bottom - nd.centre.y);
            const float corners[8] = {l, t, r, t, r, b, l, b};
            const float tw = float(_textureWidth), th = float(_textureHeight);
            const float uv[8] = {float(nd.texture.left) / tw,  float(nd.texture.top) / th,
                                 float(nd.texture.right) / tw, float(nd.texture.top) / th,
                                 float(nd.texture.right) / tw, float(nd.texture.bottom) / th,
                                 float(nd.texture.left) / tw,  float(nd.texture.bottom) / th};
            out.quads[size_t(n)].setup(_texture, corners, uv);
            out.radiansPerUnit[size_t(n)] = nd.radiansPerUnit;
            out.angleOffset[size_t(n)] = nd.angleOffset;
            largest = std::max({largest, float(nd.texture.width()), float(nd.texture.height())});
        }
        // The whole longest side, not half of it, since a needle turning about its end reaches
        // that far from the pivot.
        out.radius = largest * _sx;
        out.area.cursorKind = 2;
        out.area.setHelpId(kGaugeHelp[s]);
    }
    _stripCount = 0;
    const CockpitPanelConfig::Tape* tapes[2] = {&c.panelVario, &c.panelAoa};
    for (int i = 0; i < 2; ++i) {
        const CockpitPanelConfig::Tape& t = *tapes[i];
        if (!t.active || t.panelHeight <= 0) continue;
        // A window taller than its strip has no place to slide in (the draw's clamp would have
        // its low bound above its high one): that strip is not shown.
        if (t.bottom - t.top < t.panelHeight) {
            plat::log::warning("cockpit: %s PanelHeight %d is more than its Bottom - Top (%d); the strip is not shown",
                               i == 0 ? "PANELVARIO" : "PANELAOA", int(t.panelHeight), int(t.bottom - t.top));
            continue;
        }
        Strip& s = _strips[size_t(_stripCount++)];
        s.vario = i == 0;
        // draw3D shifts the strip by value * panelHeight / divisor rows. A vertical speed of 6000
        // with a panelHeight of 100 gives 6000 * 100 / -60000 = -10 rows; the other strip's
        // positive divisor shifts it the opposite way.
        s.divisor = i == 0 ? -60000.0f : 1.1459156f;
        s.left = t.left, s.top = t.top, s.right = t.right, s.bottom = t.bottom, s.panelHeight = t.panelHeight;
        s.window = CRRectF{float(t.offsetX) * _sx, float(t.offsetY) * _sy, float(t.offsetX + t.right - t.left) * _sx,
                           float(t.offsetY + t.panelHeight) * _sy};
    }
    _chaff = CRPoint{int(float(c.chaff.x) * _sx), int(float(c.chaff.y) * _sy)};
    _flare = CRPoint{int(float(c.flare.x) * _sx), int(float(c.flare.y) * _sy)};
    _fuel = c.fuelDigital;
    _fuel.x = int(float(c.fuelDigital.x) * _sx), _fuel.y = int(float(c.fuelDigital.y) * _sy);
    // Clickable areas of the active lamps, the counters and the gauges.
    _areaCount = 0;
    for (const AreaDef& a : kAreas)
        if (_lights[size_t(a.light)].active) {
            addArea(a.help, _lights[size_t(a.light)].dst, a.event, a.value);
            // The area just appended is the last one. This relies on the 15 table entries fitting
            // in kMaxAreas, as addArea adds nothing once the array is full.
            _areaLight[size_t(_areaCount - 1)] = a.light;
        }
    const float cw = 5.0f * _sx, chh = 10.0f * _sy;
    addArea("IDHelpChaff", CRRectF{float(_chaff.x), float(_chaff.y), float(_chaff.x) + 5 * cw, float(_chaff.y) + chh}, 0, 0);
    addArea("IDHelpFlare", CRRectF{float(_flare.x), float(_flare.y), float(_flare.x) + 5 * cw, float(_flare.y) + chh}, 0, 0);
    _font = gfx2d::Font::create(int(10.0f * _sy), 100, false, "ARIAL");
    // _records lets layout run without the picture, while drawing waits for _loaded. _firstLayout
    // makes the next layout step the lamps by 0 ms, not by the time since a layout before this
    // load.
    _records = true;
    _firstLayout = true;
}

void CRPanelIndicatorLights::addArea(const char* help, const CRRectF& rect, int event, int value) {
    if (_areaCount >= kMaxAreas) return;
    ClickArea& a = _areas[size_t(_areaCount)];
    a = ClickArea{};
    a.setHelpId(help);
    a.cursorKind = 2;
    if (event != 0) {
        a.callback = &postSwitch;
        a.userData = event;
        a.value = value;
    }
    // Kept unscrolled, because layout works out the area's position from it anew each time;
    // shifting the area itself would add up the offsets. The -1 below marks an area without a
    // lamp, which loadRecords replaces for lamp areas.
    _areaRects[size_t(_areaCount)] = rect;
    _areaLight[size_t(_areaCount)] = -1;
    ++_areaCount;
}

bool CRPanelIndicatorLights::load(const CockpitPanelConfig& config) {
    unload();
    int w = 0, h = 0;
    bool alpha = false;
    auto surface = CRUtils::loadImageSurface(config.cockpitFolder + config.panel.lightsFileName, w, h, alpha, true);
    if (!surface) {
        plat::log::warning("cockpit: no lamps picture %s%s, no lamps", config.cockpitFolder.c_str(),
                           config.panel.lightsFileName.c_str());
        return false;
    }
    // Texels of colour 0 are left out when draw3D turns colour keying on, so the panel shows
    // around the lamps and needles.
    CRUtils::setSourceColorKey(surface.get(), 0);
    _texture = CRUtils::createRendererTexture(surface, 0, "panel instruments");
    _textureWidth = std::max(1, w), _textureHeight = std::max(1, h);
    loadRecords(config);
    _loaded = true;
    return true;
}

void CRPanelIndicatorLights::unload() {
    // Must come first: it walks _areaCount and _gaugeCount, and with these already 0 it would
    // remove nothing from the mouse. The destructor also passes through here, so the mouse must
    // still exist while areas are registered.
    unregisterAreas();
    for (Light& l : _lights) l = Light{};
    _gaugeCount = _stripCount = _areaCount = 0;
    _font.reset();
    _texture = nullptr;  // the surface registry hands the texture back with the cockpit
    _loaded = _records = false;
}

void CRPanelIndicatorLights::registerAreas() {
    if (_registered || !_mouse) return;
    for (int i = 0; i < _areaCount; ++i) _mouse->addArea(&_areas[size_t(i)]);
    for (int i = 0; i < _gaugeCount; ++i) _mouse->addArea(&_gauges[size_t(i)].area);
    _registered = true;
}

void CRPanelIndicatorLights::unregisterAreas() {
    if (!_registered || !_mouse) return;
    for (int i = 0; i < _areaCount; ++i) _mouse->removeArea(&_areas[size_t(i)]);
    for (int i = 0; i < _gaugeCount; ++i) _mouse->removeArea(&_gauges[size_t(i)].area);
    _registered = false;
}

// Moves level by elapsed / duration and stops exactly on the target: with 50 ms and a duration of
// 500, 0.3 becomes 0.4 and 0.95 becomes 1. That exact stop is what lets the code below compare
// level with 1.0f.
float LampPhase::step(float target, int elapsed, int duration, bool blink) {
    elapsed = std::max(0, elapsed);
    const float delta = float(elapsed) / float(std::max(1, duration));
    if (level < target) level = std::min(target, level + delta);
    else if (level > target) level = std::max(target, level - delta);
    if (level != 1.0f || !blink) return level;
    blinkAccum += elapsed;
    // The test is strict and the remainder is dropped: with 100 ms frames the sum passes 300 on
    // the fourth, so the lamp flips after 400 ms. Below full level both blink fields keep their
    // values.
    if (blinkAccum > CRPanelIndicatorLights::kBlinkMs) blinkAccum = 0, blinkOn = !blinkOn;
    return blinkOn ? 1.0f : 0.0f;
}

void CRPanelIndicatorLights::stepLight(Light& l, int status, int elapsed) {
    float target;
    if (l.threeState) target = status == 1 ? 0.5f : status == 2 ? 1.0f : 0.0f;
    else target = status == 1 ? 1.0f : 0.0f;
    const float shown = l.phase.step(target, elapsed, l.duration, l.blink);
    // The cast cuts downward, so the last of several frames shows only at level 1: with 5 frames,
    // 0.6 gives 2.4 and frame 2. A three-state lamp resting at 0.5 shows the middle one of 3
    // frames.
    l.frame = int(shown * float(l.frames - 1));
    if (l.frame != l.drawnFrame || l.dirty) {
        // A new frame queues the lamp's rectangle now and once more on the next layout: the change
        // sets dirty, and the next call with the same frame clears it but still queues. drawnFrame
        // starts at -1, so the first layout queues too, without counting as a change.
        l.dirty = l.frame != l.drawnFrame;
        if (l.frame != l.drawnFrame && l.drawnFrame >= 0) ++l.frameChanges;
        l.drawnFrame = l.frame;
        if (_panel) {
            const CRRectF r{l.dst.left - 5 * _sx, l.dst.top - 5 * _sy, l.dst.right + 5 * _sx, l.dst.bottom + 5 * _sy};
            _panel->queueRedrawRect(r);
        }
    }
}

bool CRPanelIndicatorLights::layout(int x, int y, int, int) {
    if (!_records) return false;
    _offsetX = x, _offsetY = y;
    for (int i = 0; i < _areaCount; ++i) {
        // Click areas follow the scroll, while the redraw rectangles further down are passed to
        // the panel unscrolled.
        const CRRect r = truncated(moved(_areaRects[size_t(i)], x, y));
        ClickArea& a = _areas[size_t(i)];
        a.left = r.left, a.top = r.top, a.right = r.right, a.bottom = r.bottom;
    }
    for (int i = 0; i < _gaugeCount; ++i) {
        Gauge& g = _gauges[size_t(i)];
        const CRRect r = truncated(moved(CRRectF{g.pivotX - g.radius, g.pivotY - g.radius, g.pivotX + g.radius, g.pivotY + g.radius}, x, y));
        g.area.left = r.left, g.area.top = r.top, g.area.right = r.right, g.area.bottom = r.bottom;
        // The panel below its top is drawn again only where asked: the needles move every frame,
        // and without the face under them each frame's needle would stay on the picture.
        if (_panel) {
            const float m = g.radius + 5 * _sx;
            _panel->queueRedrawRect(CRRectF{g.pivotX - m, g.pivotY - m, g.pivotX + m, g.pivotY + m});
        }
    }
    if (_panel) {
        for (int i = 0; i < _stripCount; ++i) _panel->queueRedrawRect(_strips[size_t(i)].window);
        // The counters' digits are drawn over the panel: without its face under them a changed
        // digit would stand over the one before.
        const float cw = 6.0f * _sx, chh = 13.0f * _sy;
        _panel->queueRedrawRect(CRRectF{float(_chaff.x), float(_chaff.y), float(_chaff.x) + 4 * cw, float(_chaff.y) + chh});
        _panel->queueRedrawRect(CRRectF{float(_flare.x), float(_flare.y), float(_flare.x) + 4 * cw, float(_flare.y) + chh});
        if (_fuel.active)
            _panel->queueRedrawRect(CRRectF{float(_fuel.x), float(_fuel.y), float(_fuel.x) + 16 * cw, float(_fuel.y) + chh});
    }
    // The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // A frame time that went back comes out negative and counts as 0.
    const int elapsed = _firstLayout ? 0 : std::max(0, int(_frameTime - _lastLayout));
    _firstLayout = false;
    for (int i = 0; i < kAllLights; ++i) {
        Light& l = _lights[size_t(i)];
        if (!l.active) continue;
        int status = 0;
        // Without data the status stays 0, so lit lamps fade to off instead of freezing.
        if (_data) status = i < kLights ? _data->warningLights()[size_t(i)] : _data->specialIndicators()[size_t(i - kLights)];
        stepLight(l, status, elapsed);
    }
    _lastLayout = _frameTime;
    return true;
}

// Sections 4 to 6 and 7 to 9 read the same three values, from engine 1 and engine 2. Without data,
// or for an unknown section, the result is 0 and each needle rests at its angleOffset.
float CRPanelIndicatorLights::gaugeValue(int section) const {
    if (!_data) return 0;
    const CockpitDisplayData& d = *_data;
    switch (section) {
    case 0: return d.hud().tSpeed;
    case 1: return d.altitudeFeet();
    case 2: return d.engine1().fuel;
    case 3: return d.hud().verticalSpeedFpm;
    case 4: return d.engine1().rpm;
    case 5: return d.engine1().nozzle;
    case 6: return d.engine1().throttle;
    case 7: return d.engine2().rpm;
    case 8: return d.engine2().nozzle;
    case 9: return d.engine2().throttle;
    default: return 0;
    }
}

float CRPanelIndicatorLights::needleAngle(int gauge, int needle, float value) const {
    const Gauge& g = _gauges[size_t(gauge)];
    // A value of 200 at 0.01 radians per unit with an offset of 0.5 gives -(2 + 0.5) = -2.5.
    return -(value * g.radiansPerUnit[size_t(needle)] + g.angleOffset[size_t(needle)]);
}

bool CRPanelIndicatorLights::draw3D(plat::d3d::Device* device) {
    if (!_loaded) return false;
    const bool nightPanel = _data && _data->hud().nightLighting != 0;
    uint32_t needle = nightPanel ? 0xFF14FF14u : 0xFFFFFFFFu;
    // Night time overrides the needles' colour whether or not the panel lighting is on; the strips
    // follow the lighting alone, and the lamps are drawn untinted.
    if (CRUtils::isNightTime(CRUtils::timeOfDayMs)) needle = 0xFF1EFF1Eu;
    const uint32_t strip = nightPanel ? 0xFF14FF14u : 0xFFFFFFFFu;
    const float tw = float(_textureWidth), th = float(_textureHeight);
    // Lamps show the frame of their level over the panel picture.
    uint32_t key = 0;
    if (device) {
        // The state found here is put back at the end, so that colour keying does not carry over
        // into later drawing.
        device->getRenderState(plat::d3d::D3DRENDERSTATE_COLORKEYENABLE, key);
        device->setRenderState(plat::d3d::D3DRENDERSTATE_COLORKEYENABLE, 1);
    }
    for (const Light& l : _lights) {
        if (!l.active || l.frame < 0 || l.frame >= l.frames) continue;
        const CRRectF& s = l.src[size_t(l.frame)];
        CRUtils::drawTexturedQuad(_texture, s.left / tw, s.top / th, s.right / tw, s.bottom / th,
                                  truncated(moved(l.dst, _offsetX, _offsetY)), 0xFFFFFFFFu);
    }
    for (int i = 0; i < _gaugeCount; ++i) {
        const Gauge& g = _gauges[size_t(i)];
        const float value = gaugeValue(g.section);
        for (int n = 0; n < g.needles; ++n)
            g.quads[size_t(n)].drawRotatedQuad(device, g.pivotX - float(_offsetX), g.pivotY + float(_offsetY),
                                               needleAngle(i, n, value), _sx, needle);
    }
    for (int i = 0; i < _stripCount; ++i) {
        const Strip& s = _strips[size_t(i)];
        const float value = !_data ? 0.0f : s.vario ? _data->hud().verticalSpeedFpm : _data->hud().angleOfAttack;
        // At value 0 the window sits in the middle of its strip. With top 0, bottom 300 and
        // panelHeight 100 it starts at row 100, a vertical speed of 6000 moves it to 90, and the
        // clamp holds it between 0 and 200.
        const float d = std::clamp(float(s.top + s.bottom - s.panelHeight) / 2.0f + value * float(s.panelHeight) / s.divisor,
                                   float(s.top), float(s.bottom - s.panelHeight));
        CRUtils::drawTexturedQuad(_texture, float(s.left) / tw, d / th, float(s.right) / tw,
                                  (d + float(s.panelHeight)) / th, truncated(moved(s.window, _offsetX, _offsetY)), strip);
    }
    if (device) device->setRenderState(plat::d3d::D3DRENDERSTATE_COLORKEYENABLE, key);
    return true;
}

bool CRPanelIndicatorLights::drawDC(gfx2d::DC* dc) {
    if (!_loaded || !dc || !_data) return false;
    const gfx2d::FontPtr before = dc->font();
    dc->selectFont(_font);
    dc->setBkMode(gfx2d::TRANSPARENT);
    dc->setTextAlign(gfx2d::TA_LEFT | gfx2d::TA_TOP);
    dc->setTextColour(_data->hud().nightLighting ? 0x4FFF32u : 0xB3FFFFu);
    char t[32];
    const CockpitDisplayData::StoresPage& st = _data->storesPage();
    // The remainder keeps the count to three digits: 1234 shows as 234, and 7 as 007.
    std::snprintf(t, sizeof t, "%03d", st.chaff % 1000);
    dc->textOut(_chaff.x - _offsetX, _chaff.y + _offsetY, t);
    std::snprintf(t, sizeof t, "%03d", st.flares % 1000);
    dc->textOut(_flare.x - _offsetX, _flare.y + _offsetY, t);
    if (_fuel.active) {
        std::snprintf(t, sizeof t, "Fuel : %5dLb", int(_data->engine1().fuel));
        dc->textOut(_fuel.x - _offsetX, _fuel.y + _offsetY, t);
    }
    dc->selectFont(before);
    return true;
}
