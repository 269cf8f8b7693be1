// The scheduler at mission scale. 5,000 repeating events with intervals from 0.05 to 4 s, run
// for 10 s of simulated time at 60 main-loop passes per second: the time of one pass, the runs per
// second and the heap allocations once warmed up. The cost of one run at 1k, 10k and 100k pending
// events, and of one cancel among 100k pending.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdlib>
#include <new>
#include <vector>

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

// Processor time of this process: the machine is shared, and waiting for it is not our cost.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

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
    handler->simulationPass();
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
        const double start = cpuSeconds();
        for (auto _ : state) {
            for (int i = 0; i < kPassesPerSecond * kSeconds; ++i) mainLoopPass(handler, pass);
        }
        const double seconds = cpuSeconds() - start;
        long allocs = allocations.load() - allocsBefore;
        double passes = static_cast<double>(state.iterations()) * kPassesPerSecond * kSeconds;
        const double done = static_cast<double>(runs - runsBefore);
        state.counters["us_per_pass"] = seconds * 1e6 / passes;
        state.counters["events_per_pass"] = done / passes;
        state.counters["Mruns_per_s"] = done / seconds / 1e6;
        state.counters["allocs_after_warmup"] = static_cast<double>(allocs);
        if (allocs != 0) state.SkipWithError("the steady state allocated");
    }
    plat::time::useVirtualClock(false);
    BenchGoals(state).timeAtMost(5.3, "ms");
}
BENCHMARK(BM_RepeatingEvents)->Unit(benchmark::kMillisecond);

double intervalOf(int i, int count) { return 0.05 + (4.0 - 0.05) * i / (count - 1); }

// The same mix of intervals at another number of pending events. Each pass spans enough time for
// about 2,000 runs, so the fixed cost of a pass hardly shows in the cost of one run.
void BM_RunCost(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    plat::time::useVirtualClock(true);
    long runs = 0;
    {
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        double rate = 0.0;
        for (int i = 0; i < count; ++i) {
            const double interval = intervalOf(i, count);
            rate += 1.0 / interval;
            handler->scheduleEvent(new Tick(runs), interval * 0.5, interval);
        }
        const uint32_t passMs = static_cast<uint32_t>(std::max(1.0, 2000.0 / rate * 1000.0));
        for (int i = 0; i < 8; ++i) {
            plat::time::advanceVirtualMs(passMs);
            handler->simulationPass();
        }
        const long runsBefore = runs;
        const double start = cpuSeconds();
        for (auto _ : state) {
            plat::time::advanceVirtualMs(passMs);
            handler->simulationPass();
        }
        const double seconds = cpuSeconds() - start;
        const double done = static_cast<double>(runs - runsBefore);
        state.counters["Mruns_per_s"] = done / seconds / 1e6;
        state.counters["ns_per_run"] = seconds * 1e9 / done;
        state.counters["pending"] = static_cast<double>(handler->pendingCount());
    }
    plat::time::useVirtualClock(false);
    // Growing with the logarithm of the pending events, not with their number.
    BenchGoals(state).timeAtMost(state.range(0) <= 1000 ? 180 : state.range(0) <= 10000 ? 330 : 500, "us");
}
BENCHMARK(BM_RunCost)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Cancels batches of pending events in random order among 100,000 pending ones (the cancel
// destroys the event), refilling between batches outside the timed part.
void BM_CancelAmongPending(benchmark::State& state) {
    constexpr int kPending = 100000;
    constexpr int kBatch = 1000;
    plat::time::useVirtualClock(true);
    long runs = 0;
    {
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        uint32_t lcg = 12345;
        auto next = [&lcg](uint32_t bound) {
            lcg = lcg * 1664525u + 1013904223u;
            return (lcg >> 8) % bound;
        };
        std::vector<uint32_t> ids;
        ids.reserve(kPending);
        auto scheduleOne = [&] {
            const double due = 100.0 + 0.001 * next(1000000);
            ids.push_back(handler->scheduleEvent(new Tick(runs), due, next(2) ? 0.0 : 1.0));
        };
        for (int i = 0; i < kPending; ++i) scheduleOne();
        double cancelNs = 0.0;
        long cancels = 0;
        int answers = 0;
        for (auto _ : state) {
            // Random picks, swapped out of the live list first so the timed loop is only cancels.
            std::vector<uint32_t> batch(kBatch);
            for (int i = 0; i < kBatch; ++i) {
                const size_t at = next(static_cast<uint32_t>(ids.size()));
                batch[static_cast<size_t>(i)] = ids[at];
                ids[at] = ids.back();
                ids.pop_back();
            }
            const double start = cpuSeconds();
            for (uint32_t id : batch) answers += handler->cancelEvent(id);
            const double ns = (cpuSeconds() - start) * 1e9;
            state.SetIterationTime(ns * 1e-9);
            cancelNs += ns;
            cancels += kBatch;
            for (int i = 0; i < kBatch; ++i) scheduleOne();
        }
        if (answers != cancels) state.SkipWithError("a pending event was not found");
        state.counters["us_per_cancel"] = cancelNs / 1e3 / static_cast<double>(cancels);
        state.counters["pending"] = static_cast<double>(handler->pendingCount());
    }
    plat::time::useVirtualClock(false);
    BenchGoals(state).wallTimeAtMost(1.2, "ms");
}
BENCHMARK(BM_CancelAmongPending)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
