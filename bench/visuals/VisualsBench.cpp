// The display-list and effect figures of the entity visuals. Goals: list B of 300 entries built
// within 0.3 ms; SimEffectManager::update with 100 effects and 256 wing-tip entries within
// 0.2 ms and 0 allocations; Articulation::channelValues within 50 ns a part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "MStatus/MStatus.h"
#include "MMotion/MMotion.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"

namespace {

// Times three parts of the entity visuals: filling a view's part list, reading articulation
// channels and updating effects. Each benchmark switches to the virtual clock, opens a SimSession
// in an inner block, builds its aircraft there and divides the elapsed steady-clock time by the
// work done. This class is the smallest entity they need: a descriptor, a live status, a motion
// set to the given position and an articulation, released together in the destructor. The session
// must be constructed before the aircraft and the model, and the inner block makes it the last to
// be destroyed.
class Aircraft : public CEntity {
public:
    Aircraft(int seq, const Vec3& at) {
        _descriptor = new EntityDescriptor(this, EntityId(28, seq));
        _descriptor->typeCode = 100;
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new MMotion(this, 3);
        _motion->setPose(Pose(at, EulerAngles()));
        _articulation = art = new AircraftArticulation(this);
    }
    ~Aircraft() override { deleteComponents(); }
    // The same object as _articulation under its own type, so that the benchmarks can call it
    // without a cast. It is not deleted separately.
    AircraftArticulation* art;
};

// A model of 25 surfaces with an axis each (the sample jet has about as many).
std::unique_ptr<GraphicObject> jetModel() {
    std::vector<ModelNodeRecord> nodes;
    auto add = [&](const std::string& name, Vec3 at) {
        ModelNodeRecord r;
        // snprintf cuts a name that is too long for the record and still terminates it.
        std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
        // Made-up addresses, distinct and not null, that serve as identities: node 0 gets 0x1000,
        // node 1 gets 0x1010. No frame exists there, so nothing may dereference them.
        r.frame = reinterpret_cast<ModelFrame*>(uintptr_t(0x1000 + 16 * nodes.size()));
        r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z;
        r.forward[1] = 1, r.up[2] = 1;
        nodes.push_back(r);
    };
    const char* parts[] = {"AilerL", "AilerR", "FlapL", "FlapR", "ElevaL", "ElevaR", "Rudde", "LdgL", "LdgR",
                           "LdgF", "LdgLw", "LdgRw", "LdgFw", "canopy", "SpdbrU", "SpdbrD", "FlapLa", "FlapRa",
                           "CanarL", "CanarR", "Hook", "LdgDrRa", "LdgDrLa", "LdgDrFa", "LdgDr"};
    // Each of the 25 parts yields three nodes, the surface and two points 0.2 apart on x that end
    // in 1 and 2, which makes 75 records.
    for (const char* p : parts) {
        add(std::string("x3ds_") + p, Vec3(1, 2, 0));
        add(std::string("x3ds_") + p + "1", Vec3(0.2f, 0, 0));
        add(std::string("x3ds_") + p + "2", Vec3(0.4f, 0, 0));
    }
    // Reads theModelRegistry, so the registry must exist before this function is called.
    return std::make_unique<GraphicObject>(reinterpret_cast<ModelFrame*>(uintptr_t(0x10)), 1, 20, 1, 1.0f, 5000.0f,
                                           &theModelRegistry->dictionary(), nodes.data(), int(nodes.size()));
}

void BM_NearPartsListB(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    {
        // The block closes before the real clock is restored, so the session and all that is built
        // on it live and die under the virtual clock.
        SimSession session;
        Aircraft a(1, Vec3(0, 0, 1000));
        auto model = jetModel();
        EntityDrawState draw;
        draw.articulation = a.art;
        ViewSet& view = *theModelRegistry->viewSet(0);
        int64_t lists = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            // Both lists are emptied in each round; otherwise the entries would pile up and
            // partCount would no longer show one round's 300.
            view.clearModelList();
            view.clearPartList();
            // 12 aircraft of 25 parts: 300 entries of list B.
            for (int k = 0; k < 12; ++k) model->addToView(draw, k + 1, Pose(), 1.0, view, 1, 0);
            benchmark::DoNotOptimize(view.partCount);
            ++lists;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.counters["entries"] = view.partCount;
        BenchGoals(state).atMost("ms_per_list_B", ms / double(lists ? lists : 1), 0.3, "ms");
    }
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_NearPartsListB);

void BM_ChannelValues(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    {
        SimSession session;
        Aircraft a(1, Vec3(0, 0, 1000));
        int64_t parts = 0;
        const int codes[] = {1, 2, 7, 8, 15, 16, 6, 23, 24, 25, 85, 87, 89, 104, 36, 40, 44, 81};
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            for (int code : codes) {
                // Fresh outputs for each call, so no result carries over from the code before.
                int visible = 1, extra = 0;
                Vec3 p;
                ChannelValues v;
                a.art->channelValues(1.0, code, visible, p, v, extra);
                benchmark::DoNotOptimize(v);
            }
            // Counts the 18 codes of one pass, which turns the total time into a time per part.
            parts += int64_t(sizeof codes / sizeof codes[0]);
        }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        BenchGoals(state).atMost("ns_per_part", ns / double(parts ? parts : 1), 50.0, "ns");
    }
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_ChannelValues);

void BM_EffectUpdate(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    {
        SimSession session;
        std::vector<std::unique_ptr<Aircraft>> owners;
        for (int i = 0; i < 100; ++i) owners.push_back(std::make_unique<Aircraft>(i + 1, Vec3(float(i) * 50, 0, 500)));
        SimEffectManager& m = *theSimEffectManager;
        m.start();
        // The remainder spreads the 100 effects over the values 0 to 8: value 0 gets 12 of them,
        // the others 11 each.
        for (int i = 0; i < 100; ++i) m.createEffect(owners[size_t(i)].get(), i % 9, nullptr, nullptr, 0, -1, -1, -1, -1);
        double t = 1.0;
        // Ten updates bring t from 1.0 to 1.2 before the allocation count is read, so what the
        // first updates allocate stays out of the figure.
        for (int i = 0; i < 10; ++i) m.update(t += 0.02);
        const long before = allocationCount();
        int64_t frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            m.update(t += 0.02);
            ++frames;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Worked out before the counters and goals are reported, so that allocations made by the
        // reporting are not counted.
        const double allocs = double(allocationCount() - before) / double(frames ? frames : 1);
        state.counters["effects"] = m.activeEffects();
        BenchGoals(state)
            .atMost("ms_per_update", ms / double(frames ? frames : 1), 0.2, "ms")
            .atMost("allocs_per_update", allocs, 0.0, "allocations");
        // The effects were created with raw pointers to the owners, so they are cleared while the
        // owners still live.
        m.clear();
    }
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_EffectUpdate);

}  // namespace

BENCHMARK_MAIN();
