// Flight-model cost: aircraft integrated for 600 simulated seconds at 60 frames per second,
// with the two 0.05 s updates, as the motion framework drives them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "flightmodel/AircraftFlightModel.h"
#include "platform/fs.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSimulated = 600.0;

// Generic tables written once into this folder's Resource\MD\, so the benchmark needs no
// run tree: a light jet with plausible numbers is enough to exercise every routine.
void writeTables() {
    static bool done = false;
    if (done) return;
    done = true;
    AtkFile f;
    f.wingSpan = 32;
    f.meanChord = 11;
    f.wingArea = 300;
    f.loadFactorMax = 9;
    f.loadFactorMin = -3;
    f.massData[3] = 26000;
    f.massData[8] = 10000;
    f.massData[9] = 56000;
    f.massData[10] = 64000;
    f.massData[11] = 1000;
    f.fuelWeight = 16000;
    f.engineKind = 1;
    f.enginePoints = {{-4.0f, 0.0f, 0.0f}};
    f.fuelFlowFactor = 4;
    f.elevatorUpLimit = f.elevatorDownLimit = 0.436f;
    f.aileronUpLimit = f.aileronDownLimit = f.channel6Limit = 0.375f;
    f.rudderLimit = 0.524f;
    f.flapsMax = 0.349f;
    f.mainGearDown = f.noseGearDown = 1.5708f;
    f.actuatorTimeConstant = 0.05f;
    const float gains[10] = {1, 1, 1, 0.25f, 0.05f, 0.5f, 0.45f, 0.375f, 0.524f, 0};
    for (int i = 0; i < 10; ++i) f.sasGains[i] = gains[i];
    const float gear[3][3] = {{1.75f, 0, 1.2f}, {-0.35f, -0.6f, 1.2f}, {-0.35f, 0.6f, 1.2f}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) f.gearPoints[k][c] = gear[k][c];
    for (int i = 0; i < 9; ++i) {
        f.altitudeBreakpoints[i] = float(i / 3) * 30000.0f;
        f.machBreakpoints[i] = 0.6f + 0.5f * float(i % 3);
    }
    const struct { int k; float v; } values[] = {
        {0, 0.05f}, {1, 4.3f}, {2, 0.008f}, {6, 0.38f}, {7, 0.02f}, {8, 0.35f}, {10, -0.9f}, {12, 0.5f},
        {13, 0.0025f}, {17, -0.08f}, {18, -0.35f}, {19, 0.1f}, {21, -0.0012f}, {22, -0.0004f}, {25, -1.1f},
        {26, -3}, {27, -10}, {28, -0.015f}, {30, 0.12f}, {31, -0.03f}, {32, -0.3f}, {33, -0.0012f},
        {37, 0.35f}, {38, 29000}, {39, 17000}, {40, 1000}};
    for (const auto& v : values)
        for (int i = 0; i < 9; ++i) f.tables[v.k][i] = v.v * (v.k >= 38 ? 1.0f - 0.3f * float(i / 3) : 1.0f);
    plat::fs::makeDirs("Resource/MD");
    plat::fs::writeFileAtomic("Resource/MD/BenchJet.atk", encodeAtk(f));
}

struct Fleet {
    std::vector<std::unique_ptr<AircraftFlightModel>> aircraft;
    double time = 0.0, nextEvent = 0.0;

    explicit Fleet(int count) {
        writeTables();
        for (int i = 0; i < count; ++i) {
            auto fm = std::make_unique<AircraftFlightModel>();
            fm->setMotionParams(AeroTables::kDefaultDirectory, "BenchJet");
            fm->state().simplifiedAero = true;
            const Pose pose(Vec3(float(i) * 500.0f, 0.0f, 3000.0f + float(i)), EulerAngles(Angle(0), Angle(0), Angle(0.1f * float(i))));
            fm->startModelMotion(0.0, pose, Vec3(0.0f, 200.0f, 0.0f));
            // Some manoeuvre so that every routine has work: a gentle turn and some power.
            fm->handleInput(2, 0.6f, 0, 0, 0, nullptr);
            fm->handleInput(1, -0.2f, 0.1f * float(i % 3 - 1), 0, 0, nullptr);
            aircraft.push_back(std::move(fm));
        }
    }

    void frame() {
        time += kFrame;
        while (nextEvent <= time + 1e-9) {
            const float at = float(nextEvent);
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
        simulated += kSimulated;
    }
    state.counters["sim_s_per_cpu_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["time_per_aircraft_frame"] = benchmark::Counter(
        double(count) * double(frames) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlightModel)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
