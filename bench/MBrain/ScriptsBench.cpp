// The tactical display's contacts over 2000 mission entities, the wingmen's target search among
// 2000 indexed objects, and the allocations of a script entry's advance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerScriptCommands.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "bench/support/AllocationCount.h"
#include "bench/support/BenchGoal.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "mission/MissionLoader.h"
#include "tests/support/RunningMission.h"

namespace {

// 2000 vehicles of the enemy side on a 50 km square round the origin, indexed and in the
// mission's map, and the player's aircraft at the origin.
struct Crowd {
    Crowd() {
        runningMission();
        player = new ControlledAircraft(EntityId(28, 1));
        player->descriptor()->side = 1;
        player->status()->setLifeStatus(MStatus::ALIVE);
        player->status()->setControlStatus(MStatus::MISSION_CONTROLLED);
        player->motion()->setPose(Pose(Vec3(0.0f, 0.0f, 3000.0f), EulerAngles()));
        for (int i = 0; i < 2000; ++i) {
            auto* e = new ArmedObject(EntityId(6, 10 + i));
            e->descriptor()->side = 2;
            e->status()->setLifeStatus(MStatus::ALIVE);
            e->status()->setControlStatus(MStatus::MISSION_CONTROLLED);
            const Vec3 at(float((i % 45) * 1100 - 24000), float((i / 45) * 1100 - 24000), 0.0f);
            e->motion()->setPose(Pose(at, EulerAngles()));
            SphereRecord r;
            r.radius = 5.0f;
            r.worldCentre = at;
            theSimObjectIndex->update(e, r);
            theMissionLoader->registerMissionEntity(e);
            crowd.push_back(e);
        }
        theMissionLoader->registerMissionEntity(player);
        // The commander's flight: the search skips the members of his own.
        flight.setMember(0, player->descriptor()->id);
        player->descriptor()->formation->formation = &flight;
    }
    // Kept for the whole run: the mission's map refers to them until the program ends.
    CEntity* player = nullptr;
    std::vector<CEntity*> crowd;
    Formation flight{1, 1, "Austin"};
};

Crowd& crowd() {
    static Crowd* c = new Crowd;
    return *c;
}

void BM_TsdContactsOver2000Entities(benchmark::State& state) {
    Crowd& c = crowd();
    playerEntity = c.player;
    CockpitDisplayData data;
    data.resetRange();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(data.buildTsdContacts());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    state.counters["contacts"] = data.tsdCount();
    BenchGoals(state).atMost("ms_per_build", ms, 0.2, "ms");
    playerEntity = nullptr;
}
BENCHMARK(BM_TsdContactsOver2000Entities)->Unit(benchmark::kMillisecond);

void BM_FindTargetForWingmen2000Objects(benchmark::State& state) {
    Crowd& c = crowd();
    // The first search after the crowd is placed, as the first command 4 of a mission: it finds
    // the nearest enemy as every later one does.
    CEntity* found = MBrain::findTargetForWingmen(c.player);
    const bool firstFound = found != nullptr;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        found = MBrain::findTargetForWingmen(c.player);
        benchmark::DoNotOptimize(found);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    state.counters["found"] = found ? 1 : 0;
    state.counters["first_found"] = firstFound ? 1 : 0;

    BenchGoals(state).atMost("us_per_search", us, 50.0, "us");
}
BENCHMARK(BM_FindTargetForWingmen2000Objects)->Unit(benchmark::kMicrosecond);

// A trigger script of two waiting entries in a loop, each shorter than a display frame: at each
// frame the entry's end event runs, and its advance starts the next entry, which schedules the
// next end. The advance runs from its end event, as in a mission: called on its own it would
// leave the end it replaces pending, and those piled up without bound.
void BM_TriggerEntryAdvance(benchmark::State& state) {
    SimGameEventHandler& h = runningMission();
    ArmedObject owner(EntityId(6, 1));
    // The end event finds its entity by id, as the mission's entities are found.
    EntityRegistry::add(owner.descriptor()->id, &owner);
    ScenarioScriptTable& t = owner.scenarioSensor()->triggerScript();
    for (int n = 1; n <= 2; ++n) {
        auto* w = new WaitCommand;
        w->setEntryNumber(n);
        w->setDuration(0.01);
        w->setNextEntry(3 - n);
        t.addEntry(n, w);
    }
    t.startEntry(1);
    // The scheduler's and the frame's storage reach their size.
    runDisplayFrames(h, 1000);
    const int entry = t.current();
    runDisplayFrames(h, 1);
    if (t.current() == entry) {
        EntityRegistry::remove(owner.descriptor()->id, &owner);
        return state.SkipWithError("the entry did not advance in a frame");
    }
    const long before = allocationCount();
    for (auto _ : state) runDisplayFrames(h, 1);
    const double allocs = state.iterations() ? double(allocationCount() - before) / double(state.iterations()) : 0.0;
    // One allocation an advance: the end event the next entry schedules.
    BenchGoals(state).atMost("allocs_per_advance", allocs, 1.0, "allocations");
    t.stop();
    EntityRegistry::remove(owner.descriptor()->id, &owner);
}
BENCHMARK(BM_TriggerEntryAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
