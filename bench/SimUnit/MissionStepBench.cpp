// The frame a mission runs: one 60 Hz main-loop pass with 16 flight models whose 0.05 s force
// updates are events in the real scheduler, their poses handed to the entities, and 16 jets and
// 300 ground objects in the real collision manager. It grows with every subsystem that joins the
// pass and must stay below 0.5 ms.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <ctime>
#include <memory>
#include <vector>

#include "../../tests/CEntity/EntityTestSupport.h"
#include "../../tests/collision/CollisionTestModels.h"
#include "../flightmodel/BenchJet.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/UnarmedObject.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimEvent.h"
#include "kernel/EntityDescriptor.h"

using namespace collision_test;

namespace {

// Processor time of this process: the machine is shared, and waiting for it is not our cost.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

constexpr int kJets = 16;
constexpr int kGround = 300;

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

// One aircraft's force update, every 0.05 s as the motion framework schedules it.
class ForceUpdate : public SimEvent {
public:
    ForceUpdate(AircraftFlightModel& fm, int index) : _fm(fm), _index(index) {}
    int execute() override {
        const double t = theSimGameEventHandler->getSimTime();
        benchjet::fly(_fm, _index, t);
        _fm.updateAeroForces(static_cast<float>(t));
        _fm.updateMoments(static_cast<float>(t));
        _fm.translationalDerivatives();
        _fm.engineRate();
        _fm.rotationalDerivatives();
        return 0;
    }
    std::string describe() const override { return "File: bench\\MissionStepBench Class: ForceUpdate"; }

private:
    AircraftFlightModel& _fm;
    int _index;
};

struct Mission {
    Sim sim;
    std::vector<std::unique_ptr<AircraftFlightModel>> models;
    std::vector<std::unique_ptr<CEntity>> entities;
    std::vector<CEntity*> jets;
    int pass = 0;

    Mission() {
        benchjet::writeTables();
        delete theCollisionManager;
        theCollisionManager = new ModelCollisionManager;
        sim.run();
        const double now = sim.now();
        for (int i = 0; i < kGround; ++i) add(12, i, Vec3(float(i % 20) * 400.0f, float(i / 20) * 400.0f, 0), false);
        for (int i = 0; i < kJets; ++i) {
            auto fm = std::make_unique<AircraftFlightModel>();
            fm->setMotionParams(AeroTables::kDefaultDirectory, "BenchJet");
            fm->state().simplifiedAero = true;
            const Pose pose(Vec3(float(i) * 500.0f, 0.0f, 3000.0f + float(i)),
                            EulerAngles(Angle(0), Angle(0), Angle(0.1f * float(i))));
            fm->startModelMotion(now, pose, Vec3(0.0f, 200.0f, 0.0f));
            fm->handleInput(2, 0.7f, 0, 0, 0, nullptr);
            sim.handler->scheduleEvent(new ForceUpdate(*fm, i), now + 0.05 * (i + 1) / kJets, 0.05);
            jets.push_back(add(3, kGround + i, pose.position, true));
            models.push_back(std::move(fm));
        }
    }
    ~Mission() {
        sim.handler->stop();
        entities.clear();
    }

    CEntity* add(int type, int i, const Vec3& at, bool active) {
        auto* e = new UnarmedObject(EntityId(type, i + 1));
        DataStream record = initialRecord(at, Vec3(), 1, 10.0f);
        e->init(record);
        e->descriptor()->setText3(active ? "F-16" : "hangar");
        e->status()->setLifeStatus(MStatus::ALIVE);
        e->collision()->registerEntity(active ? 1 : 0);
        entities.emplace_back(e);
        return e;
    }

    // One main-loop pass of 1/60 s: the flight models integrate and hand their poses on, then
    // the frame step runs the due force updates and the collision frame.
    void step() {
        const uint32_t ms = static_cast<uint32_t>((pass + 1) * 1000 / 60 - pass * 1000 / 60);
        ++pass;
        plat::time::advanceVirtualMs(ms);
        const double t = sim.now();
        for (int i = 0; i < kJets; ++i) {
            AircraftFlightModel& fm = *models[static_cast<size_t>(i)];
            fm.kinematicDerivatives();
            fm.integrate(static_cast<float>(t));
            fm.setTerrainHeight(0.0f);
            jets[static_cast<size_t>(i)]->motion()->applyRemoteState(SimTime(t), fm.location(SimTime(t)));
        }
        sim.handler->simulationPass();
    }
};

void BM_MissionStep(benchmark::State& state) {
    Mission m;
    for (int i = 0; i < 120; ++i) m.step();  // two seconds: the candidates are built, the pilots settled
    const int passesBefore = m.pass;
    const double start = cpuSeconds();
    for (auto _ : state) m.step();
    const double seconds = cpuSeconds() - start;
    state.counters["us_per_pass"] = seconds * 1e6 / static_cast<double>(m.pass - passesBefore);
    state.counters["pending_events"] = static_cast<double>(m.sim.handler->pendingCount());
    state.counters["registered"] = theCollisionManager->registeredCount();
    for (const auto& fm : m.models)
        if (!benchjet::airborne(*fm)) {
            state.SkipWithError("an aircraft did not stay airborne below 600 m/s");
            break;
        }
    // A pass of the sample mission's simulation: a thousandth of a 16.7 ms frame.
    BenchGoals(state).timeAtMost(16, "us");
}
BENCHMARK(BM_MissionStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
