// The tactical map and its screens: the two-part layer toggle, the navigator, the map's layers,
// waypoints, zoom, centring and waypoint editing over a top view of 100 m per unit, and the
// planning (19) and in-mission (20) map screens.
#include <algorithm>

#include "PlanningTestSupport.h"
#include "shell/DualToggleButton.h"
#include "shell/ScreenTSD.h"
#include "shell/ScreenTSDView.h"
#include "ui/SkinNotify.h"

using namespace plantest;

namespace {

// Starting rfind at position 0 lets it match at the very beginning alone, so lines that merely
// contain the prefix are not counted. A prefix that ends in a space, such as "number 1 ", also
// keeps "number 10" out of the count.
int countPrefix(const std::vector<std::string>& log, const std::string& prefix) {
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A window that keeps the toggle's 1333 codes.
struct Recorder {
    // The wParam of each notification in order of arrival; the lParam is dropped.
    std::vector<uintptr_t> codes;
    ui::Handle window = nullptr;
    // The window procedure captures this, so a Recorder must stay where it was built while its
    // window exists. The tests declare it before the button, so the button is destroyed first and
    // the window it notifies after it.
    Recorder() {
        ui::CreateParams p;
        p.style = ui::WS_POPUP;
        p.proc = [this](ui::Handle, uint32_t msg, uintptr_t w, intptr_t) -> intptr_t {
            if (msg == DualToggleButton::kNotify) codes.push_back(w);
            return 0;
        };
        window = ui::createWindow(p);
    }
    ~Recorder() { ui::destroyWindow(window); }
};

// Writes the masks and ini files that the toggle and the map screens are built from, and offers
// helpers that put a map of known scale over the fake plan. TacticalMapWnd::view() and
// setLayerFlag() are static, so that state belongs to no single map object.
class TsdTest : public PlanFixture {
protected:
    void SetUp() override {
        PlanFixture::SetUp();
        // The toggle's masks: left third, middle third, right third black.
        for (int zone = 0; zone < 3; ++zone)
            writePicture("Menu/BMP/zone" + std::to_string(zone) + ".bmp", 90, 20,
                         [zone](int x, int) { return x / 30 == zone ? 0u : 0xFFFFFFu; });
        // The rect is 90 by 20, the size of the masks, so mask pixels and client pixels coincide.
        // The keys are not in spatial order: the middle third goes under bmpHotZone3 and the right
        // third under bmpHotZone2, while the tests number the zones 0, 1, 2 from left to right.
        putText("Menu/DAT/Toggle.ini",
                  "[Toggle]\r\nrect=10,10,100,30\r\nbmpHotZone1=/BMP/zone0.bmp\r\nbmpHotZone3=/BMP/zone1.bmp\r\n"
                  "bmpHotZone2=/BMP/zone2.bmp\r\n");
        // The buttons share one small rectangle. The screen tests set and read them through their
        // objects and not by clicks, so it does not matter that they overlap.
        std::string ini = "[ScreenTSD]\r\nmapWndRect=100,60,500,360\r\n[General]\r\nrectA=10,400,90,420\r\n";
        for (const char* b : {"RecordButton", "BriefButton", "MapNavigatorButton", "MapSwitchButton", "WaypointsButton",
                              "IntelligenceButton"})
            ini += std::string("[") + b + "]\r\nrect=0,0,10,10\r\nstyle=check\r\n";
        for (int k = 1; k <= 4; ++k)
            ini += "[Formation" + std::to_string(k) + "Button]\r\nrect=0,0,10,10\r\nstyle=radio\r\ngroupId=3\r\n";
        for (const char* st : {"Unassigned", "Assigned", "My"})
            for (int j = 1; j <= 4; ++j)
                ini += std::string("[") + st + std::to_string(j) + "Button]\r\nrect=0,0,10,10\r\nstyle=check\r\n";
        putText("Menu/DAT/ScreenTSD.ini", ini);
    }
    // A map of 400 x 300 units, 100 m each, centred on (200 km, 200 km).
    TacticalMapWnd& makeMap() {
        // The view has to be set after create: the range is worked out from the client area, which
        // is known once the window and its scroll bars exist.
        map = std::make_unique<TacticalMapWnd>();
        EXPECT_TRUE(map->create(main, {0, 0, 400, 300}));
        // The scroll bars take their part of the window.
        const ui::Rect c = ui::getClientRect(map->window());
        cx = c.width() / 2, cy = c.height() / 2;
        // One client pixel now spans 100 m: a client 380 wide gets a range of 38000. Taking the
        // window's 400 instead would shift every pixel position the tests work out from cx and cy.
        TacticalMapWnd::view().range = float(c.width()) * 100.0f;
        TacticalMapWnd::view().centreX = TacticalMapWnd::view().centreY = 200000.0f;
        // Attached last, so anything drawn during creation stays out of the log.
        map->setDrawLog(&log);
        return *map;
    }
    // With the default radius of 0 an entity gets no threat ring.
    MapEntityInfo entity(int id, const char* kind, int side, float x, float y, int radius = 0) {
        MapEntityInfo e;
        e.entityId = id, e.kind = kind, e.sideClass = side, e.x = x, e.y = y, e.threatRadius = radius;
        return e;
    }
    // Adds a level route of three waypoints at x = 190, 195 and 200 km. On the map of makeMap they
    // lie 100 and 50 units left of the centre and on its column. Waypoints are appended, so a
    // second call with the same id would repeat the indices 0 to 2.
    void route(const char* callsign, int id, float y, uint32_t colour) {
        plan.formations[callsign] = id;
        // The second marker, 6, is drawn as the square and the third, 1, as the circle that the
        // tests below speak of.
        const int markers[3] = {5, 6, 1};
        for (int i = 0; i < 3; ++i) {
            MapWaypoint w;
            w.formationName = callsign, w.formationId = id, w.index = i, w.markerType = markers[i], w.colour = colour;
            w.x = 190000.0f + 5000.0f * float(i), w.y = y;
            plan.routes[id].push_back(w);
        }
    }
    std::unique_ptr<TacticalMapWnd> map;
    std::vector<std::string> log;
    int cx = 0, cy = 0;  // the client centre: the world's (200 km, 200 km)
};

// The display state is a pair of bits: 1 for the right half down and 2 for the left, so 3 is both.
// Each animation belongs to one pair of states and runs forward when the state number rises:
// animation 4 leads from 1 to 3, and backwards from 3 to 1.
TEST_F(TsdTest, TheToggleFollowsItsTwelveTransitions) {
    struct Case {
        int zone, from, to, animation;
        bool forward;
    } cases[] = {
        {0, 0, 2, 0, true},  {0, 1, 3, 4, true},  {0, 2, 0, 0, false}, {0, 3, 1, 4, false},
        {1, 0, 3, 2, true},  {1, 1, 3, 4, true},  {1, 2, 3, 3, true},  {1, 3, 0, 2, false},
        {2, 0, 1, 1, true},  {2, 2, 3, 3, true},  {2, 1, 0, 1, false}, {2, 3, 2, 3, false},
    };
    Recorder rec;
    DualToggleButton b;
    b.setNotifyWnd(rec.window);
    ASSERT_TRUE(b.create(main, 644, BitmapCache::shared(), "Menu", "Menu/DAT/Toggle.ini", "Toggle"));
    for (const Case& c : cases) {
        DualToggleButton::Transition t;
        ASSERT_TRUE(DualToggleButton::transition(c.zone, c.from, t));
        EXPECT_EQ(t.to, c.to) << c.zone << " " << c.from;
        EXPECT_EQ(t.animation, c.animation) << c.zone << " " << c.from;
        EXPECT_EQ(t.forward, c.forward) << c.zone << " " << c.from;
        // The same through a click on the zone's third of the button.
        b.setState(1, c.from == 3, false);
        if (c.from == 1) b.setState(2, true, false);
        if (c.from == 2) b.setState(0, true, false);
        ASSERT_EQ(b.displayState(), c.from);
        rec.codes.clear();
        // The click falls in the middle of a third: x = 15, 45 or 75.
        ui::send(b.window(), ui::WM_LBUTTONDOWN, 0, at(15 + 30 * c.zone, 10));
        EXPECT_EQ(b.displayState(), c.to);
        // The last code carries the zone in its high word and 8 or 9 in its low word for forward
        // or backward. The middle zone going forward gives 65536 + 8 = 65544.
        const uintptr_t last = uintptr_t(c.zone) * 65536 + (c.forward ? 8 : 9);
        EXPECT_EQ(rec.codes, (std::vector<uintptr_t>{3, 4, last})) << c.zone << " " << c.from;
    }
    // The button is 90 wide, so x = 95 lies outside all three masks.
    EXPECT_EQ(b.hitTest(95, 10), DualToggleButton::kNoZone);
    // There is no zone 3. The temporary Transition lives to the end of the full expression, long
    // enough to serve as the output argument.
    EXPECT_FALSE(DualToggleButton::transition(3, 0, *std::make_unique<DualToggleButton::Transition>()));
}

TEST_F(TsdTest, SetStateChangesTheHalvesAndOnlyTheSideZonesTell) {
    Recorder rec;
    DualToggleButton b;
    b.setNotifyWnd(rec.window);
    ASSERT_TRUE(b.create(main, 645, BitmapCache::shared(), "Menu", "Menu/DAT/Toggle.ini", "Toggle"));
    // Both halves change here with notification asked for, yet the log stays empty: a setState on
    // the middle zone sends nothing.
    b.setState(1, true, true);
    EXPECT_EQ(b.displayState(), 3);
    b.setState(1, false, true);
    EXPECT_EQ(b.displayState(), 0);
    EXPECT_TRUE(rec.codes.empty());
    b.setState(2, true, true);   // right down
    b.setState(2, true, true);   // no change, nothing sent
    b.setState(0, true, false);  // both down, quietly
    b.setState(0, false, true);  // left up again
    EXPECT_EQ(b.displayState(), 1);
    // Four calls leave two codes. The right half going down sends 2 * 65536 + 8, and the left half
    // going up sends 0 * 65536 + 9. The repeated call and the quiet one add nothing.
    EXPECT_EQ(rec.codes, (std::vector<uintptr_t>{2 * 65536 + 8, 9}));
}

TEST_F(TsdTest, TheNavigatorFrameStaysInsideThePicture) {
    EXPECT_EQ(MapNavigatorWnd::pictureFile(), "Menu/BMP/navigate.bmp");
    plan.terrainFile = "Terrain\\LasVegas.ter";
    // The folder and the extension of the terrain file are dropped, and the bare name picks a
    // picture under Map. Without a terrain file the general picture serves.
    EXPECT_EQ(MapNavigatorWnd::pictureFile(), "Menu/BMP/Map/LasVegas.bmp");
    plan.terrainFile.clear();

    TacticalMapWnd& m = makeMap();
    MapNavigatorWnd& n = m.navigator();
    ASSERT_NE(n.window(), nullptr);
    EXPECT_EQ(n.innerArea(), (ui::Rect{4, 24, 204, 224}));
    // Wider than the picture: pinned to its left edge.
    n.setViewSize(600000.0f, 100000.0f);
    EXPECT_EQ(n.viewRect().left, 4);
    // The 200 pixels of the inner area stand for 500 km, so a pixel is 2500 m and a view of 600 km
    // takes 240 of them. The frame keeps its full width and runs out past the right side.
    EXPECT_EQ(n.viewRect().width(), 240);
    // A press outside the frame near the bottom-left corner moves it into the corner.
    n.setViewSize(20000.0f, 20000.0f);
    const int w = n.viewRect().width(), h = n.viewRect().height();
    ui::send(n.window(), ui::WM_LBUTTONDOWN, 0, at(5, 223));
    // A frame centred on the press at (5, 223) would reach past the left and bottom edges of the
    // inner area, so it is pushed back until it touches both.
    EXPECT_EQ(n.viewRect(), (ui::Rect{4, 224 - h, 4 + w, 224}));
    EXPECT_TRUE(n.isDragging());
    ui::send(n.window(), ui::WM_LBUTTONUP, 0, at(5, 223));
    EXPECT_FALSE(n.isDragging());
    // The map follows the frame: its centre is the frame's centre in the world.
    float x = 0, y = 0;
    n.toWorld((n.viewRect().left + n.viewRect().right) / 2, (n.viewRect().top + n.viewRect().bottom) / 2, x, y);
    // The map has a limit of its own: its centre stays half a view from the terrain's edge. So
    // near the corner the frame's centre may lie further left than the map can follow, and max
    // takes the limit in that case.
    EXPECT_NEAR(TacticalMapWnd::view().centreX, std::max(x, TacticalMapWnd::view().range / 2), 1.0f);
}

TEST_F(TsdTest, LayersDecideWhichSymbolsAndRingsAreDrawn) {
    struct Case {
        const char* kind;
        int side, flag;
    } cases[] = {{"aircraft", 0, 0}, {"aircraft", 2, 0}, {"aircraft", 1, 1}, {"sam", 1, 5},
                 {"structure", 0, 10}, {"tree", 0, 18}, {"Aircraft", 0, 18}};
    // Index 18 is the answer for a kind without a layer. Kinds are compared with regard to case,
    // so "Aircraft" gets 18 although "aircraft" has layers. For aircraft, side class 1 goes to
    // layer 1, and 0 and 2 go to layer 0.
    for (const Case& c : cases) EXPECT_EQ(TacticalMapWnd::layerIndexOf(c.kind, c.side), c.flag) << c.kind;

    TacticalMapWnd& m = makeMap();
    plan.entities = {entity(1, "aircraft", 0, 200000, 200000), entity(2, "sam", 1, 201000, 200000, 5000),
                     entity(3, "tree", 0, 199000, 200000)};
    m.redraw();
    // Three entities give two symbols, because the tree has no layer.
    EXPECT_EQ(countPrefix(log, "symbol"), 2);
    // 5 km either side at 100 m per unit.
    EXPECT_EQ(countPrefix(log, "ring"), 1);
    // The number after the entity id is the full width of the ring: 5000 m is 50 units to either
    // side, so 100 across.
    EXPECT_EQ(countPrefix(log, "ring 2 100"), 1) << ::testing::PrintToString(log);
    log.clear();
    TacticalMapWnd::setLayerFlag(13, false);
    TacticalMapWnd::setLayerFlag(1, false);
    m.redraw();
    // The ring disappears while both symbols stay: the aircraft of side class 0 hangs on layer 0
    // and the sam on layer 5, and neither layer was touched.
    EXPECT_EQ(countPrefix(log, "ring"), 0);
    EXPECT_EQ(countPrefix(log, "symbol"), 2);
    log.clear();
    // The SAM's own layer hides it; 18 can never be set.
    TacticalMapWnd::setLayerFlag(5, false);
    TacticalMapWnd::setLayerFlag(18, true);
    m.redraw();
    EXPECT_EQ(countPrefix(log, "symbol"), 1);
}

TEST_F(TsdTest, WaypointLegsJoinTheMarkersWithoutCrossingThem) {
    TacticalMapWnd& m = makeMap();
    route("Austin", 0, 200000.0f, 0x00FF00);
    route("Buick", 1, 190000.0f, 0xFF00FF);
    m.redraw();
    EXPECT_EQ(countPrefix(log, "marker"), 6);
    // A route of three waypoints has two legs, so two routes give four legs beside their six
    // markers.
    EXPECT_EQ(countPrefix(log, "leg"), 4);
    for (const char* n : {"number 1 ", "number 2 ", "number 3 "}) EXPECT_EQ(countPrefix(log, n), 2) << n;
    // Austin's circle at the centre: its leg from the square (50 units left) stops at its edge.
    const g2::Bitmap& b = *m.backBuffer();
    // Halfway along the leg of 50 units the pixel has the formation's colour. Buick's route lies
    // 100 units further down and does not touch this row.
    EXPECT_EQ(b.colourAt(cx - 25, cy), 0x00FF00u);
    for (int x = cx - 7; x <= cx; ++x) EXPECT_EQ(b.colourAt(x, cy), 0u) << x - cx;
    // The waypoints layer off: none drawn.
    log.clear();
    // Layer 14 governs markers, legs and numbers together.
    TacticalMapWnd::setLayerFlag(14, false);
    m.redraw();
    EXPECT_EQ(countPrefix(log, "marker") + countPrefix(log, "leg") + countPrefix(log, "number"), 0);
}

TEST_F(TsdTest, InASessionOnlyTheLocalSidesWaypointsAndNumbersShow) {
    TacticalMapWnd& m = makeMap();
    route("Austin", 0, 200000.0f, 0x00FF00);
    route("Buick", 1, 190000.0f, 0xFF00FF);
    // The class is set on the waypoints themselves, because route() leaves the default of 0, which
    // makes Austin's route belong to local side 1.
    for (MapWaypoint& w : plan.routes[1]) w.sideClass = 1;
    shellFake.multiplayer = true;
    plan.localSide = 1;  // side class 0: Austin's
    m.redraw();
    EXPECT_EQ(countPrefix(log, "marker"), 3);
    for (const char* n : {"number 1 ", "number 2 ", "number 3 "}) EXPECT_EQ(countPrefix(log, n), 1) << n;
    log.clear();
    plan.localSide = 2;  // side class 1: Buick's
    m.redraw();
    EXPECT_EQ(countPrefix(log, "marker"), 3);
    for (const char* n : {"number 1 ", "number 2 ", "number 3 "}) EXPECT_EQ(countPrefix(log, n), 1) << n;
    shellFake.multiplayer = false;
}

TEST_F(TsdTest, TheScrollBarsKeepTheirThumbsAndMoveTheMap) {
    TacticalMapWnd& m = makeMap();
    TacticalMapWnd::ViewState& v = TacticalMapWnd::view();
    m.updateScrollBars();
    // These are copies. v refers to the live view, which the scroll messages change.
    const float x = v.centreX, y = v.centreY;
    // An arrow moves the map by a tenth of the view, a page by the view.
    ui::send(m.window(), ui::WM_HSCROLL, ui::SB_LINEDOWN, 0);
    EXPECT_FLOAT_EQ(v.centreX, x + v.range / 10);
    ui::send(m.window(), ui::WM_HSCROLL, ui::SB_PAGEUP, 0);
    // The net move is nine tenths of a view to the left. With a range of 38000 that is 200000 +
    // 3800 - 38000 = 165800, far enough from the terrain's edge for the centre not to be held
    // back.
    EXPECT_FLOAT_EQ(v.centreX, x + v.range / 10 - v.range);
    ui::send(m.window(), ui::WM_VSCROLL, ui::SB_LINEUP, 0);
    // Scrolling up raises y, since the world's y grows to the north and the screen's grows
    // downwards.
    EXPECT_GT(v.centreY, y);
    // Each update leaves the thumbs where the view is, not at their minimum.
    m.updateScrollBars();
    m.updateScrollBars();
    ui::ScrollInfo si;
    si.mask = ui::SIF_ALL;
    m.scrollBars().getInfo(ui::SB_HORZ, &si);
    // The bars count in metres, and the thumb stands for the centre of the view and not for its
    // left edge.
    EXPECT_EQ(si.pos, int(v.centreX));
    EXPECT_GT(si.pos, si.min);
}

TEST_F(TsdTest, TheOverlayCoversTheTerrainAndFollowsItsLayer) {
    // A red square of 2 km round (200 km, 200 km), in 100 m units, north up, over the 500 km terrain.
    g2::EmfWriter w({0, 0, 500, 500});
    w.setMapMode(g2::emr::MM_ANISOTROPIC);
    // The window extent of 5000 units over 500 km makes a unit 100 m. The origin at 5000 with a
    // negative height turns y upwards, so that north is at the top.
    w.setWindowOrg(0, 5000);
    w.setWindowExt(5000, -5000);
    w.setViewportExt(500, 500);
    w.select(w.createBrush(g2::emr::BS_SOLID, 0x0000C0));
    w.selectStock(g2::emr::NULL_PEN);
    // From 199 to 201 km both ways, which is 20 map units across and so 10 to each side of (cx,
    // cy). The null pen leaves no outline that could widen it.
    w.rectangle(1990, 2010, 2010, 1990);
    putText("Resource/Single1.int", w.finish());
    // The map comes after the file is written, so that the overlay is there to be found.
    TacticalMapWnd& m = makeMap();
    ASSERT_TRUE(m.hasOverlay());
    m.redraw();
    EXPECT_EQ(countPrefix(log, "overlay"), 1);
    const g2::Bitmap& b = *m.backBuffer();
    // The first samples at the right and bottom are at +9 and not at +10, because the square's far
    // edges are exclusive; the points 11 units away lie outside it.
    for (const ui::Point p : {ui::Point{cx, cy}, ui::Point{cx - 10, cy - 10}, ui::Point{cx + 9, cy + 9}})
        EXPECT_EQ(b.colourAt(p.x, p.y), 0x0000C0u) << p.x - cx << "," << p.y - cy;
    EXPECT_NE(b.colourAt(cx + 11, cy), 0x0000C0u);
    EXPECT_NE(b.colourAt(cx, cy - 11), 0x0000C0u);
    // The intelligence layer off: the terrain alone.
    log.clear();
    TacticalMapWnd::setLayerFlag(16, false);
    m.redraw();
    EXPECT_EQ(countPrefix(log, "overlay"), 0);
    EXPECT_NE(m.backBuffer()->colourAt(cx, cy), 0x0000C0u);
    // A file that is no metafile: no overlay, whatever the layer.
    TacticalMapWnd::setLayerFlag(16, true);
    putText("Resource/Single1.int", "not a picture at all, but long enough to be read as one........................");
    TacticalMapWnd other;
    EXPECT_FALSE(other.hasOverlay());
}

TEST_F(TsdTest, ZoomStepsStopAtTheirBounds) {
    TacticalMapWnd& m = makeMap();
    TacticalMapWnd::ViewState& v = TacticalMapWnd::view();
    v.range = 20000.0f;
    // A step is 10 km. The return value tells whether there is room for another step, so the step
    // that reaches the bound is carried out and still answers false.
    EXPECT_FALSE(m.zoomIn());
    EXPECT_EQ(v.range, 10000.0f);
    EXPECT_FALSE(m.zoomIn());
    EXPECT_EQ(v.range, 10000.0f);
    v.range = 280000.0f;
    EXPECT_FALSE(m.zoomOut());
    EXPECT_EQ(v.range, 290000.0f);
    m.resetZoom();
    EXPECT_EQ(v.range, 190000.0f);
}

TEST_F(TsdTest, AViewLargerThanTheTerrainShowsItCentred) {
    TacticalMapWnd& m = makeMap();
    plan.terrainW = plan.terrainH = 200000.0f;
    TacticalMapWnd::view().range = 290000.0f;
    // The view is 290 km wide and roughly three quarters of that high, which is more than 200 km
    // in both directions. The requested centre is therefore ignored in favour of the terrain's
    // middle.
    m.setCentre(10.0f, 10.0f, false);
    EXPECT_EQ(TacticalMapWnd::view().centreX, 100000.0f);
    EXPECT_EQ(TacticalMapWnd::view().centreY, 100000.0f);
    // Within the terrain the centre keeps half the view from each edge.
    TacticalMapWnd::view().range = 40000.0f;
    m.setCentre(10.0f, 199990.0f, false);
    EXPECT_EQ(TacticalMapWnd::view().centreX, 20000.0f);
    // The vertical limit uses the visible height, which is smaller than the range because the
    // client is wider than it is high.
    EXPECT_EQ(TacticalMapWnd::view().centreY, 200000.0f - m.visibleHeight() / 2);
}

TEST_F(TsdTest, TheZoomGestureScalesTheRangeInFloatingPoint) {
    TacticalMapWnd& m = makeMap();
    TacticalMapWnd::ViewState& v = TacticalMapWnd::view();
    m.redraw();
    m.setTool(TacticalMapWnd::kZoom);
    const float range = v.range;
    ui::send(m.window(), ui::WM_LBUTTONDOWN, 0, at(100, 100));
    ui::send(m.window(), ui::WM_LBUTTONUP, 0, at(150, 100));  // 50 px: nothing
    EXPECT_EQ(v.range, range);
    // Three quarters of the width: three quarters of the range (not 0 of integer division).
    const int d = cx * 3 / 2;
    ui::send(m.window(), ui::WM_LBUTTONDOWN, 0, at(10, 100));
    ui::send(m.window(), ui::WM_LBUTTONUP, 0, at(10 + d, 160));
    EXPECT_FLOAT_EQ(v.range, float(d) / float(2 * cx) * range);
    // The point (-1, -1) marks that no zoom drag is under way.
    EXPECT_EQ(v.zoomDragStart, (ui::Point{-1, -1}));
    // A right click leaves the tool.
    ui::send(m.window(), ui::WM_RBUTTONDOWN, 0, at(10, 10));
    EXPECT_EQ(m.tool(), TacticalMapWnd::kNormal);
}

TEST_F(TsdTest, ADraggedWaypointIsAppliedOnReleaseAndForgottenOnRightClick) {
    TacticalMapWnd& m = makeMap();
    route("Austin", 0, 195000.0f, 0x00FF00);
    m.setWaypointEditing(true);
    m.redraw();
    // Waypoint 2 (the square) 50 units left of and below the centre.
    const int wx = cx - 50, wy = cy + 50;
    ui::send(m.window(), ui::WM_LBUTTONDOWN, 0, at(wx + 3, wy - 3));
    // The pair is the formation id and the waypoint's index counted from 0. A press three pixels
    // off the marker's middle still picks it up.
    EXPECT_EQ(m.draggedWaypoint(), (ui::Point{0, 1}));
    ui::send(m.window(), ui::WM_MOUSEMOVE, 0, at(wx + 40, wy));
    ui::send(m.window(), ui::WM_LBUTTONUP, 0, at(wx + 40, wy));
    ASSERT_EQ(plan.edits.size(), 1u);
    EXPECT_EQ(plan.edits[0].index, 1);
    // The waypoint goes to the cursor itself, without keeping the three pixels by which the press
    // missed: 195000 + 40 * 100 = 199000.
    EXPECT_NEAR(plan.edits[0].x, 199000.0f, 1.0f);
    EXPECT_NEAR(plan.edits[0].y, 195000.0f, 1.0f);

    m.redraw();  // the service kept the stored waypoint
    ui::send(m.window(), ui::WM_LBUTTONDOWN, 0, at(wx, wy));
    ui::send(m.window(), ui::WM_MOUSEMOVE, 0, at(wx + 60, wy));
    // While the drag lasts, the map's own copy moves and the service hears nothing.
    EXPECT_NEAR(m.waypoints(0)[1].x, 201000.0f, 1.0f);
    ui::send(m.window(), ui::WM_RBUTTONDOWN, 0, at(wx + 60, wy));
    ui::send(m.window(), ui::WM_LBUTTONUP, 0, at(wx + 60, wy));
    // The right click ended the drag, so the button release after it adds no second edit, and the
    // next redraw brings the stored position back.
    EXPECT_EQ(plan.edits.size(), 1u);
    m.redraw();
    EXPECT_EQ(m.waypoints(0)[1].x, 195000.0f);
}

TEST_F(TsdTest, PickingSelectsTheSymbolAndAVanishedOneIsDropped) {
    TacticalMapWnd& m = makeMap();
    plan.entities = {entity(7, "aircraft", 0, 200000, 200000)};
    m.redraw();
    // The press is five pixels off the symbol's middle in both directions and still selects it.
    ui::send(m.window(), ui::WM_LBUTTONDOWN, 0, at(cx + 5, cy + 5));
    EXPECT_EQ(m.getSelectedEntity(), 7);
    EXPECT_TRUE(m.isSelectedAircraft());
    log.clear();
    m.redraw();
    // No formation pen for a non-player object: framed green.
    EXPECT_EQ(countPrefix(log, "frame 7"), 1);
    plan.entities.clear();
    m.redraw();
    // The selection is held as an entity id, and a redraw that no longer finds the id sets it to
    // -1, meaning none.
    EXPECT_EQ(m.getSelectedEntity(), -1);
    EXPECT_FALSE(m.isSelectedAircraft());
}

// Puts one flight, its aircraft and a briefing text into the fakes before the shell opens at
// screen 0, so the map screen finds them when a test goes to it.
class TsdScreenTest : public TsdTest {
protected:
    void SetUp() override {
        TsdTest::SetUp();
        shellFake.simState = 2;
        plan.formations = {{"Austin", 0}, {"Buick", 1}};
        plan.ownFormation = "Austin";
        MapEntityInfo a = entity(11, "aircraft", 0, 200000, 200000);
        a.callsign = "Austin", a.position = 1;
        plan.entities = {a};
        putText("Resource/Single1.rtf", "{\\rtf1 Fly north.\\par}");
        open(0);
    }
    // The cast is unchecked, so this is valid only while the current screen is a ScreenTSD.
    // Calling it anew after each change of screen avoids holding a reference to the screen that
    // was left.
    ScreenTSD& tsd() { return *static_cast<ScreenTSD*>(shell->currentScreen()); }
};

TEST_F(TsdScreenTest, AFreshEntryShowsTheMapAndBriefingAndComingBackFromTheLoadoutKeepsTheToggles) {
    go(19, false);
    ASSERT_EQ(shell->getCurrentScreenId(), 19);
    EXPECT_TRUE(ui::isVisible(tsd().map()->window()));
    EXPECT_FALSE(tsd().map()->isNavigatorVisible());
    EXPECT_NE(tsd().briefing().window(), nullptr);
    EXPECT_FALSE(tsd().recordButton.isChecked());
    // Entering the screen reports the recorder's state exactly once, as off.
    EXPECT_EQ(plan.recorder, std::vector<bool>{false});
    // The flight the player will fly is checked, selected and centred.
    EXPECT_TRUE(tsd().formationButton(0).isChecked());
    EXPECT_EQ(tsd().map()->getSelectedEntity(), 11);
    EXPECT_EQ(plan.cameraReady, std::vector<bool>{false});

    tsd().recordButton.setCheck(1, true);
    tsd().mapNavigatorButton.setCheck(1, true);
    EXPECT_TRUE(ScreenTSD::recordOn && ScreenTSD::navigatorShown);
    // The flag is set by hand here. The next entry to screen 19 keeps the toggles because of it
    // and clears it again, so it serves for one return.
    ScreenTSD::loadoutScreenLeft = true;
    go(21, false);
    go(19, false);
    EXPECT_TRUE(tsd().recordButton.isChecked());
    EXPECT_TRUE(tsd().map()->isNavigatorVisible());
    EXPECT_FALSE(ScreenTSD::loadoutScreenLeft);
    // A fresh entry resets them.
    go(0, false);
    go(19, false);
    EXPECT_FALSE(tsd().recordButton.isChecked());
    EXPECT_FALSE(tsd().map()->isNavigatorVisible());
}

TEST_F(TsdScreenTest, TheLoadoutStaysClosedForAGeneratedQuickMission) {
    go(19, false);
    tsd().update();
    // The button follows the plan when update() runs, which is why each change below is followed
    // by a call to it.
    EXPECT_FALSE(tsd().loadOutButton.isDisabled());
    plan.loadedFile = "QME";
    tsd().update();
    EXPECT_TRUE(tsd().loadOutButton.isDisabled());
    plan.loadedFile = "qme";
    plan.canLoadout = false;
    tsd().update();
    EXPECT_TRUE(tsd().loadOutButton.isDisabled());
    // Visit needs a running simulation and a selection.
    EXPECT_TRUE(tsd().visitButton.isDisabled());
}

TEST_F(TsdScreenTest, FormationButtonsAnswerBothCallsignSetsInAnyCase) {
    go(19, false);
    // The plan lists just Austin and Buick, so a match for the third flight shows that the name is
    // not looked up among the plan's formations.
    EXPECT_TRUE(tsd().checkFormationButton("t-bird"));
    EXPECT_TRUE(tsd().formationButton(2).isChecked());
    EXPECT_TRUE(tsd().checkFormationButton("BUICK"));
    EXPECT_TRUE(tsd().formationButton(1).isChecked());
    EXPECT_FALSE(tsd().checkFormationButton("Blue"));
    // A position button shows its slot's status and is checked while its aircraft is selected.
    plan.entities[0].status = 2;
    tsd().map()->selectEntity(11);
    tsd().update();
    // Positions count from 1 in the entity and from 0 in the buttons, so the aircraft at position
    // 1 fills slot 0. Slot 1 has no aircraft and reads 3, which disables its button.
    EXPECT_EQ(tsd().positionStatus(0), 2);
    EXPECT_FALSE(tsd().positionButton(0).isDisabled());
    EXPECT_TRUE(tsd().positionButton(0).isChecked());
    EXPECT_EQ(tsd().positionStatus(1), 3);
    EXPECT_TRUE(tsd().positionButton(1).isDisabled());
    // A replay keeps the last look.
    plan.replaying = true;
    plan.entities[0].status = 1;
    tsd().update();
    EXPECT_EQ(tsd().positionStatus(0), 2);
}

// The briefing beside the map is the linked one: a click on its blue words opens the target they
// name, and closing the briefing takes that pane with it.
TEST_F(TsdScreenTest, ABriefingLinkOpensItsTargetBesideTheMap) {
    putText("Resource/Single1.rtf",
            "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}Look at {\\cf1\\ul Hangar one} first.\\par}");
    // A link record is 516 bytes: the words at 0, four bytes at 256 and the target's name at 260.
    // Each replace puts in as many characters as it takes out; another length would shift the
    // fields behind it.
    std::string record(516, '\0');
    record.replace(0, 10, "hangar ONE");
    record[256] = 5;
    record.replace(260, 7, "Hangar1");
    putText("Resource/Single1.brl", record);
    go(19, false);
    const BriefingPopupWnd& popup = tsd().briefing();
    ASSERT_NE(popup.window(), nullptr);
    ASSERT_EQ(popup.view().links().size(), 1u);
    EXPECT_EQ(popup.targetWnd(), nullptr);
    const plat::rtf::RichTextView& text = popup.view().control();
    const int plain = text.find("Look"), link = text.find("Hangar one");
    ASSERT_GE(link, 0);
    // Plain words request nothing.
    ui::Point p = text.posFromChar(plain + 1);
    ui::send(popup.view().window(), ui::WM_LBUTTONDOWN, 1, at(p.x + 1, p.y + 1));
    EXPECT_EQ(popup.targetWnd(), nullptr);
    // The eighth character after the start is the n of "one", so a click in the second word still
    // counts for the whole link, and its words match the record without regard to case.
    p = text.posFromChar(link + 8);
    ui::send(popup.view().window(), ui::WM_LBUTTONDOWN, 1, at(p.x + 1, p.y + 1));
    ASSERT_NE(popup.targetWnd(), nullptr);
    EXPECT_NE(popup.targetWnd()->window(), nullptr);
    EXPECT_EQ(popup.targetWnd()->name(), "Hangar1");
    // Brief popped out: the briefing and its target pane go.
    tsd().briefButton.setCheck(0, true);
    EXPECT_EQ(popup.window(), nullptr);
    EXPECT_EQ(popup.targetWnd(), nullptr);
}

TEST_F(TsdScreenTest, TheMissionMapNeverOpensTheBriefingAndFollowsThePause) {
    go(19, false);
    EXPECT_NE(tsd().briefing().window(), nullptr);
    TacticalMapWnd::view().range = 70000.0f;
    shellFake.simState = 1;
    go(20, false);
    ASSERT_EQ(shell->getCurrentScreenId(), 20);
    auto& view = *static_cast<ScreenTSDView*>(shell->currentScreen());
    EXPECT_EQ(view.briefing().window(), nullptr);
    EXPECT_FALSE(ScreenTSD::briefingShown);
    // The range lives in the shared view, so the mission map opens at the zoom the planning map
    // was left with.
    EXPECT_EQ(TacticalMapWnd::view().range, 70000.0f);
    EXPECT_TRUE(view.loadOutButton.isDisabled());
    EXPECT_TRUE(view.map()->doubleClickVisit());
    EXPECT_FALSE(view.map()->waypointEditing());

    view.map()->selectEntity(11);
    ui::send(view.map()->window(), ui::WM_LBUTTONDBLCLK, 0, at(10, 10));
    // The visit goes to entity 11, the one selected just before.
    EXPECT_EQ(shellFake.visits, std::vector<int>{11});
    EXPECT_TRUE(view.onPauseChanged(true));
    EXPECT_TRUE(view.visitButton.isDisabled());
    EXPECT_TRUE(view.flyButton.isDisabled());
    ui::send(view.map()->window(), ui::WM_LBUTTONDBLCLK, 0, at(10, 10));
    EXPECT_EQ(shellFake.visits.size(), 1u);
    plan.paused = true;
    view.update();
    EXPECT_TRUE(view.flyButton.isDisabled());
    // plan.paused is still true here, so the buttons come back because of the argument passed and
    // not because the plan is asked again.
    view.onPauseChanged(false);
    EXPECT_TRUE(view.map()->doubleClickVisit());
    EXPECT_FALSE(view.visitButton.isDisabled());
}

}  // namespace
