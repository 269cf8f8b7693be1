// The tactical map's costs: one redraw beside the top view (the plain top view of the services'
// defaults) with 500 objects and four flights of 100 waypoints, the same with an intelligence
// overlay of 2,000 records, and with 50 objects; the heap allocations a redraw makes once warm;
// and a drop on the loadout screen through its render.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "platform/video/emf.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/PlanningServices.h"
#include "shell/JetWindow.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/TacticalMapWnd.h"
#include "shell/WeaponDragWnd.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;
namespace emr = plat::gfx2d::emr;

namespace {

// Answers both the map and the loadout screen from plain vectors that World fills. Its callers get
// copies, while the benchmarks change the vectors directly between measurements.
class BenchPlanning : public PlanningServices {
public:
    // The getters below share this: a null buffer asks for the size, and otherwise at most count
    // items are copied and count becomes the number written. It always returns true, even for an
    // empty vector.
    template <class T>
    static bool list(const std::vector<T>& from, T* out, int& count) {
        if (!out) return count = int(from.size()), true;
        count = std::min(count, int(from.size()));
        for (int i = 0; i < count; ++i) out[i] = from[size_t(i)];
        return true;
    }
    bool getMapEntities(MapEntityInfo* out, int& count) override { return list(entities, out, count); }
    bool getFormationWaypoints(MapWaypoint* out, int& count, int id) override {
        // The id indexes the array of four routes without a check, so it must be 0 to 3.
        // findFormationByName hands out exactly those values when it succeeds.
        return list(routes[size_t(id)], out, count);
    }
    bool findFormationByName(const std::string& name, int& id) override {
        for (int k = 0; k < 4; ++k)
            if (name == shellnames::CALLSIGNS_1[size_t(k)]) return id = k, true;
        // An unknown name gives -1 and false, and that id must not be passed on to
        // getFormationWaypoints.
        return id = -1, false;
    }
    bool getPlayerSideInfo(const std::string&, std::string& file) override { return file = "Single1.pms", true; }
    // The loadout: an F-16 whose stations 2 and 8 take two AIM-9Ms.
    bool getLoadoutAircraftInfo(LoadoutAircraftInfo& info) override {
        info.name = "F-16", info.pictureFile = "\\Bmp\\Loadout\\F16.bmp", info.stationCount = 11;
        info.maxTakeOffWeight = 19000;
        return true;
    }
    bool getLoadoutWeapons(LoadoutWeaponInfo* out, int& count) override { return list(weapons, out, count); }
    bool getLoadoutStations(LoadoutWeaponInfo* out, int& count) override { return list(stations, out, count); }
    // The weapon's name is ignored: the same capacities are given for any weapon.
    bool getStationCapacities(int32_t* out, int& count, const std::string&) override {
        return list(capacities, out, count);
    }
    bool setLoadoutStation(int station, int quantity, const std::string& weapon) override {
        // Stations are numbered 0 to 10, matching the eleven entries of the stations vector.
        if (station < 0 || station > 10) return false;
        // The station takes over every field of the first weapon, after which the name and
        // quantity of the drop replace the copied ones. This needs at least one entry in weapons,
        // which World provides.
        stations[size_t(station)] = weapons[0];
        stations[size_t(station)].name = weapon, stations[size_t(station)].quantity = quantity;
        return true;
    }
    bool canChangeLoadout() override { return true; }
    std::vector<MapEntityInfo> entities;
    std::vector<MapWaypoint> routes[4];
    // Sized to the 11 stations reported by getLoadoutAircraftInfo, so a station number can index
    // the vector directly.
    std::vector<LoadoutWeaponInfo> weapons, stations = std::vector<LoadoutWeaponInfo>(11);
    std::vector<int32_t> capacities = std::vector<int32_t>(11, 0);
};

class BenchShell : public ShellServices {
public:
    std::string dataRoot() override { return "Resource/Menu"; }
    std::string resourceDir() override { return "Resource"; }
    // This name leads to Resource/Single1.int, the overlay that World writes.
    bool getSelectedMissionName(std::string& name) override { return name = "Single1", true; }
};

// An overlay of about 2,000 records over the 500 km terrain, in 20 m units, north up: lines,
// areas, rings, boxes and labels in a dozen pens and brushes.
std::string overlayOf2000Records() {
    g2::EmfWriter w({0, 0, 1000, 1000});
    w.setMapMode(emr::MM_ANISOTROPIC);
    // The origin at 25000 and the negative height turn the y axis round, so north is up. A y of
    // 25000 lands on pixel row 0, 12500 on row 500 and 0 on row 1000; x is simply divided by 25.
    w.setWindowOrg(0, 25000);
    w.setWindowExt(25000, -25000);
    w.setViewportExt(1000, 1000);
    w.setBkMode(g2::TRANSPARENT);
    w.select(w.createFont(-120, 700, false, false, "Arial"));
    // A fixed seed gives the same overlay on each run, which keeps the figures comparable.
    uint32_t seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The shift drops
    // the low bits, which are the least random, and leaves 24 bits, so the int is never negative
    // and the remainder lies in 0 to range - 1.
    auto next = [&seed](int range) { return int((seed = seed * 1103515245u + 12345u) >> 8) % range; };
    int records = 6;
    std::vector<ui::Point> pts;
    // The loop is bounded by the record count, while i picks the shape and the pens. Forty shapes
    // with their pen and brush add 52 records: 4 for the tools, 32 for the drawn shapes and 16 for
    // the labels.
    for (int i = 0; records < 2000; ++i) {
        if (i % 40 == 0) {
            w.select(w.createExtPen(emr::PS_SOLID, 5 + next(10), g2::rgb(next(256), next(256), next(256))));
            // Solid and empty brushes take turns every 40 shapes: i = 0 is solid, 40 is empty and
            // 80 is solid again.
            w.select(i % 80 ? w.createBrush(emr::BS_NULL, 0) : w.createBrush(emr::BS_SOLID, g2::rgb(next(256), 64, 64)));
            // Two objects created and two selected make four records.
            records += 4;
        }
        const int x = next(25000), y = next(25000);
        pts.clear();
        switch (i % 5) {
            case 0:
                for (int k = 0; k < 8; ++k) pts.push_back({x + next(800) - 400, y + next(800) - 400});
                w.poly(emr::POLYLINE16, pts);
                break;
            case 1:
                for (int k = 0; k < 6; ++k) pts.push_back({x + next(600) - 300, y + next(600) - 300});
                w.poly(emr::POLYGON16, pts);
                break;
            // The top edge has the larger y, because the window's y axis points north.
            case 2: w.ellipse(x - 200, y + 200, x + 200, y - 200); break;
            case 3: w.rectangle(x - 150, y + 100, x + 150, y - 100); break;
            default:
                w.setTextColour(g2::rgb(255, 255, next(256)));
                w.textOutW(x, y, u"SAM SITE");
                // A label takes two records, its colour and its text; the second is counted after
                // the switch.
                ++records;
                break;
        }
        ++records;
    }
    return w.finish();
}

// Order matters in this constructor: files first, then the services, then the windows that read
// both, and last the weapons, waypoints and map range.
struct World {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        for (const char* layout : {"Menu", "ScreenLoadOut"}) {
            const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout + ".ui Resource/Menu >/dev/null";
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        const std::string images = std::string(VEXA_IMGGEN) + " write " + VEXA_SOURCE_DIR + "/data/images . >/dev/null";
        if (std::system(images.c_str()) != 0 ||
            !plat::fs::copyFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/loadout/F16.trx", "Resource/Menu/Bmp/Loadout/F16.trx") ||
            !plat::fs::writeFileAtomic("Resource/Single1.int", overlayOf2000Records()))
            std::abort();
        setShellServices(&shell);
        setPlanningServices(&planning);
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 800, 600};
        main = ui::createWindow(p);
        map.create(main, {0, 0, 580, 400});
        // Made once the services name the mission, so it reads the overlay.
        overlaid = std::make_unique<TacticalMapWnd>();
        overlaid->create(main, {0, 0, 580, 400});
        // Without the overlay the second map would measure the same as the first.
        if (!overlaid->hasOverlay()) std::abort();
        LoadoutWeaponInfo aim9;
        aim9.name = "AIM9M", aim9.category = "AA", aim9.quantity = -1, aim9.unitWeight = 190;
        aim9.iconFile = "\\Bmp\\Loadout\\AIM9M.bmp";
        // The vector is filled before the loadout screen opens, and setLoadoutStation and the drop
        // benchmark both read its first entry.
        planning.weapons = {aim9};
        planning.capacities[2] = planning.capacities[8] = 2;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 100; ++i) {
                MapWaypoint w;
                // The marker type cycles through 5, 6 and 1, so each route mixes three kinds of
                // marker.
                w.formationId = k, w.index = i, w.markerType = i % 3 == 0 ? 5 : i % 3 == 1 ? 6 : 1;
                w.colour = 0x00FF00u << (k % 2);
                // Each route runs east in steps of 1000 and zigzags by up to 12000 in y. Routes
                // start 15000 apart, so they do not cross: the first stays within 170000 to 182000
                // and the second begins at 185000.
                w.x = 150000.0f + 1000.0f * float(i), w.y = 170000.0f + 15000.0f * float(k) + 2000.0f * float(i % 7);
                planning.routes[k].push_back(w);
            }
        // Set through the class and not on one map object, after both maps have been created.
        TacticalMapWnd::view().range = 160000.0f;
    }
    // Replaces the entities, so a benchmark gets exactly n objects whatever ran before it. The
    // same n always gives the same objects.
    void objects(int n) {
        planning.entities.clear();
        static const char* const kinds[] = {"aircraft", "vehicle", "sam", "aaa", "runway", "structure"};
        for (int i = 0; i < n; ++i) {
            MapEntityInfo e;
            e.entityId = i + 1, e.kind = kinds[i % 6], e.sideClass = i % 3;
            // Multiplying by a large prime and taking the remainder scatters the objects over a
            // 150000 by 120000 area without a random generator. Object 1 lands at x 132919 and y
            // 244729. With 500 objects the products stay well inside an int.
            e.x = 125000.0f + float((i * 7919) % 150000), e.y = 140000.0f + float((i * 104729) % 120000);
            // Just the "sam" kind, every sixth object, gets a threat radius; with 500 objects that
            // makes 83 of them.
            e.threatRadius = e.kind == std::string("sam") ? 8000 : 0;
            e.upperLabel = "Object " + std::to_string(i);
            planning.entities.push_back(e);
        }
    }
    BenchShell shell;
    BenchPlanning planning;
    ui::Handle main = nullptr;
    TacticalMapWnd map;
    // Held by pointer so that it can be constructed after the services are set. The plain map
    // member is constructed before the World constructor's body runs.
    std::unique_ptr<TacticalMapWnd> overlaid;
    // Stays closed until BM_LoadoutDropToRender opens it, so the map benchmarks run without a
    // loadout screen unless that one ran earlier.
    benchshell::ShellHost loadout;
};

// Kept to the end: the window layer's own state goes first at exit.
World& world() {
    static World* w = new World;
    return *w;
}

// The shared body of the three map benchmarks. The object count is set through the planning
// services, which both maps use, so it has to be set again for each run.
void redrawBench(benchmark::State& state, TacticalMapWnd& map, int objects, double goalMs) {
    World& w = world();
    w.objects(objects);
    // Three redraws before the baselines let buffers reach their working size, since the
    // allocation goal is for a warm map.
    for (int i = 0; i < 3; ++i) map.redraw();
    int64_t n = 0;
    const long a0 = allocationCount();
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        map.redraw();
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    const double allocs = double(allocationCount() - a0) / double(n);
    // The time goal depends on the scene, while the limit of 64 allocations is the same for every
    // object count.
    BenchGoals(state).atMost("ms_per_redraw", ms, goalMs, "ms").atMost("allocs_per_redraw", allocs, 64.0, "allocs");
}

void BM_MapRedraw500Objects400Waypoints(benchmark::State& state) { redrawBench(state, world().map, 500, 16.0); }
BENCHMARK(BM_MapRedraw500Objects400Waypoints);

void BM_MapRedraw500Objects400Waypoints2000RecordOverlay(benchmark::State& state) {
    redrawBench(state, *world().overlaid, 500, 16.0);
}
BENCHMARK(BM_MapRedraw500Objects400Waypoints2000RecordOverlay);

void BM_MapRedraw50Objects(benchmark::State& state) { redrawBench(state, world().map, 50, 3.0); }
BENCHMARK(BM_MapRedraw50Objects);

// A weapon dropped from the list on a station: the station loaded, the capacities worked out
// again and the aircraft's picture rendered.
void BM_LoadoutDropToRender(benchmark::State& state) {
    World& w = world();
    // The benchmark function can be called several times while the library settles its iteration
    // count, so the screen is opened on the first call and reused afterwards.
    if (!w.loadout.main) w.loadout.open(w.shell, 21);
    auto* s = dynamic_cast<ScreenLoadOut*>(w.loadout.shell.currentScreen());
    if (!s) {
        state.SkipWithError("the loadout screen did not open");
        return;
    }
    // Done before the first drop, so the capacities for this weapon, 2 at stations 2 and 8, are
    // known when a drop is judged.
    s->computeCapacities("AIM9M");
    // The station's position is relative to the aircraft's window, while the drag works in screen
    // coordinates.
    const ui::Point p = ui::clientToScreen(s->jetWindow().window(), s->hardpoint(2));
    // One complete drag: it starts at the station's own position as if it came from the list, and
    // is released 4 pixels further along both axes, still close to station 2.
    auto drop = [&] {
        s->dragWindow().startDrag(p.x, p.y, p.x + 24, p.y + 24, 2, 2, WeaponDragWnd::kFromList, w.planning.weapons[0]);
        s->dragWindow().onButtonUp({p.x + 4, p.y + 4});
    };
    // The first drops load the empty station and take up first-time work; the timed ones then
    // repeat on a station that is already loaded.
    for (int i = 0; i < 3; ++i) drop();
    // Station 2 must now hold its capacity of 2, which shows that the drop went all the way to
    // setLoadoutStation. A release that missed the station would otherwise be timed as a very
    // quick drop.
    if (w.planning.stations[2].quantity != 2) {
        state.SkipWithError("the drop loaded nothing");
        return;
    }
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        drop();
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    BenchGoals(state).atMost("ms_per_drop", ms, 2.0, "ms");
}
BENCHMARK(BM_LoadoutDropToRender);

}  // namespace
BENCHMARK_MAIN();
