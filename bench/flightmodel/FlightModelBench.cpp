// Flight-model cost: aircraft integrated for 600 simulated seconds at 60 frames per second,
// with the two 0.05 s updates, as the motion framework drives them, each flown by a pilot who
// stays airborne (checked at the end); and the same through the motion component (frame
// listener, scheduled events, ground check).
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include "AllocationCount.h"

#include <algorithm>
#include <new>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <vector>

#include "BenchJet.h"
#include "CEntity/ControlledAircraft.h"
#include "MMotion/MMotion.h"
#include "kernel/Vec3.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "flightmodel/AircraftFlightModel.h"
#include "platform/time.h"
#include "tests/support/RunningMission.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSimulated = 600.0;

struct Fleet {
    std::vector<std::unique_ptr<AircraftFlightModel>> aircraft;
    double time = 0.0, nextEvent = 0.0;

    explicit Fleet(int count) {
        benchjet::writeTables();
        for (int i = 0; i < count; ++i) {
            auto fm = std::make_unique<AircraftFlightModel>();
            fm->setMotionParams(AeroTables::kDefaultDirectory, "BenchJet");
            fm->state().simplifiedAero = true;
            const Pose pose(Vec3(float(i) * 500.0f, 0.0f, 3000.0f + float(i)), EulerAngles(Angle(0), Angle(0), Angle(0.1f * float(i))));
            fm->startModelMotion(0.0, pose, Vec3(0.0f, 200.0f, 0.0f));
            fm->handleInput(2, 0.7f, 0, 0, 0, nullptr);
            aircraft.push_back(std::move(fm));
        }
    }

    void frame() {
        time += kFrame;
        while (nextEvent <= time + 1e-9) {
            const float at = float(nextEvent);
            for (size_t i = 0; i < aircraft.size(); ++i) benchjet::fly(*aircraft[i], int(i), nextEvent);
            for (auto& fm : aircraft) {
                fm->updateAeroForces(at);
                fm->updateMoments(at);
                fm->translationalDerivatives();
                fm->engineRate();
                fm->rotationalDerivatives();
            }
            nextEvent += 0.05;
        }
        for (auto& fm : aircraft) {
            fm->kinematicDerivatives();
            fm->integrate(float(time));
            fm->setTerrainHeight(0.0f);
        }
    }
};

// Counters: simulated seconds per CPU second, and CPU time per aircraft per 60 Hz frame.
void BM_FlightModel(benchmark::State& state) {
    const int count = int(state.range(0));
    const int frames = int(kSimulated / kFrame);
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Fleet fleet(count);
        state.ResumeTiming();
        for (int i = 0; i < frames; ++i) fleet.frame();
        benchmark::DoNotOptimize(fleet.aircraft[0]->state().x[0]);
        for (const auto& fm : fleet.aircraft)
            if (!benchjet::airborne(*fm)) {
                state.SkipWithError("an aircraft did not stay airborne below 600 m/s");
                break;
            }
        simulated += kSimulated;
    }
    state.counters["sim_s_per_cpu_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["time_per_aircraft_frame"] = benchmark::Counter(
        double(count) * double(frames) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // About 0.5 us an aircraft a frame (30 us a simulated second), whatever the fleet.
    BenchGoals(state).counterAtMost("time_per_aircraft_frame", 0.8, "us");
}
BENCHMARK(BM_FlightModel)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Counters as above, plus the CPU time of a whole 60 Hz frame for the fleet and the
// allocations per frame once the fleet flies.
void BM_FlightMotion(benchmark::State& state) {
    const int count = int(state.range(0));
    const int frames = int(kSimulated / kFrame);
    benchjet::writeTables();
    SimGameEventHandler& h = runningMission();
    double simulated = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<ControlledAircraft>> fleet;
        for (int i = 0; i < count; ++i) {
            fleet.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 100 + i)));
            MMotion& m = *fleet.back()->motion();
            m.createMotion(30)->aircraftInterface()->setMotionParams(AeroTables::kDefaultDirectory, "BenchJet");
            const Pose pose(Vec3(150000.0f + float(i) * 500.0f, 150000.0f, 3000.0f + float(i)),
                            EulerAngles(Angle(0), Angle(0), Angle(0.1f * float(i))));
            m.switchMotionAt(h.getSimTime(), pose, Vec3(0.0f, 200.0f, 0.0f));
            MotionInput throttle = MotionInput::throttle(0.6f);
            m.handleMotionInput(throttle);
        }
        // A few frames to settle the scheduler's and the listeners' storage.
        runDisplayFrames(h, 10);
        const Vec3 start = fleet[0]->motion()->getPosition(h.getSimTime());
        const long before = allocationCount();
        state.ResumeTiming();
        runDisplayFrames(h, frames);
        state.PauseTiming();
        allocations += allocationCount() - before;
        const bool inFlightModel = std::all_of(fleet.begin(), fleet.end(),
                                               [](const auto& a) { return a->motion()->currentMotionType() == 30; });
        // At some 200 m/s the lead covers tens of kilometres; one that stood still was not flown.
        const Vec3 end = fleet[0]->motion()->getPosition(h.getSimTime());
        fleet.clear();
        if (!inFlightModel || (end - start).length() < 10000.0f) {
            state.SkipWithError(inFlightModel ? "the lead aircraft did not fly" : "an aircraft left the flight model");
            break;
        }
        state.ResumeTiming();
        simulated += kSimulated;
    }
    const double allFrames = double(frames) * double(state.iterations());
    state.counters["sim_s_per_cpu_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["time_per_aircraft_frame"] =
        benchmark::Counter(double(count) * allFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time_per_frame"] = benchmark::Counter(allFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_frame"] = double(allocations) / allFrames;
    // 48 us a simulated second an aircraft (0.8 us a 60 Hz frame): the motion cycle adds at
    // most 5 % to the flight model's own physics with the full aerodynamics; nothing allocated.
    BenchGoals(state)
        .counterAtMost("time_per_aircraft_frame", 0.8, "us")
        .counterAtMost("allocations_per_frame", 0, "allocations");
}
BENCHMARK(BM_FlightMotion)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
