// 5,000 repeating events with intervals from 0.05 to 4 s, run for 10 s of simulated time at 60
// main-loop passes per second: the time of one pass and the heap allocations once warmed up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "platform/time.h"

namespace {
std::atomic<long> allocations{0};
}

// The replacements pair malloc with free; the compiler cannot see that they replace each other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kEvents = 5000;
constexpr int kPassesPerSecond = 60;
constexpr int kSeconds = 10;

class Tick : public SimEvent {
public:
    explicit Tick(long& runs) : _runs(runs) {}
    int execute() override {
        ++_runs;
        return 0;
    }
    std::string describe() const override { return "File: bench\\SchedulerBench Class: Tick"; }

private:
    long& _runs;
};

// One main-loop pass of real time (1/60 s in whole milliseconds), then the pass itself.
void mainLoopPass(SimGameEventHandler* handler, int& pass) {
    uint32_t ms = static_cast<uint32_t>((pass + 1) * 1000 / kPassesPerSecond - pass * 1000 / kPassesPerSecond);
    ++pass;
    plat::time::advanceVirtualMs(ms);
    handler->drainRecorderQueues();
}

void BM_RepeatingEvents(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    long runs = 0;
    int pass = 0;
    {
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        for (int i = 0; i < kEvents; ++i) {
            double interval = 0.05 + (4.0 - 0.05) * i / (kEvents - 1);
            handler->scheduleEvent(new Tick(runs), interval * 0.5, interval);
        }
        for (int i = 0; i < kPassesPerSecond; ++i) mainLoopPass(handler, pass);  // warm-up

        long allocsBefore = allocations.load();
        long runsBefore = runs;
        for (auto _ : state) {
            for (int i = 0; i < kPassesPerSecond * kSeconds; ++i) mainLoopPass(handler, pass);
        }
        long allocs = allocations.load() - allocsBefore;
        double passes = static_cast<double>(state.iterations()) * kPassesPerSecond * kSeconds;
        state.counters["us_per_pass"] =
            benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
        state.counters["events_per_pass"] = static_cast<double>(runs - runsBefore) / passes;
        state.counters["allocs_after_warmup"] = static_cast<double>(allocs);
        if (allocs != 0) state.SkipWithError("the steady state allocated");
    }
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_RepeatingEvents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
