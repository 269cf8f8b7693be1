// The tactical map's costs: one redraw beside the top view (the plain top view of the services'
// defaults) with 500 objects and four flights of 100 waypoints, and with 50 objects; the heap
// allocations a redraw makes once warm; and a drop on the loadout screen through its render.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/PlanningServices.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/TacticalMapWnd.h"

namespace ui = plat::ui;

namespace {

class BenchPlanning : public PlanningServices {
public:
    template <class T>
    static bool list(const std::vector<T>& from, T* out, int& count) {
        if (!out) return count = int(from.size()), true;
        count = std::min(count, int(from.size()));
        for (int i = 0; i < count; ++i) out[i] = from[size_t(i)];
        return true;
    }
    bool getMapEntities(MapEntityInfo* out, int& count) override { return list(entities, out, count); }
    bool getFormationWaypoints(MapWaypoint* out, int& count, int id) override {
        return list(routes[size_t(id)], out, count);
    }
    bool findFormationByName(const std::string& name, int& id) override {
        for (int k = 0; k < 4; ++k)
            if (name == shellnames::CALLSIGNS_1[size_t(k)]) return id = k, true;
        return id = -1, false;
    }
    std::vector<MapEntityInfo> entities;
    std::vector<MapWaypoint> routes[4];
};

class BenchShell : public ShellServices {
public:
    std::string dataRoot() override { return "Menu"; }
    std::string resourceDir() override { return "Resource"; }
};

struct World {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/Menu.ui Menu >/dev/null";
        if (std::system(cmd.c_str()) != 0) std::abort();
        setShellServices(&shell);
        setPlanningServices(&planning);
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 800, 600};
        main = ui::createWindow(p);
        map.create(main, {0, 0, 580, 400});
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 100; ++i) {
                MapWaypoint w;
                w.formationId = k, w.index = i, w.markerType = i % 3 == 0 ? 5 : i % 3 == 1 ? 6 : 1;
                w.colour = 0x00FF00u << (k % 2);
                w.x = 150000.0f + 1000.0f * float(i), w.y = 170000.0f + 15000.0f * float(k) + 2000.0f * float(i % 7);
                planning.routes[k].push_back(w);
            }
        TacticalMapWnd::view().range = 160000.0f;
    }
    void objects(int n) {
        planning.entities.clear();
        static const char* const kinds[] = {"aircraft", "vehicle", "sam", "aaa", "runway", "structure"};
        for (int i = 0; i < n; ++i) {
            MapEntityInfo e;
            e.entityId = i + 1, e.kind = kinds[i % 6], e.sideClass = i % 3;
            e.x = 125000.0f + float((i * 7919) % 150000), e.y = 140000.0f + float((i * 104729) % 120000);
            e.threatRadius = e.kind == std::string("sam") ? 8000 : 0;
            e.upperLabel = "Object " + std::to_string(i);
            planning.entities.push_back(e);
        }
    }
    BenchShell shell;
    BenchPlanning planning;
    ui::Handle main = nullptr;
    TacticalMapWnd map;
};

// Kept to the end: the window layer's own state goes first at exit.
World& world() {
    static World* w = new World;
    return *w;
}

void redrawBench(benchmark::State& state, int objects, double goalMs) {
    World& w = world();
    w.objects(objects);
    for (int i = 0; i < 3; ++i) w.map.redraw();
    int64_t n = 0;
    const long a0 = allocationCount();
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        w.map.redraw();
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    const double allocs = double(allocationCount() - a0) / double(n);
    BenchGoals(state).atMost("ms_per_redraw", ms, goalMs, "ms").atMost("allocs_per_redraw", allocs, 64.0, "allocs");
}

void BM_MapRedraw500Objects400Waypoints(benchmark::State& state) { redrawBench(state, 500, 16.0); }
BENCHMARK(BM_MapRedraw500Objects400Waypoints);

void BM_MapRedraw50Objects(benchmark::State& state) { redrawBench(state, 50, 3.0); }
BENCHMARK(BM_MapRedraw50Objects);

}  // namespace
BENCHMARK_MAIN();
