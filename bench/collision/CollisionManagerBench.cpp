// The collision manager's frame over a full mission of real entities: 30 moving aircraft
// (detailed trees) and 320 ground objects, poses read from each entity's motion. Wingmen fly
// 9 m apart, so contacts reach both entities every frame; the frame allocates nothing.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../../tests/CEntity/EntityTestSupport.h"
#include "../../tests/collision/CollisionTestModels.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/UnarmedObject.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"

using namespace collision_test;


namespace {

class ModelCollisionManager : public CollisionManager {
public:
    std::vector<float> aircraft = cloudModel(1200, 10, 15, 4);
    std::vector<float> building = boxModel(Vec3(-20, -20, 0), Vec3(20, 20, 30));

protected:
    int entityModel(CEntity* e, std::vector<float>& out) override {
        out = e->descriptor()->id.objectType == 3 ? aircraft : building;
        return vertexCount(out);
    }
};

struct Mission {
    Sim sim;
    ModelCollisionManager* manager;
    std::vector<std::unique_ptr<CEntity>> entities;
    std::vector<CEntity*> jets;

    Mission() {
        delete theCollisionManager;
        theCollisionManager = manager = new ModelCollisionManager;
        for (int i = 0; i < 350; ++i) {
            const bool jet = i >= 320;
            auto* e = new UnarmedObject(EntityId(jet ? 3 : 12, i + 1));
            const Vec3 at = jet ? wingmanAt(i - 320, 0.0)
                                : Vec3(static_cast<float>(i % 20) * 400.0f, static_cast<float>(i / 20) * 400.0f, 0);
            DataStream record = initialRecord(at, Vec3(), 1, 10.0f);
            e->init(record);
            e->descriptor()->setText3(jet ? "F-16" : "hangar");
            e->status()->setLifeStatus(MStatus::ALIVE);
            // Wingmen fly 9 apart and touch every frame; shielded, they react and fly on.
            if (jet) e->damageScaling()->setShield(1);
            e->collision()->registerEntity(jet ? 1 : 0);
            entities.emplace_back(e);
            if (jet) jets.push_back(e);
        }
    }
    ~Mission() { entities.clear(); }

    // Pairs 250 m apart; in each pair the wingman flies 9 m beside the lead.
    static Vec3 wingmanAt(int jet, double t) {
        return Vec3(static_cast<float>(jet / 2) * 250.0f + static_cast<float>(t) * 10.0f,
                    static_cast<float>(jet % 2) * 9.0f, 200);
    }
    void move(double t) {
        for (std::size_t i = 0; i < jets.size(); ++i)
            jets[i]->motion()->applyRemoteState(SimTime(t), Pose(wingmanAt(static_cast<int>(i), t),
                                                                 EulerAngles(0.05f, 0.1f, 0.7f)));
    }
};

void BM_ManagerFrame(benchmark::State& state) {
    Mission m;
    double t = m.sim.now();
    m.manager->update(t);  // first rebuild
    const double start = t;
    for (int i = 0; i < 10; ++i) m.manager->update(t);  // warm-up: reactions settle their state
    long contacts = 0;
    const long allocsBefore = allocationCount();
    for (auto _ : state) {
        t += 0.016;
        if (t > start + 1.9) t = start + 0.016;  // stays inside one rebuild interval
        m.move(t);
        const int n = m.manager->update(t);
        contacts += n;
        benchmark::DoNotOptimize(n);
    }
    const long allocs = allocationCount() - allocsBefore;
    const double frames = static_cast<double>(state.iterations());
    state.counters["registered"] = m.manager->registeredCount();
    state.counters["contacts_per_frame"] = static_cast<double>(contacts) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
    if (contacts == 0) state.SkipWithError("no contact reached the reactions");
    if (allocs != 0) state.SkipWithError("a frame with contacts allocated");
    // 350 registered objects: a five-hundredth of a 16.7 ms frame, nothing allocated.
    BenchGoals(state).timeAtMost(32, "us").counterAtMost("allocs_per_frame", 0, "allocations");
}
BENCHMARK(BM_ManagerFrame);

void BM_ManagerFrameWithRebuild(benchmark::State& state) {
    Mission m;
    double t = m.sim.now();
    for (auto _ : state) {
        t += 2.5;  // every frame rebuilds the candidates
        m.move(t);
        benchmark::DoNotOptimize(m.manager->update(t));
    }
    BenchGoals(state).timeAtMost(50, "us");
}
BENCHMARK(BM_ManagerFrameWithRebuild);

}  // namespace

BENCHMARK_MAIN();
