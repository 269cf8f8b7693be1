/*
 * Lays out and draws a cockpit's head-up display in separate passes that share member state.
 * Loading works out how large the configured rectangle is on the screen; each layout then derives
 * scales, anchor points, font sizes, the six data lines and the blink phases from the rectangle it
 * is given and the current display data. The device-context pass draws the symbols and queues
 * short labels for the surface pass, so it has to run first. The size factor decides which of
 * those two passes writes the data block. The 3D pass draws only the ground cue.
 */
#include "CockpitRender/CRHud.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "CockpitRender/CRText.h"
#include "MBrain/CockpitDisplayData.h"
#include "platform/log.h"

namespace gfx2d = plat::gfx2d;

namespace {
constexpr float kDeg = 57.29577995691645f;

// The attribute makes the compiler check the arguments against the format string at each call.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[96];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // Cuts the text to 47 characters. For a shorter text this byte lies behind the terminator
    // vsnprintf wrote and changes nothing.
    buf[CRHud::kLineLength] = '\0';
    return buf;
}
// Whole seconds for the data block; a time that is not a number, or past what the line can
// show, must not overflow the conversion.
int wholeSeconds(double t) { return std::isfinite(t) ? int(std::clamp(t, -99999.0, 99999.0)) : 0; }
}  // namespace

CRHud::CRHud() = default;
CRHud::~CRHud() { unload(); }

// Starts from a clean unload, so a failed load leaves the HUD unloaded and the passes refuse to
// draw.
bool CRHud::load(const CockpitPanelConfig& config) {
    unload();
    _colourIndex = 4;
    _cfg = config.hud;
    _panelWidth = std::max(1, int(config.panel.width));
    _panelHeight = std::max(1, int(config.panel.height));
    _addFrMessage = config.addFrMessage;
    const int W = CRUtils::screenWidth, H = CRUtils::screenHeight;
    // Later code divides by this width and height, here for the reference size and in layout() for
    // the scales, so an empty or reversed rectangle must stop here.
    if (_cfg.right <= _cfg.left || _cfg.bottom <= _cfg.top) {
        plat::log::warning("cockpit HUD: rectangle (%d, %d)-(%d, %d) is empty, no HUD", _cfg.left, _cfg.top,
                           _cfg.right, _cfg.bottom);
        return false;
    }
    // The rectangle's size in screen pixels at its natural scale: 200 units of a 640-unit panel on
    // a 1280-pixel screen give 400. layout() compares the real size with it.
    _refWidth = float(_cfg.right - _cfg.left) / float(_panelWidth) * float(W);
    _refHeight = float(_cfg.bottom - _cfg.top) / float(_panelHeight) * float(H);
    // The factor is 1/55, so the screen's width spans 55 degrees: about 11.6 pixels per degree at
    // 640.
    _unitsPerDegree = float(W) * 0.018181818f;
    setColorIndex(_colourIndex);
    _cueFont = gfx2d::Font::create(40, 100, false, "ARIAL");
    _text = std::make_unique<CRText>();
    // The cockpit's own font, else the one the cockpits share.
    _text->open(config.cockpitFolder + "text.bmp");
    if (_text->sizeCount() == 0) _text->open(config.cockpitsFolder + "text.bmp");
    _text->setColour(currentColor());
    // The ground cue's picture is optional.
    int w = 0, h = 0;
    bool alpha = false;
    _groundCueSurface = CRUtils::loadImageSurface(config.cockpitFolder + "CCIPA.tga", w, h, alpha, false);
    // Without a renderer the texture stays null, and draw3D() then leaves the cue out without
    // reporting a failure.
    if (_groundCueSurface && CRUtils::renderer())
        _groundCueTexture = CRUtils::createRendererTexture(_groundCueSurface, 0, "CCIPA");
    _fontWidth = _fontHeightFor = -1;
    _loaded = true;
    return true;
}

// Can be called repeatedly and without a load before it; load() and the destructor both rely on
// that. The display data pointer is not owned and stays set.
void CRHud::unload() {
    if (_groundCueSurface) CRUtils::releaseSurface(_groundCueSurface);
    _groundCueSurface.reset();
    _groundCueTexture = nullptr;  // the surface registry hands the texture back with the cockpit
    _groundCueDrawn = false;
    _font.reset();
    _cueFont.reset();
    _text.reset();
    _loaded = false;
}

// Forgets the labels of the previous frame, so that the surface pass cannot draw them again if no
// device-context pass refills the list.
bool CRHud::prepare(plat::surf::Surface*, int, int) {
    _labelCount = 0;
    return true;
}

// Pens hold a copy of the colour, so they are rebuilt here with the index. During load() this runs
// before the text object exists, hence the null check.
void CRHud::setColorIndex(int index) {
    _colourIndex = std::clamp(index, 0, kColourCount - 1);
    _pen1 = gfx2d::Pen{currentColor(), 1, false};
    _pen2 = gfx2d::Pen{currentColor(), 2, false};
    if (_text) _text->setColour(currentColor());
}

// True also guarantees that display data is set; drawDC() reads it after this check without
// testing again.
bool CRHud::visible() const {
    if (!_loaded || !_data) return false;
    const CockpitDisplayData::Hud& h = _data->hud();
    return !h.hudOff && !(_variant3D && h.hud3DOff);
}

// Keyed on the rectangle's size alone, because within one load the two factors follow from it and
// the screen's size. Call it after layout() has set them.
void CRHud::makeFonts(int width, int height) {
    if (_font && width == _fontWidth && height == _fontHeightFor) return;
    _fontWidth = width, _fontHeightFor = height;
    // Large factors are halved to keep the text small: 1.5 gives a height of 18, while 2.0 counts
    // as 1.0 and gives 12.
    const float yf = _yFactor > 1.8f ? _yFactor / 2.0f : _yFactor;
    _fontHeight = std::max(12, int(12.0f * yf));
    const int fit = std::max(18, (_fontHeight + 2 * int(18.0f * _xFactor)) / 3);
    _font = CRUtils::createFittedFont(fit, _fontHeight, 3, 400, "ARIAL");
}

bool CRHud::layout(int x, int y, int w, int h) {
    if (!_loaded) return false;
    const int W = CRUtils::screenWidth, H = CRUtils::screenHeight;
    _rect = CRRect{x, y, x + w, y + h};
    _cx = x + w / 2, _cy = y + h / 2;
    // Screen pixels per panel unit, used below to scale the configured offsets.
    _xs = float(w) / float(_cfg.right - _cfg.left);
    _ys = float(h) / float(_cfg.bottom - _cfg.top);
    _xFactor = (float(w) / _refWidth) * float(W) / 640.0f;
    float f = float(h) / _refHeight;
    // Strong vertical enlargement is damped: 1.5 stays 1.5, but 1.6 becomes 1.28.
    if (f > 1.5f) f *= 0.8f;
    _yFactor = f * float(H) / 480.0f;
    // Stays 1 until the vertical scale reaches 1.7, then becomes 2. At 1 the surface pass writes
    // the data block, above 1 the device-context pass does.
    _s = std::max(1, int(_ys + 0.3f));
    _gunCross = CRPoint{_cx, _cy + int(float(_cfg.reticleOffset) * _ys)};
    _bore = CRPoint{_cx, _cy + int(float(_cfg.boreOffset) * _ys)};
    _showScales = _cfg.showLRScales == 1 && !_variant3D;
    // The display data has the last word on the colour, so an index set by hand lasts only until
    // the next layout with data.
    if (_data && _data->displayStyle() != _colourIndex) setColorIndex(std::min(int(_data->displayStyle()), 10));
    if (_data) {
        // Built here so that whichever pass writes the block finds this frame's lines ready.
        buildDataBlock();
        const CockpitDisplayData::Hud& hd = _data->hud();
        // The marker comes in units of the 640-wide reference screen, off the bore point.
        _markerOffset = CRPoint{int(float(hd.markerX) * float(W) / 640.0f), int(float(hd.markerY) * float(W) / 640.0f)};
    }
    _marker = CRPoint{_bore.x + _markerOffset.x, _bore.y + _markerOffset.y};
    makeFonts(w, h);
    _textSize = std::clamp(int(_yFactor * _xFactor) + 1, 1, CRText::kSizes);
    if (_text) _text->selectSize(_textSize);
    // Blink clocks advance with the frame time.
    const int elapsed = _lastBlinkTime == 0 ? 0 : int(_frameTime - _lastBlinkTime);
    _lastBlinkTime = _frameTime;
    for (size_t i = 0; i < _blinkAccum.size(); ++i) {
        // The unsigned difference survives a wrap of the millisecond counter: from 0xFFFFFFF0 to
        // 0x10 is 32 ms. A clock that steps back gives a negative value, which counts as zero.
        _blinkAccum[i] += std::max(0, elapsed);
        // The rest beyond 300 ms is dropped, and a long frame flips the phase once at most. With
        // 16 ms frames the flip comes at 304 ms.
        if (_blinkAccum[i] > kBlinkMs) _blinkAccum[i] = 0, _blinkPhase[i] = !_blinkPhase[i];
    }
    return true;
}

int CRHud::masterMode() const { return _data ? _data->pages().pageKind : 0; }

bool CRHud::blinkOn(int slot) { return _blinkPhase[size_t(slot)]; }

// Truncates to whole degrees and wraps into 0 to 359: -0.1 radians is -5.7 degrees, cut to -5 and
// shown as 355.
std::string CRHud::headingText(float headingRadians) {
    int d = int(headingRadians * kDeg) % 360;
    if (d < 0) d += 360;
    return fmt("%03d", d);
}

std::string CRHud::bearingText(bool valid, float bearingRadians) {
    if (!valid) return "00";
    // Tens of degrees, folded to the shorter side: 200 degrees gives 20, then -16, shown as "16L".
    // Exactly 18 keeps its sign's side.
    int b = (int(bearingRadians * kDeg) % 360) / 10;
    if (b > 18) b -= 36;
    if (b < -18) b += 36;
    return b < 0 ? fmt("%2dL", -b) : fmt("%2dR", b);
}

void CRHud::buildDataBlock() {
    for (std::string& l : _lines) l.clear();
    const CockpitDisplayData& d = *_data;
    const CockpitDisplayData::Hud& h = d.hud();
    // The second engine is read only when there is one; the block then shows the higher
    // afterburner state and throttle of the two.
    const bool twoEngines = d.engineCount() >= 2;
    int ab = d.afterburnerState();
    float throttle = d.engine1().throttle;
    if (twoEngines) {
        ab = std::max(ab, int(d.engine2().afterburner));
        throttle = std::max(throttle, d.engine2().throttle);
    }
    // The throttle format's lone percent sign at the end prints nothing.
    _lines[0] = ab > 0 ? fmt("AB %1d", ab) : fmt("T %03d", int(std::fabs(throttle) * 100.0f));
    switch (h.autopilotMode) {
    case 1: _lines[1] = "AP LVL"; break;
    case 2: _lines[1] = "AP NAV"; break;
    case 3: _lines[1] = "AP RFL"; break;
    default: _lines[1] = h.loadFactor >= 0 ? fmt("+%3.1fG", h.loadFactor) : fmt("%4.1fG", h.loadFactor); break;
    }
    const CockpitDisplayData::StoresPage& w = d.storesPage();
    const std::string weapon = fmt("%1d %s %s", w.count, w.weapon, w.ready ? "RDY" : "MAL");
    const std::string bearing = bearingText(h.targetValid != 0, h.targetBearing);
    const CockpitDisplayData::Navigation& nav = d.navigation();
    const std::string waypoint = fmt("W%02d  %02.1f", nav.waypoint + 1, nav.distanceNm);
    const int mode = masterMode();
    // Other page kinds get only the two lines above.
    if (mode < 0 || mode > 8) return;
    if (h.targetValid) _lines[3] = fmt("R %2.1f", h.targetRangeNm);
    switch (mode) {
    case 0: {
        _lines[2] = h.refuelling ? "refuel" : "NAV";
        _lines[4] = waypoint;
        if (h.refuelling) {
            static const char* const kStates[] = {"R DISABLE", "R RDY", "R CNT", "R FUL", "R DCN", "R MAL"};
            _lines[5] = h.refuelState >= 0 && h.refuelState <= 5 ? kStates[h.refuelState] : "internal error !";
        }
        // Under an hour to go, the time replaces a refuelling state written just before.
        if (nav.minutesToGo < 60.0) _lines[5] = fmt("%3.1f MIN", nav.minutesToGo);
        break;
    }
    case 1:
        _lines[2] = weapon;
        _lines[4] = h.targetValid ? bearing : h.audioCue ? "AUD" : "";
        _lines[5] = fmt("%2d SEC", wholeSeconds(h.weaponTime));
        break;
    case 3:
        _lines[2] = weapon;
        if (h.targetValid) _lines[4] = bearing;
        break;
    default:
        _lines[2] = weapon;
        _lines[4] = waypoint;
        break;
    }
    const CockpitDisplayData::Pages& pg = d.pages();
    switch (mode) {
    case 2:
    case 8: _lines[5] = fmt("%2d SEC", wholeSeconds(h.weaponTime)); break;
    case 4: _lines[5] = fmt("%2d", wholeSeconds(h.weaponTime)); break;
    case 5:
        // A range cue takes precedence over the bomb countdown. The countdown shows from below 90
        // seconds, 12.7 as "12 SEC", and "XX SEC" before that.
        if (pg.rangeCue != 0) _lines[5] = pg.rangeCue == 1 ? "IN RANGE" : "NO RANGE";
        else if (pg.bombMode == 1) _lines[5] = pg.timeToGo < 90.0 ? fmt("%2d SEC", wholeSeconds(pg.timeToGo)) : "XX SEC";
        break;
    default: break;
    }
}

void CRHud::textAt(gfx2d::DC& dc, int x, int y, const std::string& text, uint32_t align) {
    dc.setTextAlign(align);
    dc.textOut(x, y, text);
}

void CRHud::line(gfx2d::DC& dc, int x0, int y0, int x1, int y1) {
    dc.moveTo(x0, y0);
    dc.lineTo(x1, y1);
}

// Labels past the 48th are dropped, and the text is cut to the 11 characters that fit before the
// terminator.
void CRHud::addLabel(int x, int y, const char* text, bool right) {
    if (_labelCount >= kMaxLabels) return;
    Label& l = _labels[size_t(_labelCount++)];
    l.x = x, l.y = y, l.right = right;
    std::snprintf(l.text, sizeof l.text, "%s", text);
}

// A hidden HUD counts as success; false means only that nothing is loaded or no context was given.
bool CRHud::drawDC(gfx2d::DC* dc) {
    if (!_loaded || !dc) return false;
    if (!visible()) return true;
    dc->selectPen(&_pen1);
    dc->selectBrush(nullptr);
    dc->setTextColour(currentColor());
    dc->setBkMode(gfx2d::TRANSPARENT);
    dc->selectFont(_font);
    _labelCount = 0;
    drawAltitude(*dc);
    drawSpeed(*dc);
    const int viewMode = _data->hud().viewMode;
    // Reset here because only the 3D variant draws it; otherwise the mark of an earlier pass would
    // still read as shown.
    _horizon3D = Mark{};
    if (_variant3D) drawHorizon3D(*dc);
    else drawHeading(*dc);
    if (viewMode != 7 && !_variant3D) {
        const plat::ui::Rect clip{_rect.left, _rect.top, _rect.right, _rect.bottom};
        dc->selectClipRect(&clip);
        if (_cfg.showHorizon == 1) drawLadder(*dc);
        drawMarker(*dc);
        // The clip must go before the symbols below, which may reach outside the rectangle.
        dc->selectClipRect(nullptr);
    }
    drawModeSymbols(*dc);
    drawCommonSymbols(*dc);
    if (_s > 1) drawDataBlockDC(*dc);
    return true;
}

bool CRHud::drawSurface(plat::surf::Surface* surface) {
    if (!_loaded) return false;
    if (!visible() || !surface || !_text) return true;
    // Strips made again for this surface come back at the layout's size.
    if (_text->matchTarget(surface) || _text->currentSize() < 0) _text->selectSize(_textSize);
    if (_s == 1) drawDataBlockSurface(surface);
    drawSurfaceLabels(surface);
    return true;
}

bool CRHud::draw3D(plat::d3d::Device* device) {
    _groundCueDrawn = false;
    if (!_loaded || !_data || !device || !_groundCueTexture) return _loaded;
    const CockpitDisplayData::Hud& hd = _data->hud();
    // Written as a negated comparison so that a size that is not a number is rejected too.
    if (hd.viewMode != 7 || !(hd.groundCueSize > 0.0f)) return true;
    // Three ground points round the cue's centre, 2 m above it, projected like the world.
    constexpr float kUv[3][2] = {{0.5f, -0.5f}, {1.5f, 1.0f}, {-1.5f, 1.0f}};
    plat::d3d::TLVertex v[3];
    for (int i = 0; i < 3; ++i) {
        const float u = kUv[i][0], t = kUv[i][1];
        // Position and texture coordinates come from the same pair, so one texture unit always
        // covers the cue's size on the ground. With size 10 the corners lie at (0, +10), (+10, -5)
        // and (-20, -5) from the centre.
        const CRVec3 at{hd.groundCueX + (u - 0.5f) * hd.groundCueSize, hd.groundCueZ - (t - 0.5f) * hd.groundCueSize,
                        hd.groundCueHeight + 2.0f};
        _groundCue[size_t(i)] = CRUtils::projectToScreen(at, 0, false, nullptr);
        // All three corners share one depth and one reciprocal w, so the picture is stretched
        // evenly in screen space, without perspective correction.
        v[i] = plat::d3d::TLVertex{float(_groundCue[size_t(i)].x), float(_groundCue[size_t(i)].y), 0.5f, 0.01f, 0xFFFFFFFFu,
                                   0xFF000000u, u, t};
    }
    uint32_t addressing = 0;
    const bool had = device->getRenderState(plat::d3d::D3DRENDERSTATE_TEXTUREADDRESS, addressing) == plat::surf::D3D_OK;
    // The corners' texture coordinates run outside 0 to 1, where wrapping would repeat the
    // picture.
    device->setRenderState(plat::d3d::D3DRENDERSTATE_TEXTUREADDRESS, plat::d3d::D3DTADDRESS_CLAMP);
    CRUtils::setCurrentTexture(_groundCueTexture);
    _groundCueDrawn = device->drawPrimitive(plat::d3d::D3DPT_TRIANGLEFAN, plat::d3d::D3DFVF_TLVERTEX, v, 3, 0) ==
                      plat::surf::D3D_OK;
    // Put back only if the old mode could be read; otherwise there is no valid value to restore.
    if (had) device->setRenderState(plat::d3d::D3DRENDERSTATE_TEXTUREADDRESS, addressing);
    return true;
}

void CRHud::drawDataBlockDC(gfx2d::DC& dc) {
    const int left = _cx - int(float(_cfg.txtOffX) * _xs), right = _cx + int(float(_cfg.txtOffX) * _xs);
    const int top = _cy + int(float(_cfg.txtOffY) * _ys);
    const int pitch = dc.textExtent("0").cy + 2;
    for (int i = 0; i < 3; ++i) {
        // Bottom alignment needs the lower edge of each row, hence i + 1: with a pitch of 14 the
        // first row ends at top + 14.
        textAt(dc, left, top + (i + 1) * pitch, _lines[size_t(i)], gfx2d::TA_LEFT | gfx2d::TA_BOTTOM);
        textAt(dc, right, top + (i + 1) * pitch, _lines[size_t(i + 3)], gfx2d::TA_RIGHT | gfx2d::TA_BOTTOM);
    }
}

void CRHud::drawDataBlockSurface(plat::surf::Surface* surface) {
    const int left = _cx - int(float(_cfg.txtOffX) * _xs), right = _cx + int(float(_cfg.txtOffX) * _xs);
    const int top = _cy + int(float(_cfg.txtOffY) * _ys);
    // Same block as in the device-context pass, but spaced by the bitmap font's cell height.
    const int pitch = _text->cellHeight() + 2;
    for (int i = 0; i < 3; ++i) {
        const std::string& l = _lines[size_t(i)];
        const std::string& r = _lines[size_t(i + 3)];
        _text->drawLeft(surface, left, top + i * pitch, l.c_str(), int(l.size()));
        _text->drawRight(surface, right, top + i * pitch, r.c_str(), int(r.size()));
    }
}

void CRHud::drawSurfaceLabels(plat::surf::Surface* surface) {
    for (int i = 0; i < _labelCount; ++i) {
        const Label& l = _labels[size_t(i)];
        const int n = int(std::char_traits<char>::length(l.text));
        if (l.right) _text->drawRight(surface, l.x, l.y, l.text, n);
        else _text->drawLeft(surface, l.x, l.y, l.text, n);
    }
}
