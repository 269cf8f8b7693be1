// Flight-model cost: aircraft integrated for 600 simulated seconds at 60 frames per second,
// with the two 0.05 s updates, as the motion framework drives them, each flown by a pilot who
// stays airborne (checked at the end).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchJet.h"
#include "flightmodel/AircraftFlightModel.h"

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
}
BENCHMARK(BM_FlightModel)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
