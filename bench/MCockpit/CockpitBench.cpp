// The cockpit on the virtual clock with scripted flight models. Goals: the player's update
// within 20 us a frame with 0 allocations; 16 started cockpits over 10,000 frames keep the
// number of scheduled events flat (growth 0); a throttle command within 1 us.
#include <benchmark/benchmark.h>

#include "AllocationCount.h"
#include "tests/MCockpit/CockpitTestSupport.h"

namespace {

void BM_PlayerUpdate(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    CockpitSession::command(a, 126);
    a->cp().warningLights().turnOn(3);
    const long before = allocationCount();
    for (auto _ : state) {
        a->cp().warningLights().turnOn(5);  // a change to publish every frame
        benchmark::DoNotOptimize(a->cp().update());
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerUpdate);

void BM_SixteenCockpitsTenThousandFrames(benchmark::State& state) {
    for (auto _ : state) {
        CockpitSession s;
        for (int i = 0; i < 16; ++i) CockpitSession::command(s.add(110, i == 0), 126, 0, 0, 1);
        s.frame(10);
        const double start = double(s.handler->pendingCount());
        for (int f = 0; f < 10000; ++f) {
            s.frame(10);
            if (playerCockpit) playerCockpit->update();
        }
        state.counters["event growth"] = double(s.handler->pendingCount()) - start;
    }
}
BENCHMARK(BM_SixteenCockpitsTenThousandFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThrottleCommand(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    CockpitSession::command(a, 126);
    GameEventPayload p;
    int v = 0;
    for (auto _ : state) {
        p.word0 = 20 + (v++ & 63);
        a->cp().handleCommand(4, &p, 0);
        if (a->motion->log.size() > 4096) a->motion->log.clear();
    }
}
BENCHMARK(BM_ThrottleCommand);

}  // namespace

BENCHMARK_MAIN();
