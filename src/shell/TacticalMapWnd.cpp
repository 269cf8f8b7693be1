/*
 * Draws the planning map and handles the mouse, scroll bars and buttons that change it. redraw
 * fetches the current objects and waypoints and composes the picture in a back buffer, layer over
 * layer, and present copies that to the window; a paint message merely repeats the copy. Centre,
 * range, layer flags and drag start live in g_view, which belongs to the process and so outlasts
 * the window. World positions go through the planning services both for drawing and for hit tests.
 * Among the mouse and scroll handlers only onScroll redraws by itself; what the others change
 * appears with the next redraw.
 */
#include "shell/TacticalMapWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/time.h"
#include "shell/MapRegions.h"
#include "shell/PlanningServices.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;
using shellnames::CALLSIGNS_1;

namespace {

constexpr g2::Colour kLabelBack = 0xC0FFFF, kLabelText = 0xFF0000, kGreen = 0x008000, kPauseColour = 0x0000FF;
// An overlay larger than this is not read.
constexpr size_t kMaxOverlayBytes = size_t(16) << 20;
constexpr uint64_t kPauseBlinkMs = 500;

// Flags 0 to 17 start set. Flag 18, which stands for unknown kinds, is left out of the loop;
// resetView must restore the same state.
TacticalMapWnd::ViewState g_view = [] {
    TacticalMapWnd::ViewState v;
    for (int i = 0; i < 18; ++i) v.layers[size_t(i)] = 1;
    return v;
}();

bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char other than EOF, which a
    // letter outside ASCII could be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The index doubles as the index into _pens and _waypoints; -1 means the callsign is not one of
// the four player formations.
int formationOf(const std::string& callsign) {
    for (int k = 0; k < 4; ++k)
        if (callsign == CALLSIGNS_1[size_t(k)]) return k;
    return -1;
}

// A dot counts only after the last slash: "maps/north.dat" becomes "maps/north.int", while
// "a.b/north" keeps its folder name and becomes "a.b/north.int".
std::string withExtension(const std::string& file, const char* ext) {
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(0, dot) : file;
    return stem + "." + ext;
}

}  // namespace

TacticalMapWnd::ViewState& TacticalMapWnd::view() { return g_view; }

void TacticalMapWnd::resetView() {
    g_view = ViewState{};
    for (int i = 0; i < 18; ++i) g_view.layers[size_t(i)] = 1;
}

// An index outside the table reads as off, so callers may pass a computed one unchecked.
bool TacticalMapWnd::getLayerFlag(int index) { return index >= 0 && index < kLayerFlags && g_view.layers[size_t(index)]; }

void TacticalMapWnd::setLayerFlag(int index, bool on) {
    // 15, 17 stay set and 18 (unknown kinds) clear, so they never change.
    if (index < 0 || index >= kLayerFlags || index == 15 || index == 17 || index == kUnknownKindFlag) return;
    g_view.layers[size_t(index)] = on ? 1 : 0;
}

// Each kind has a pair of flags, the odd one for side class 1 and the even one for all other
// classes: the third kind (k = 2) gives 5 or 4. A kind not in the table gets the flag that is
// never set, so such an object is neither drawn nor selectable by a click.
int TacticalMapWnd::layerIndexOf(const std::string& kind, int sideClass) {
    for (int k = 0; k < 6; ++k)
        if (kind == shellnames::OBJECT_KINDS[size_t(k)]) return 2 * k + (sideClass == 1 ? 1 : 0);
    return kUnknownKindFlag;
}

std::string TacticalMapWnd::resourceFile(const std::string& file) {
    const std::string root = shellServices().resourcePrefix();
    if (root.empty() || root.back() == '/' || root.back() == '\\') return root + file;
    return root + "/" + file;
}

// The fraction is cut off and anything not above zero counts as zero: 3725.9 gives "01:02:05", -3
// gives "00:00:00".
std::string TacticalMapWnd::formatClock(double seconds) {
    const long total = seconds > 0 ? long(seconds) : 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%ld:%s%ld:%s%ld", total / 3600 < 10 ? "0" : "", total / 3600,
                  total / 60 % 60 < 10 ? "0" : "", total / 60 % 60, total % 60 < 10 ? "0" : "", total % 60);
    return buf;
}

TacticalMapWnd::TacticalMapWnd() {
    ShellServices& s = shellServices();
    std::string mission, file;
    if (s.getSelectedMissionName(mission) && planningServices().getPlayerSideInfo(mission, file) && !file.empty()) {
        const std::string path = withExtension(resourceFile(file), "int");
        std::string bytes;
        // The length is checked before the file is read, so an oversized file never reaches
        // memory. A length of zero or less passes without a warning, as a mission need not have an
        // overlay.
        const int64_t length = plat::fs::fileLength(path);
        if (length > int64_t(kMaxOverlayBytes))
            plat::log::warning("map: the intelligence overlay %s is over %zu bytes; none shown", path.c_str(), kMaxOverlayBytes);
        else if (length > 0 && plat::fs::readFile(path, bytes)) {
            std::string why;
            if (!_overlay.load(std::move(bytes), &why))
                plat::log::warning("map: the intelligence overlay %s is refused (%s); none shown", path.c_str(), why.c_str());
        }
    }
    const std::string root = s.dataRoot(), ini = root + "/DAT/ScreenTSD.ini";
    const std::string back = skin::readValue(ini, "General", "MissionNameBack", 260);
    if (!back.empty()) _plateBack.load(&_cache, root + back);
    readIniPoint(_platePoint, ini, "General", "MissionNamePoint");
    readIniRect(_plateNameRect, ini, "General", "MissionNameRect");
    readIniRect(_plateTimeRect, ini, "General", "MissionTimeRect");
    // The order is fixed by the indices used in setToolCursor and the drag handlers: 0 centre, 1
    // move, 2 grab, 3 select.
    const char* const cursors[4] = {"center", "move", "grab", "select"};
    for (int i = 0; i < 4; ++i) _cursors[i] = ui::loadCursorFile(root + "/Cur/" + cursors[i] + ".cur");
}

// The window is destroyed here, while the object is still whole, so that the destroy message can
// still be handled by onMessage.
TacticalMapWnd::~TacticalMapWnd() {
    if (window() && ui::getCapture() == window()) ui::releaseCapture();
    destroyWindow();
    _symbols.clear();
}

bool TacticalMapWnd::create(ui::Handle parent, const ui::Rect& rect) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "TSDMap";
    p.style = ui::WS_VISIBLE | (parent ? ui::WS_CHILD | ui::WS_CLIPCHILDREN : 0u);
    p.rect = rect;
    p.parent = parent;
    // Without this class style the system sends two plain button-down messages and onDoubleClick
    // would never be called.
    p.classStyle = ui::CS_DBLCLKS;
    if (!createWindow(p)) return false;
    _tool = kNormal;
    _waypointEditing = _doubleClickVisit = false;
    _dragFormation = _dragIndex = -1;
    // The painter must exist before init, which is handed a plain pointer to it.
    _scrollPainter = std::make_unique<SkinScrollUser>(shellServices().dataRoot(), &_cache);
    _scroll.init(window(), _scrollPainter.get());
    makeBackBuffer();
    if (_navigator.create(*this) && parent) {
        // The navigator sits in the parent's lower left corner: with the parent's bottom at 700
        // and a navigator 150 high, its top is at 550.
        const ui::Rect pr = ui::getWindowRect(parent);
        const ui::Rect nr = ui::getWindowRect(_navigator.window());
        ui::setPos(_navigator.window(), nullptr, pr.left, pr.bottom - nr.height(), 0, 0,
                   ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    }
    // Comes after the navigator's creation because it also passes the view's size on to it.
    updateScrollBars();
    return true;
}

// Called on every size message and before every redraw, so an unchanged size returns early and
// keeps the picture. A client area without width or height drops the buffer, and redraw and
// present then do nothing.
void TacticalMapWnd::makeBackBuffer() {
    const ui::Rect c = ui::getClientRect(window());
    if (c.width() <= 0 || c.height() <= 0) {
        _back.reset();
        return;
    }
    if (_back && _back->width() == c.width() && _back->height() == c.height()) return;
    _back = std::make_shared<g2::Bitmap>(c.width(), c.height(), 24);
    if (!_dc) _dc = g2::DC::createMemoryDC();
    _dc->selectBitmap(_back);
}

// The range is the width of the view in world units, and the height follows the window's
// proportions: a range of 40 in an 800 x 600 client area gives 30.
float TacticalMapWnd::visibleHeight() const {
    const ui::Rect c = window() ? ui::getClientRect(window()) : ui::Rect{};
    return c.width() > 0 ? float(c.height()) * g_view.range / float(c.width()) : g_view.range;
}

// --- Zoom, centre, scroll bars ------------------------------------------------------------------

bool TacticalMapWnd::zoomIn() {
    // The result tells whether a further step is possible, not whether this one was made: from one
    // step above the minimum the view does zoom in, and the answer is false.
    if (g_view.range <= kMinRange) return false;
    g_view.range -= kRangeStep;
    updateScrollBars();
    return g_view.range > kMinRange;
}

bool TacticalMapWnd::zoomOut() {
    // The same rule as in zoomIn: false means the widest range is reached, by this call or before
    // it.
    if (g_view.range >= kMaxRange) return false;
    g_view.range += kRangeStep;
    updateScrollBars();
    return g_view.range < kMaxRange;
}

void TacticalMapWnd::resetZoom() {
    g_view.range = kResetRange;
    updateScrollBars();
}

// Keeps the view inside the terrain, then brings the navigator and the scroll bars into line. With
// a terrain 100 wide and a range of 40 the centre may lie between 20 and 80, so a wish for 5 ends
// at 20. With moveNavigator false the navigator is left as it is.
void TacticalMapWnd::setCentre(float x, float y, bool moveNavigator) {
    float w = 0, h = 0;
    planningServices().terrainExtent(w, h);
    const float range = g_view.range, v = visibleHeight();
    // A view wider (or taller) than the terrain shows it centred.
    x = range > w ? w / 2.0f : std::clamp(x, range / 2.0f, w - range / 2.0f);
    // The test for a view larger than the terrain also protects std::clamp, which must not be
    // given a lower bound above the upper one.
    y = v > h ? h / 2.0f : std::clamp(y, v / 2.0f, h - v / 2.0f);
    g_view.centreX = x, g_view.centreY = y;
    if (moveNavigator) _navigator.setViewCentre(x, y);
    if (!window()) return;
    ui::ScrollInfo si;
    si.mask = ui::SIF_POS;
    si.pos = int(x);
    _scroll.setInfo(ui::SB_HORZ, &si, 1);
    // World y grows upwards but the bar counts from the top: at a terrain height of 100, a centre
    // at 30 puts the thumb at 70.
    si.pos = int(h - y);
    _scroll.setInfo(ui::SB_VERT, &si, 1);
}

void TacticalMapWnd::updateScrollBars() {
    if (!window()) return;
    float w = 0, h = 0;
    planningServices().terrainExtent(w, h);
    if (w <= 0 || h <= 0) return;
    const float range = g_view.range, v = visibleHeight();
    const auto bar = [&](int which, float page, float extent) {
        ui::ScrollInfo si;
        si.mask = ui::SIF_ALL;  // an empty mask reads nothing: the thumb would snap to the minimum
        _scroll.getInfo(which, &si);
        // The limits are shifted by half a page so that the thumb's position is the centre
        // coordinate itself. For an extent of 100 and a page of 40 they are 20 and 120, and the
        // thumb can travel from 20 to 120 - 40 + 1 = 81.
        const int lo = int(page / 2), hi = int(page / 2 + extent), pg = int(page);
        int pos = si.pos;
        if (pos < lo) pos = lo;
        // When the page is larger than the extent, the upper limit falls below the lower one; max
        // then holds the thumb at lo.
        if (pos > hi - pg + 1) pos = std::max(lo, hi - pg + 1);
        si.mask = ui::SIF_ALL;
        si.min = lo, si.max = hi, si.page = uint32_t(std::max(0, pg)), si.pos = pos;
        _scroll.setInfo(which, &si, 1);
        _scroll.showBar(which, 1);
    };
    bar(ui::SB_HORZ, range, w);
    bar(ui::SB_VERT, v, h);
    if (_navigator.window()) _navigator.setViewSize(range, v);
}

// An id that is not in the last fetched list is kept for now; drawSymbols drops it if the object
// is still absent when the symbols are next drawn.
void TacticalMapWnd::selectEntity(int id) {
    _selected = id;
    for (const MapEntityInfo& e : _entities)
        if (e.entityId == id) {
            _selectedIsAircraft = iequals(e.kind, "aircraft");
            return;
        }
}

bool TacticalMapWnd::showNavigator(bool show) {
    if (!_navigator.window()) return false;
    ui::show(_navigator.window(), show ? ui::SW_SHOWNOACTIVATE : ui::SW_HIDE);
    return true;
}

bool TacticalMapWnd::isNavigatorVisible() const { return _navigator.window() && ui::isVisible(_navigator.window()); }

// --- Drawing ------------------------------------------------------------------------------------

const g2::Bitmap* TacticalMapWnd::symbol(const std::string& file) {
    auto it = _symbols.find(file);
    // Whatever the loader returns is stored, null included, so a file is tried once and not again
    // on every frame. Callers have to handle null.
    if (it == _symbols.end()) it = _symbols.emplace(file, g2::loadBitmapFile(resourceFile(file))).first;
    return it->second.get();
}

// Asks twice: first without a buffer for the count, then for the data. The second call may report
// another count, so the list is resized to it, and a refusal leaves the list empty.
void TacticalMapWnd::refreshEntities() {
    PlanningServices& p = planningServices();
    int n = 0;
    p.getMapEntities(nullptr, n);
    if (n <= 0) {
        _entities.clear();
        return;
    }
    _entities.resize(size_t(n));
    if (!p.getMapEntities(_entities.data(), n)) n = 0;
    _entities.resize(size_t(std::max(0, n)));
}

void TacticalMapWnd::refreshWaypoints() {
    PlanningServices& p = planningServices();
    for (int k = 0; k < 4; ++k) {
        std::vector<MapWaypoint>& list = _waypoints[size_t(k)];
        int id = -1;
        // A formation the mission does not have must lose its old waypoints, or they would go on
        // being drawn and hit.
        if (!p.findFormationByName(CALLSIGNS_1[size_t(k)], id) || id < 0) {
            list.clear();
            continue;
        }
        int n = kMaxWaypoints;
        p.getFormationWaypoints(nullptr, n, id);
        // The count comes from outside and sizes the buffer, so it is held between 0 and
        // kMaxWaypoints first.
        n = std::clamp(n, 0, kMaxWaypoints);
        list.resize(size_t(n));
        if (n > 0 && !p.getFormationWaypoints(list.data(), n, id)) n = 0;
        list.resize(size_t(std::clamp(n, 0, kMaxWaypoints)));
    }
}

void TacticalMapWnd::drawRadii(g2::DC& dc) {
    PlanningServices& p = planningServices();
    const g2::Pen pen{};
    dc.selectPen(&pen);
    dc.selectBrush(nullptr);
    for (const MapEntityInfo& e : _entities) {
        // A ring needs two flags: that of the object's own kind and side, and the one for rings,
        // 13 for side class 1 and 12 for side class 0. Other classes depend on the first alone.
        if (e.threatRadius <= 0 || !getLayerFlag(layerIndexOf(e.kind, e.sideClass))) continue;
        if ((e.sideClass == 1 && !getLayerFlag(13)) || (e.sideClass == 0 && !getLayerFlag(12))) continue;
        const float r = float(e.threatRadius);
        int16_t x0, y0, x1, y1;
        if (!p.worldToMap(e.x - r, e.y - r, x0, y0) || !p.worldToMap(e.x + r, e.y + r, x1, y1)) continue;
        // World y runs up and map y down, so the two converted corners do not arrive as upper left
        // and lower right; min and max sort them.
        const ui::Rect box{std::min<int>(x0, x1), std::min<int>(y0, y1), std::max<int>(x0, x1), std::max<int>(y0, y1)};
        dc.ellipse(box);
        if (_log) log("ring " + std::to_string(e.entityId) + " " + std::to_string(box.width()));
    }
}

void TacticalMapWnd::drawWaypoints(g2::DC& dc) {
    PlanningServices& p = planningServices();
    // During a drag _waypoints holds the position under the mouse. Fetching now would put the
    // stored one back, and could shorten the list that _dragIndex points into.
    if (!_navigator.isDragging() && _dragFormation < 0) refreshWaypoints();
    if (!getLayerFlag(14) || !getLayerFlag(15)) return;
    std::string own;
    int ownPosition = 0, ownId = -1;
    if (p.querySwitchTarget(own, ownPosition)) p.findFormationByName(own, ownId);
    const bool session = shellServices().isMultiplayer();
    const int localSide = session ? p.getLocalPlayerSide() : 0;
    // Outside a session everything shows. In a session, side classes 0, 1 and 2 are shown to local
    // sides 1, 2 and 3 in that order, and a waypoint of another class is shown to all.
    const auto shows = [&](const MapWaypoint& w) {
        if (!session) return true;
        if (w.sideClass == 0) return localSide == 1;
        if (w.sideClass == 1) return localSide == 2;
        if (w.sideClass == 2) return localSide == 3;
        return true;
    };
    dc.setBkMode(g2::TRANSPARENT);
    dc.selectBrush(nullptr);
    for (int k = 0; k < 4; ++k) {
        const std::vector<MapWaypoint>& list = _waypoints[size_t(k)];
        // A leg needs the outlines of both its ends at once. Neighbouring indices differ in the
        // lowest bit, so waypoint 4 uses slot 0 and waypoint 5 slot 1, and the earlier outline is
        // still there when the leg is cut.
        MapRegion held[2];
        bool hasPrev = false;
        ui::Point prev;
        int prevSlot = 0;
        for (const MapWaypoint& w : list) {
            if (!shows(w)) continue;
            // The formation the player belongs to is drawn with a thicker line.
            const int width = w.formationId == ownId ? 3 : 2;
            PenCache& pc = _pens[size_t(k)];
            // The pen data stays in _pens after the drawing because drawSymbol takes the selection
            // frame's colour and width from it.
            if (!pc.made || pc.colour != w.colour || pc.width != width) pc = PenCache{w.colour, width, true};
            const g2::Pen pen{pc.colour, pc.width};
            dc.selectPen(&pen);
            int16_t mx, my;
            if (!p.worldToMap(w.x, w.y, mx, my)) continue;
            const ui::Point pt{mx, my};
            const int slot = w.index & 1;
            held[slot] = MapRegion::marker(w.markerType, pt);
            drawMarker(dc, w.markerType, pt);
            if (_log) log("marker " + std::to_string(w.markerType) + " " + std::to_string(pt.x) + " " + std::to_string(pt.y));
            if (hasPrev) {
                // The leg stops at the edges of both markers it joins.
                drawLegOutside(dc, prev, pt, held[prevSlot], held[slot]);
                if (_log) log("leg " + std::to_string(prev.x) + " " + std::to_string(prev.y) + " " + std::to_string(pt.x) + " " +
                    std::to_string(pt.y));
            }
            prev = pt, prevSlot = slot, hasPrev = true;
        }
    }
    // The numbers follow in a pass of their own, so that no leg or marker of a later formation is
    // drawn across them.
    dc.selectPen(nullptr);
    dc.setBkMode(g2::OPAQUE);
    dc.setBkColour(kLabelBack);
    dc.selectFont(ShellWnd::getFont(10));
    dc.setTextAlign(g2::TA_LEFT | g2::TA_BOTTOM);
    // The numbers of the waypoints whose markers show: in a session only the local side's.
    for (int k = 0; k < 4; ++k)
        for (const MapWaypoint& w : _waypoints[size_t(k)]) {
            if (!shows(w)) continue;
            int16_t mx, my;
            if (!p.worldToMap(w.x, w.y, mx, my)) continue;
            dc.setTextColour(w.colour);
            char text[16];
            std::snprintf(text, sizeof text, " %d ", w.index + 1);
            dc.textOut(mx, my - 10, text);
            if (_log) log(std::string("number") + text);
        }
    dc.setTextAlign(g2::TA_LEFT);
}

// Draws one object with its labels, and with a frame when selected. An object without a usable
// picture still gets a 16 pixel square, so it can be seen and clicked.
void TacticalMapWnd::drawSymbol(g2::DC& dc, const MapEntityInfo& e, bool selected) {
    int16_t mx, my;
    if (!planningServices().worldToMap(e.x, e.y, mx, my)) return;
    const g2::Bitmap* b = e.symbolFile.empty() ? nullptr : symbol(e.symbolFile);
    int w = 16, h = 16;
    if (b) {
        // The picture holds eight headings side by side: one 256 wide has frames of 32, and
        // heading 3 is cut from x = 96. The clamp keeps a wrong heading from reading beyond the
        // strip.
        w = b->width() / 8, h = b->height();
        const int frame = std::clamp(e.headingFrame, 0, 7);
        dc.blit(mx - b->width() / 16, my - h / 2, w, h, *b, frame * w, 0, g2::SRCCOPY);
    } else {
        dc.selectBrush(nullptr);
        dc.rectangle({mx - 8, my - 8, mx + 8, my + 8});
    }
    if (_log) log("symbol " + std::to_string(e.entityId) + " " + std::to_string(mx) + " " + std::to_string(my));
    int gap = 0;
    if (selected) {
        const int k = formationOf(e.callsign);
        g2::Colour colour = kGreen;
        int width = 2;
        if (k >= 0 && _pens[size_t(k)].made) colour = _pens[size_t(k)].colour, width = _pens[size_t(k)].width;
        // A player formation whose waypoints were never drawn keeps the green frame.
        const g2::Pen pen{colour, width};
        dc.selectPen(&pen);
        dc.selectBrush(nullptr);
        dc.rectangle({mx - w / 2 - 1, my - h / 2 - 1, mx + w / 2 + 1, my + h / 2 + 1});
        dc.selectPen(nullptr);
        dc.setTextColour(colour);
        // Moves both labels away from the symbol so that their filled background does not cover
        // the frame.
        gap = 3;
        if (_log) log("frame " + std::to_string(e.entityId));
    } else {
        dc.setTextColour(kLabelText);
    }
    if (!e.upperLabel.empty()) {
        dc.setTextAlign(g2::TA_CENTER | g2::TA_BOTTOM);
        // The blanks widen the opaque background a little beyond the letters on both sides.
        _text.assign(" ").append(e.upperLabel).append(" ");
        dc.textOut(mx, my - h / 2 - gap, _text);
    }
    if (!e.lowerLabel.empty()) {
        dc.setTextAlign(g2::TA_CENTER | g2::TA_TOP);
        _text.assign(" ").append(e.lowerLabel).append(" ");
        dc.textOut(mx, my + h / 2 + gap, _text);
    }
    dc.setTextAlign(g2::TA_LEFT);
}

// The selected object is left out of the first pass and drawn last, so it lies on top of its
// neighbours. If its layer is switched off it is not drawn but stays selected.
void TacticalMapWnd::drawSymbols(g2::DC& dc) {
    dc.selectFont(ShellWnd::getFont(8));
    dc.setBkMode(g2::OPAQUE);
    dc.setBkColour(kLabelBack);
    const g2::Pen pen{};
    dc.selectPen(&pen);
    for (const MapEntityInfo& e : _entities)
        if (e.entityId != _selected && getLayerFlag(layerIndexOf(e.kind, e.sideClass))) drawSymbol(dc, e, false);
    if (_selected == -1) return;
    for (const MapEntityInfo& e : _entities)
        if (e.entityId == _selected) {
            if (getLayerFlag(layerIndexOf(e.kind, e.sideClass))) drawSymbol(dc, e, true);
            return;
        }
    // The selected object has left the mission.
    _selected = -1;
    _selectedIsAircraft = false;
}

void TacticalMapWnd::drawPlate(g2::DC& dc) {
    if (_plateBack) drawSlice(dc, _plateBack, _platePoint.x, _platePoint.y, _plateBack.width(), _plateBack.height());
    dc.selectFont(ShellWnd::getFont(8));
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextColour(0xFFFFFF);
    std::string name;
    if (planningServices().getPlannedMissionName(name)) {
        ui::Rect r = _plateNameRect;
        dc.drawText(name, r, g2::DT_SINGLELINE | g2::DT_VCENTER);
    }
    ui::Rect r = _plateTimeRect;
    dc.drawText(formatClock(planningServices().getSimulationTime()), r, g2::DT_SINGLELINE | g2::DT_VCENTER);
}

// Shows the rectangle being pulled with the zoom tool. It is part of the composed picture, so the
// next redraw replaces it and nothing has to be erased.
void TacticalMapWnd::drawZoomBand(g2::DC& dc) {
    if (_tool != kZoom || ui::getCapture() != window() || g_view.zoomDragStart.x < 0) return;
    ui::Point c;
    ui::getCursorPos(c);
    const ui::Point o = ui::clientToScreen(window(), ui::Point{0, 0});
    const int x = c.x - o.x, y = c.y - o.y;
    const ui::Rect client = ui::getClientRect(window());
    const int sx = g_view.zoomDragStart.x, sy = g_view.zoomDragStart.y;
    const int dx = std::abs(x - sx);
    // The band keeps the window's proportions, so its height comes from the horizontal distance:
    // 200 pixels across in an 800 x 600 client area give 150. The vertical mouse position merely
    // decides whether it opens upwards or downwards.
    const int bh = client.width() > 0 ? dx * client.height() / client.width() : 0;
    const ui::Rect band{std::min(sx, x), y > sy ? sy : sy - bh, std::max(sx, x), y > sy ? sy + bh : sy};
    invertFrame(dc, band, 3);
    log("band " + std::to_string(band.width()) + " " + std::to_string(band.height()));
}

void TacticalMapWnd::drawPause(g2::DC& dc) {
    if (!planningServices().isGamePaused()) return;
    const uint64_t now = plat::time::tickMs();
    // The sign changes state when more than 500 ms have passed since the last change. There is no
    // timer here, so it blinks only as long as redraw keeps being called.
    if (now - g_view.pauseBlinkTime > kPauseBlinkMs) {
        g_view.pauseBlinkOn = !g_view.pauseBlinkOn;
        g_view.pauseBlinkTime = now;
    }
    if (!g_view.pauseBlinkOn) return;
    const g2::FontPtr font = g2::Font::create(-30, 900, false, "Arial");
    dc.selectFont(font);
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextColour(kPauseColour);
    dc.setTextAlign(g2::TA_LEFT | g2::TA_BOTTOM);
    dc.textOut(10, (_back ? _back->height() : 0) - 10, "II  PAUSE");
    dc.setTextAlign(g2::TA_LEFT);
    dc.selectFont(nullptr);
    log("pause");
}

void TacticalMapWnd::present() {
    if (!window() || !_back) return;
    if (auto dc = g2::getWindowDC(window())) dc->blit(0, 0, _back->width(), _back->height(), *_back, 0, 0, g2::SRCCOPY);
    ui::gdiChanged();
}

// Needs _back, which redraw, its caller, has already made sure of.
void TacticalMapWnd::drawOverlay(g2::DC& dc) {
    if (!_overlay.loaded() || !getLayerFlag(16) || !getLayerFlag(17)) return;
    PlanningServices& p = planningServices();
    float w = 0, h = 0;
    p.terrainExtent(w, h);
    // The picture's frame covers the whole terrain, placed as the map is drawn.
    int16_t ox, oy, ex, ey, cx, cy;
    if (!p.worldToMap(0, 0, ox, oy) || !p.worldToMap(w, h, ex, ey) || !p.worldToMap(g_view.centreX, g_view.centreY, cx, cy))
        return;
    const int bw = _back->width(), bh = _back->height();
    // Places the terrain's corners relative to the view's centre in the middle of the buffer. With
    // a buffer 800 wide, the centre at map x 500 and the terrain from 100 to 900, the picture
    // spans 0 to 800. The top comes from ey because the terrain's far edge in y lies at the top.
    const ui::Rect r{ox + bw / 2 - cx, bh / 2 + ey - cy, bw / 2 + ex - cx, bh / 2 + oy - cy};
    const int played = _overlay.play(dc, r);
    log("overlay " + std::to_string(played));
}

void TacticalMapWnd::redraw() {
    if (!window() || !ui::isVisible(window())) return;
    makeBackBuffer();
    if (!_back) return;
    g2::DC& dc = *_dc;
    // The device context is kept between frames, so clipping, origin and brush are put back before
    // anything is drawn.
    dc.selectClipRect(nullptr);
    dc.setOrigin(0, 0);
    dc.selectBrush(nullptr);
    dc.setBkMode(g2::TRANSPARENT);
    const ui::Rect all{0, 0, _back->width(), _back->height()};
    planningServices().drawTerrainMap(dc, g_view.centreX, g_view.centreY, all, g_view.range);
    drawOverlay(dc);
    if (!_navigator.isDragging()) refreshEntities();
    // From here on the order matters beyond what covers what: drawWaypoints fills the pens that
    // drawSymbols uses for the frame, and drawSymbols checks the selection against the objects
    // fetched just above.
    drawRadii(dc);
    drawWaypoints(dc);
    drawSymbols(dc);
    drawPlate(dc);
    drawZoomBand(dc);
    drawPause(dc);
    present();
}

// --- Mouse --------------------------------------------------------------------------------------

bool TacticalMapWnd::hitSymbol(const MapEntityInfo& e, int x, int y) {
    int16_t mx, my;
    if (!planningServices().worldToMap(e.x, e.y, mx, my)) return false;
    const g2::Bitmap* b = e.symbolFile.empty() ? nullptr : symbol(e.symbolFile);
    const int w = b ? b->width() / 8 : 20, h = b ? b->height() : 20;
    // Both sides are doubled so that an odd size is not rounded when halved. The edges do not
    // count: for a width of 20 around x = 100, the hits run from 91 to 109.
    return 2 * x > 2 * mx - w && 2 * x < 2 * mx + w && 2 * y > 2 * my - h && 2 * y < 2 * my + h;
}

// The cursor is clipped in screen coordinates. The clip is lifted when the capture changes, so the
// capture must be taken before this is called.
void TacticalMapWnd::confineToClient() {
    const ui::Rect c = ui::getClientRect(window());
    const ui::Point o = ui::clientToScreen(window(), ui::Point{0, 0});
    const ui::Rect r{o.x, o.y, o.x + c.width(), o.y + c.height()};
    ui::clipCursor(&r);
}

void TacticalMapWnd::onLButtonDown(int x, int y) {
    ViewState& v = g_view;
    switch (_tool) {
        case kNormal: {
            const MapEntityInfo* hit = nullptr;
            // The selected object is tried first, since it is drawn on top; the loop after it runs
            // from the end because later objects cover earlier ones. Both skip hidden layers.
            for (const MapEntityInfo& e : _entities)
                if (e.entityId == _selected && getLayerFlag(layerIndexOf(e.kind, e.sideClass)) && hitSymbol(e, x, y)) {
                    hit = &e;
                    break;
                }
            for (size_t i = _entities.size(); !hit && i-- > 0;) {
                const MapEntityInfo& e = _entities[i];
                if (e.entityId != _selected && getLayerFlag(layerIndexOf(e.kind, e.sideClass)) && hitSymbol(e, x, y)) hit = &e;
            }
            if (hit) {
                selectEntity(hit->entityId);
                return;
            }
            // Waypoints come second: where a symbol covers one, the click selects the symbol.
            if (!_waypointEditing || !getLayerFlag(14) || !getLayerFlag(15)) return;
            for (int k = 0; k < 4; ++k)
                for (size_t i = 0; i < _waypoints[size_t(k)].size(); ++i) {
                    const MapWaypoint& w = _waypoints[size_t(k)][i];
                    int16_t mx, my;
                    if (!planningServices().worldToMap(w.x, w.y, mx, my)) continue;
                    const int dx = x - mx, dy = y - my;
                    // A waypoint is caught within 10 pixels of its centre: an offset of 6 and 8
                    // gives exactly 100 and still counts.
                    if (dx * dx + dy * dy > 100) continue;
                    _dragFormation = k, _dragIndex = int(i);
                    ui::setCapture(window());
                    confineToClient();
                    return;
                }
            return;
        }
        case kDrag:
            ui::setCursor(_cursors[2]);
            ui::setCapture(window());
            v.zoomDragStart = {x, y};
            return;
        case kCentre: {
            float wx = 0, wy = 0;
            planningServices().mapToWorld(x, y, wx, wy);
            setCentre(wx, wy, true);
            return;
        }
        case kZoom:
            v.zoomDragStart = {x, y};
            ui::setCapture(window());
            confineToClient();
            return;
        default: return;
    }
}

void TacticalMapWnd::onMouseMove(int x, int y) {
    setToolCursor();
    ViewState& v = g_view;
    if (_tool == kNormal && _dragFormation >= 0) {
        MapWaypoint& w = _waypoints[size_t(_dragFormation)][size_t(_dragIndex)];
        // Changes just the map's own copy of the waypoint; the planning services hear of it when
        // the button is released.
        planningServices().mapToWorld(x, y, w.x, w.y);
        return;
    }
    if (_tool == kDrag && ui::getCapture() == window() && v.zoomDragStart.x >= 0) {
        ui::setCursor(_cursors[2]);
        const ui::Rect c = ui::getClientRect(window());
        float wx = 0, wy = 0;
        // Takes the world point that lies as far from the middle as the mouse has moved, in the
        // opposite direction, so the ground follows the cursor. The start then moves to the
        // current position, which makes every message a small step of its own.
        planningServices().mapToWorld(c.width() / 2 + v.zoomDragStart.x - x, c.height() / 2 + v.zoomDragStart.y - y, wx, wy);
        setCentre(wx, wy, true);
        v.zoomDragStart = {x, y};
    }
}

void TacticalMapWnd::onLButtonUp(int x, int y) {
    ViewState& v = g_view;
    if (_tool == kNormal && _dragFormation >= 0) {
        // A copy is taken before the drag ends, as the indices are needed to find the waypoint.
        // Once they are cleared, the next redraw may fetch the waypoints again.
        const MapWaypoint w = _waypoints[size_t(_dragFormation)][size_t(_dragIndex)];
        _dragFormation = _dragIndex = -1;
        if (ui::getCapture() == window()) ui::releaseCapture();
        planningServices().applyFormationEdit(w);
        plat::log::info("map: waypoint %d of %s moved to %d %d", w.index + 1, w.formationName.c_str(), int(w.x), int(w.y));
    } else if (_tool == kZoom && ui::getCapture() == window()) {
        ui::releaseCapture();
        const int d = std::abs(x - v.zoomDragStart.x);
        const ui::Rect c = ui::getClientRect(window());
        // A pull of 50 pixels or less is treated as a plain click and leaves the view alone.
        if (d > 50 && c.width() > 0 && v.zoomDragStart.x >= 0) {
            const int sx = x >= v.zoomDragStart.x ? 1 : -1, sy = y >= v.zoomDragStart.y ? 1 : -1;
            // The centre is taken on the map as it was drawn, before the range changes.
            float wx = 0, wy = 0;
            // Half the band in the direction of the pull: from 100, 100 to the lower right with d
            // = 200 in an 800 x 600 client area, the new centre is at 200, 175. The range then
            // shrinks to 200 / 800, a quarter, but not below kMinRange.
            planningServices().mapToWorld(v.zoomDragStart.x + sx * d / 2,
                                          v.zoomDragStart.y + sy * int(float(d) * float(c.height()) / float(c.width()) / 2.0f),
                                          wx, wy);
            v.range = std::max(kMinRange, float(d) / float(c.width()) * v.range);
            // The bars get their limits for the new range before setCentre places the thumbs
            // within them.
            updateScrollBars();
            setCentre(wx, wy, true);
        }
    } else if (ui::getCapture() == window()) {
        ui::releaseCapture();
    }
    // A negative x means that no drag is under way; the move and band code test for it.
    v.zoomDragStart = {-1, -1};
}

// Cancels in two stages: a waypoint drag is given up without being applied, and otherwise the
// current tool goes back to the normal one.
void TacticalMapWnd::onRButtonDown() {
    if (_dragFormation >= 0) {
        // The stored waypoint comes back with the next redraw.
        _dragFormation = _dragIndex = -1;
        if (ui::getCapture() == window()) ui::releaseCapture();
        return;
    }
    if (_tool != kNormal) {
        if (ui::getCapture() == window()) ui::releaseCapture();
        _tool = kNormal;
    }
}

void TacticalMapWnd::onDoubleClick() {
    if (!_doubleClickVisit) return;
    if (_hideBriefing) _hideBriefing();
    // The first click of the pair has already passed through onLButtonDown, so with the normal
    // tool a symbol under the cursor is selected by now.
    shellServices().visitEntity(uint32_t(_selected));
}

void TacticalMapWnd::setToolCursor() {
    switch (_tool) {
        case kDrag: ui::setCursor(_cursors[1]); break;
        case kCentre: ui::setCursor(_cursors[0]); break;
        case kZoom: ui::setCursor(_cursors[3]); break;
        default: ui::setCursor(nullptr); break;
    }
}

// Works out a new centre from the bar's page, which is the visible width or height: an arrow moves
// by a tenth of it, a click beside the thumb by all of it. Other codes, such as the end of
// scrolling, return without a redraw.
void TacticalMapWnd::onScroll(int bar, int code, int track) {
    ui::ScrollInfo si;
    si.mask = ui::SIF_ALL;
    _scroll.getInfo(bar, &si);
    float w = 0, h = 0;
    planningServices().terrainExtent(w, h);
    const float page = float(si.page);
    float x = g_view.centreX, y = g_view.centreY;
    if (bar == ui::SB_HORZ) {
        switch (code) {
            case ui::SB_LINEUP: x -= page / 10; break;
            case ui::SB_LINEDOWN: x += page / 10; break;
            case ui::SB_PAGEUP: x -= page; break;
            case ui::SB_PAGEDOWN: x += page; break;
            case ui::SB_THUMBTRACK: x = float(track); break;
            default: return;
        }
        x = std::clamp(x, page / 2, std::max(page / 2, w - page / 2));
    } else {
        switch (code) {
            case ui::SB_LINEUP: y += page / 10; break;
            case ui::SB_LINEDOWN: y -= page / 10; break;
            case ui::SB_PAGEUP: y += page; break;
            case ui::SB_PAGEDOWN: y -= page; break;
            // Undoes the flip made in setCentre. With limits 20 and 120 for a terrain 100 high, a
            // thumb at 70 gives 120 - 70 - 20 = 30.
            case ui::SB_THUMBTRACK: y = float(si.max - track - si.min); break;
            default: return;
        }
        y = std::clamp(y, page / 2, std::max(page / 2, h - page / 2));
    }
    setCentre(x, y, true);
    redraw();
}

// --- Notifications ------------------------------------------------------------------------------

void TacticalMapWnd::showFormation(int formation, int position) {
    PlanningServices& p = planningServices();
    int id = -1;
    p.findFormationByName(CALLSIGNS_1[size_t(formation)], id);
    if (position < 0) {
        std::string own;
        int ownPosition = 0;
        // A negative position means that the formation was picked without a member; in the
        // player's own formation that resolves to the player's own place.
        if (p.querySwitchTarget(own, ownPosition) && own == CALLSIGNS_1[size_t(formation)]) position = ownPosition;
        else if (id > 0) p.setSwitchTargetFormation(id, position);
    }
    MapEntityInfo info;
    // If the member cannot be found, the selection and the view stay as they were.
    if (!p.getFormationMemberInfo(info, id, position)) return;
    selectEntity(info.entityId);
    setCentre(info.x, info.y, true);
}

void TacticalMapWnd::onButtonNotify(int id, int code) {
    if ((id == 651 || id == 652) && (code == skin::kChecked || code == skin::kUnchecked))
        setLayerFlag(id == 651 ? 14 : 16, code == skin::kChecked);
    else if (id >= 616 && id <= 619 && code == skin::kChecked) showFormation(id - 616, -1);
    else if (id >= 600 && id <= 615 && code == skin::kChecked) showFormation((id - 600) / 4, (id - 600) % 4);
}

void TacticalMapWnd::onToggleNotify(int id, uintptr_t code) {
    if (id < 644 || id > 650) return;
    const int low = int(code & 0xFFFF), zone = int(code >> 16);
    if (low != 8 && low != 9) return;
    const bool on = low == 8;
    // The zone picks the flags to change: 0 the odd one, 2 the even one, 1 both. Id 644 maps to
    // flags 1 and 0, and id 650 to 13 and 12, the two ring flags.
    if (zone == 0 || zone == 1) setLayerFlag(2 * id - 1287, on);
    if (zone == 1 || zone == 2) setLayerFlag(2 * id - 1288, on);
}

intptr_t TacticalMapWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The coordinates are signed 16-bit halves: while the mouse is captured it can be left of or
    // above the window, and the cast keeps such values negative.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        case int(ui::WM_DESTROY):
            // The close button goes before the navigator window that holds it, and both go with
            // the map.
            _navigator.closeButton().destroy();
            _navigator.destroyWindow();
            _back.reset();
            return 0;
        case int(ui::WM_SIZE): makeBackBuffer(); return 0;
        // Answering 1 tells the system that the background is dealt with; the copied picture
        // covers it, and erasing first would flicker.
        case int(ui::WM_ERASEBKGND): return 1;
        case int(ui::WM_PAINT): present(); return 0;
        case int(ui::WM_LBUTTONDOWN): onLButtonDown(x, y); return 0;
        case int(ui::WM_LBUTTONUP): onLButtonUp(x, y); return 0;
        case int(ui::WM_MOUSEMOVE): onMouseMove(x, y); return 0;
        case int(ui::WM_RBUTTONDOWN): onRButtonDown(); return 0;
        case int(ui::WM_LBUTTONDBLCLK): onDoubleClick(); return 0;
        // Frees the cursor however the capture ended, by a release here or by another window
        // taking it.
        case int(ui::WM_CAPTURECHANGED): ui::clipCursor(nullptr); return 0;
        case int(ui::WM_HSCROLL): onScroll(ui::SB_HORZ, int(wParam & 0xFFFF), int(int16_t(wParam >> 16))); return 0;
        case int(ui::WM_VSCROLL): onScroll(ui::SB_VERT, int(wParam & 0xFFFF), int(int16_t(wParam >> 16))); return 0;
        case int(skin::kButtonNotify): onButtonNotify(ui::getId(ui::Handle(lParam)), int(wParam)); return 0;
        case int(kToggleNotify): onToggleNotify(ui::getId(ui::Handle(lParam)), uintptr_t(wParam)); return 0;
        default: return defaultProc(message, wParam, lParam);
    }
}
