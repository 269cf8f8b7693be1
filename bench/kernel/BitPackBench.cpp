// Packing and unpacking one message: the 12-bit header plus 64 bits of fields.
// The "allocs" counter shows heap allocations per message (expected 0).
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "kernel/BitPackBuffer.h"


static void BM_PackMessage(benchmark::State& state) {
    BitPackBuffer b;
    uint32_t i = 0;
    long before = allocationCount();
    for (auto _ : state) {
        b.rewind();
        b.writeInt5(i & 31).writeBool(1).writeInt6(33).writeInt32(i).writeInt16(i >> 3).writeInt10(i).writeInt6(i);
        benchmark::DoNotOptimize(b.data());
        ++i;
    }
    state.counters["allocs"] = benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
    // A state message of seven fields: sixteen peers' messages at 20 Hz take under 50 us a second.
    BenchGoals(state).timeAtMost(140, "ns").counterAtMost("allocs", 0, "allocations");
}
BENCHMARK(BM_PackMessage);

static void BM_UnpackMessage(benchmark::State& state) {
    BitPackBuffer src;
    src.writeInt5(3).writeBool(1).writeInt6(33).writeInt32(0xDEADBEEF).writeInt16(77).writeInt10(1000).writeInt6(9);
    uint8_t bytes[BitPackBuffer::kBytes];
    int n = src.byteLength();
    for (int k = 0; k < n; ++k) bytes[k] = src.data()[k];
    BitPackBuffer b;
    long before = allocationCount();
    for (auto _ : state) {
        b.setData(bytes, n);
        b.rewind();
        uint32_t p, f, id, w, a, c, d;
        b.readInt5(p).readBool(f).readInt6(id).readInt32(w).readInt16(a).readInt10(c).readInt6(d);
        benchmark::DoNotOptimize(p + f + id + w + a + c + d);
    }
    state.counters["allocs"] = benchmark::Counter(double(allocationCount() - before), benchmark::Counter::kAvgIterations);
    BenchGoals(state).timeAtMost(210, "ns").counterAtMost("allocs", 0, "allocations");
}
BENCHMARK(BM_UnpackMessage);

BENCHMARK_MAIN();
