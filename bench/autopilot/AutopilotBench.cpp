// The autopilot's cost: a fleet of sample F16s under level flight (command 16) beside the
// same fleet flying the flight model alone, one ring tick of each loop class with its heap
// allocations, sixteen aircraft on one landing pattern, and the construction of an autopilot
// (every gain read from its table).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/Autopilot.h"
#include "autopilot/ChangeHeading2Pt.h"
#include "autopilot/ChangeHeading2PtAcu.h"
#include "autopilot/FinalApproachAndStopCL.h"
#include "autopilot/FinalApproachCL.h"
#include "autopilot/Fly2TargetXyzSt.h"
#include "autopilot/FlyToPointCL.h"
#include "autopilot/ILSLandingCL.h"
#include "autopilot/KeepAltitude.h"
#include "autopilot/KeepAttitude2Pt.h"
#include "autopilot/LandingCL.h"
#include "autopilot/LevelWingsPitch0Accel.h"
#include "autopilot/StopPlaneCL.h"
#include "autopilot/TaxiCL.h"
#include "autopilot/AirRefuelingCL.h"
#include "autopilot/Break90DegreesCL.h"
#include "autopilot/DiveBombCL.h"
#include "autopilot/Dogchase.h"
#include "autopilot/Fly2ImpactPt.h"
#include "autopilot/Himmelman.h"
#include "autopilot/LevelBombCL.h"
#include "autopilot/RefuelFormationCL.h"
#include "autopilot/RunAwayCL.h"
#include "autopilot/ShandelCL.h"
#include "autopilot/SplitSCL.h"
#include "autopilot/StrafeCL.h"
#include "autopilot/TailClearCL.h"
#include "bench/support/AllocationCount.h"
#include "bench/support/BenchGoal.h"
#include "flightmodel/AircraftFlightModel.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "radio/MissionSoundsManager.h"
#include "radio/TowersManager.h"
#include "tools/atkgen/AtkText.h"
#include "tests/support/RunningMission.h"

namespace {

constexpr double kSimulated = 60.0;  // s per iteration
constexpr double kFrame = 1.0 / 60.0;

void writeSampleF16() {
    static bool done = false;
    if (done) return;
    done = true;
    AtkFile f;
    std::string text, error;
    const std::string dir = std::string(VEXA_SOURCE_DIR) + "/data/aircraft/";
    for (const char* name : {"default.air", "F16.air"})
        if (plat::fs::readFile(dir + name, text)) parseAtkText(text, f, error);
    plat::fs::makeDirs("Resource/MD");
    plat::fs::writeFileAtomic("Resource/MD/F16.atk", encodeAtk(f));
}

std::vector<std::unique_ptr<ControlledAircraft>> fleet(int count, bool autopilot) {
    SimGameEventHandler& h = runningMission();
    std::vector<std::unique_ptr<ControlledAircraft>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 100 + i)));
        MMotion& m = *out.back()->motion();
        m.createMotion(30)->aircraftInterface()->setMotionParams(AeroTables::kDefaultDirectory, "F16");
        const Pose pose(Vec3(150000.0f + float(i) * 500.0f, 150000.0f, 3000.0f + float(i)),
                        EulerAngles(Angle(0), Angle(0.1f), Angle(0.1f * float(i))));
        m.switchMotionAt(h.getSimTime(), pose, Vec3(0.0f, 200.0f, 0.0f));
        MotionInput throttle = MotionInput::throttle(0.6f);
        m.handleMotionInput(throttle);
        if (autopilot) m.flightCommand(16, nullptr, nullptr);
    }
    return out;
}

// Arguments: fleet size, autopilot on (1) or the flight model alone (0).
void BM_Fleet(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool autopilot = state.range(1) != 0;
    const int frames = int(kSimulated / kFrame);
    writeSampleF16();
    SimGameEventHandler& h = runningMission();
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto aircraft = fleet(count, autopilot);
        runDisplayFrames(h, 10);
        const long before = allocationCount();
        state.ResumeTiming();
        runDisplayFrames(h, frames);
        state.PauseTiming();
        allocations += allocationCount() - before;
        benchmark::DoNotOptimize(aircraft[0]->motion()->getPosition(h.getSimTime()));
        aircraft.clear();
        state.ResumeTiming();
    }
    const double allFrames = double(frames) * double(state.iterations());
    state.counters["time_per_aircraft_frame"] =
        benchmark::Counter(double(count) * allFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time_per_frame"] = benchmark::Counter(allFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // About 1 us an aircraft a frame with or without the autopilot: 64 aircraft take under
    // 0.1 ms of a 16.7 ms frame.
    BenchGoals(state)
        .counterAtMost("time_per_aircraft_frame", 1.6, "us")
        .atMost("allocations_per_frame", double(allocations) / allFrames, 0.0, "allocations");
}
BENCHMARK(BM_Fleet)->Args({16, 0})->Args({16, 1})->Args({64, 0})->Args({64, 1})->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// One step of a loop class bound to a flying aircraft; allocations counted per step. The goal
// is each class's own (from 150 ns for a waypoint leg to 450 ns for an instrument landing):
// a tick is computed once per ring period for each aircraft under that loop.
template <typename Loop, int kGoalNs>
void BM_RingTick(benchmark::State& state) {
    writeSampleF16();
    SimGameEventHandler& h = runningMission();
    auto aircraft = fleet(1, false);
    MMotion* m = aircraft[0]->motion();
    Loop loop;
    const Pose far(Vec3(160000.0f, 158000.0f, 3500.0f), EulerAngles());
    loop.initWithPose(h.getSimTime(), m, far, nullptr, nullptr);
    loop.step(h.getSimTime());  // its start: a ring of its own period
    long allocations = 0, steps = 0;
    for (auto _ : state) {
        const long before = allocationCount();
        loop.step(h.getSimTime());
        allocations += allocationCount() - before;
        ++steps;
    }
    loop.cancelRing();
    BenchGoals(state).timeAtMost(kGoalNs, "ns").atMost("allocations_per_tick", double(allocations) / double(steps), 0.0, "allocations");
}
BENCHMARK_TEMPLATE2(BM_RingTick, KeepAltitude, 320);
BENCHMARK_TEMPLATE2(BM_RingTick, KeepAttitude2Pt, 380);
BENCHMARK_TEMPLATE2(BM_RingTick, LevelWingsPitch0Accel, 260);
BENCHMARK_TEMPLATE2(BM_RingTick, ChangeHeading2Pt, 350);
BENCHMARK_TEMPLATE2(BM_RingTick, ChangeHeading2PtAcu, 650);
BENCHMARK_TEMPLATE2(BM_RingTick, Fly2TargetXyzSt, 570);
BENCHMARK_TEMPLATE2(BM_RingTick, FlyToPointCL, 580);

// The airfield loops' ring ticks: the navigation leg, the glide path, the stop, the taxi and
// the two landings, each bound to a sample F16 (no allocation is expected once they run).
BENCHMARK_TEMPLATE2(BM_RingTick, Fly2WayPt, 220);
BENCHMARK_TEMPLATE2(BM_RingTick, FinalApproachCL, 580);
BENCHMARK_TEMPLATE2(BM_RingTick, StopPlaneCL, 360);
BENCHMARK_TEMPLATE2(BM_RingTick, TaxiCL, 250);
BENCHMARK_TEMPLATE2(BM_RingTick, ILSLandingCL, 660);
BENCHMARK_TEMPLATE2(BM_RingTick, FinalApproachAndStopCL, 400);

// One ring tick of each combat, formation and refuelling loop, bound to a sample F16 flying
// 3 km behind another (its target, lead or tanker).
template <typename Loop>
void BM_TargetTick(benchmark::State& state) {
    writeSampleF16();
    SimGameEventHandler& h = runningMission();
    auto aircraft = fleet(2, false);
    MMotion* m = aircraft[0]->motion();
    aircraft[1]->motion()->switchMotionAt(h.getSimTime(), Pose(Vec3(150000.0f, 153000.0f, 3000.0f), EulerAngles()),
                                          Vec3(0.0f, 200.0f, 0.0f));
    Loop loop;
    loop.initWithTarget(h.getSimTime(), m, aircraft[1].get(), nullptr, nullptr);
    loop.start(h.getSimTime());
    loop.step(h.getSimTime());
    long allocations = 0, steps = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const long before = allocationCount();
        loop.step(h.getSimTime());
        allocations += allocationCount() - before;
        ++steps;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    loop.cancelRing();
    BenchGoals(state)
        .atMost("us_per_tick", us / double(steps), 2.0, "us")
        .atMost("allocations_per_tick", double(allocations) / double(steps), 0.0, "");
}
BENCHMARK(BM_TargetTick<Dogchase>);
BENCHMARK(BM_TargetTick<Fly2ImpactPt>);
BENCHMARK(BM_TargetTick<Himmelman>);
BENCHMARK(BM_TargetTick<SplitSCL>);
BENCHMARK(BM_TargetTick<ShandelCL>);
BENCHMARK(BM_TargetTick<Break90DegreesCL>);
BENCHMARK(BM_TargetTick<TailClearCL>);
BENCHMARK(BM_TargetTick<RunAwayCL>);
BENCHMARK(BM_TargetTick<LevelBombCL>);
BENCHMARK(BM_TargetTick<DiveBombCL>);
BENCHMARK(BM_TargetTick<StrafeCL>);
BENCHMARK(BM_TargetTick<RefuelFormationCL>);
BENCHMARK(BM_TargetTick<AirRefuelingCL>);

// Sixteen pairs dogfighting (each chasing the next) beside sixteen flying formation on one
// lead: the cost of a frame, flight models included.
void BM_Dogfight(benchmark::State& state) {
    writeSampleF16();
    SimGameEventHandler& h = runningMission();
    const int frames = int(10.0 / kFrame);
    long allocations = 0;
    double ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto aircraft = fleet(33, false);
        for (int i = 0; i < 16; ++i) {
            Autopilot& ap = *aircraft[i]->motion()->autopilot();
            ap.dogChaseLoop.initWithTarget(h.getSimTime(), aircraft[i]->motion(), aircraft[(i + 1) % 16].get(),
                                           nullptr, nullptr);
            ap.dogChaseLoop.start(h.getSimTime());
        }
        for (int i = 16; i < 32; ++i) {
            Autopilot& ap = *aircraft[i]->motion()->autopilot();
            ap.refuelFormationLoop.initWithTarget(h.getSimTime(), aircraft[i]->motion(), aircraft[32].get(), nullptr,
                                                  nullptr);
            ap.refuelFormationLoop.setSteps(100.0f * float(i - 15), -50.0f * float(i - 15));
            ap.refuelFormationLoop.start(h.getSimTime());
        }
        runDisplayFrames(h, 10);
        const long before = allocationCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        runDisplayFrames(h, frames);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        allocations += allocationCount() - before;
        for (int i = 0; i < 16; ++i) aircraft[i]->motion()->autopilot()->dogChaseLoop.cancelRing();
        for (int i = 16; i < 32; ++i) aircraft[i]->motion()->autopilot()->refuelFormationLoop.cancelRing();
        aircraft.clear();
        state.ResumeTiming();
    }
    const double allFrames = double(frames) * double(state.iterations());
    BenchGoals(state)
        .atMost("ms_per_frame", ms / allFrames, 0.3, "ms")
        .atMost("allocations_per_frame", double(allocations) / allFrames, 0.0, "");
}
BENCHMARK(BM_Dogfight)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Sixteen sample F16s on the landing pattern of one runway: the cost of a frame.
void BM_Approach(benchmark::State& state) {
    writeSampleF16();
    SimGameEventHandler& h = runningMission();
    static AirbaseTower* tower = [] {
        auto t = std::make_unique<AirbaseTower>(Vec3(150000.0f, 170040.0f, 0.0f));
        t->setLineupLocation(Vec3(150000.0f, 170000.0f, 0.0f));
        t->setRunwayHeading(0);
        t->setTerrainName("");
        return theTowersManager->addTower(std::move(t));
    }();
    benchmark::DoNotOptimize(tower);
    const int frames = int(kSimulated / kFrame);
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto aircraft = fleet(16, false);
        for (auto& a : aircraft) {
            MMotion& m = *a->motion();
            LandingCL& landing = m.autopilot()->goHomeLoop.landing;
            landing.initWithPose(h.getSimTime(), &m, Pose(Vec3(150000.0f, 170040.0f, 0.0f), EulerAngles()), nullptr, nullptr);
            landing.start(h.getSimTime());
        }
        runDisplayFrames(h, 10);
        // Built once in a program, at the first phrase: here the tower's first call.
        MissionSoundsManager::instance();
        const long before = allocationCount();
        state.ResumeTiming();
        runDisplayFrames(h, frames);
        state.PauseTiming();
        allocations += allocationCount() - before;
        for (auto& a : aircraft) a->motion()->autopilot()->goHomeLoop.landing.cancelRing();
        aircraft.clear();
        state.ResumeTiming();
    }
    const double allFrames = double(frames) * double(state.iterations());
    state.counters["time_per_frame"] = benchmark::Counter(allFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Sixteen aircraft landing: about 1.3 us each a frame, as in level flight with the autopilot.
    BenchGoals(state)
        .counterAtMost("time_per_frame", 20, "us")
        .atMost("allocations_per_frame", double(allocations) / allFrames, 0.0, "allocations");
}
BENCHMARK(BM_Approach)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AutopilotConstruction(benchmark::State& state) {
    for (auto _ : state) {
        Autopilot ap;
        benchmark::DoNotOptimize(ap.currentCommand());
    }
    // Every gain of every loop read from its table: once an aircraft, at its creation.
    BenchGoals(state).timeAtMost(65, "us");
}
BENCHMARK(BM_AutopilotConstruction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
