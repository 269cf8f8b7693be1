// The game messages' hot path. Goals: an entity state message filled from its event and
// written within 200 ns, and decoded and read within 200 ns; a mix of the 26 registered ids
// written and decoded within 300 ns a message; 0 allocations a message (the registry's
// prototypes and copies are reused).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/ControlledAircraft.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/BitPackBuffer.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "tests/support/RunningMission.h"

namespace {
double nowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Messages in one pass of the library's loop. A batch this large makes the cost of the loop and of
// the two counter readings small beside the messages, and the totals are divided by it again.
constexpr int kBatch = 1000;

// The mission is started before the aircraft is made, and both happen once, on the first call. The
// aircraft is never deleted, so events may hold its address until the program ends.
ControlledAircraft& aircraft() {
    static ControlledAircraft* a = [] {
        runningMission();
        auto* e = new ControlledAircraft(EntityId(28, 1));
        e->status()->setLifeStatus(MStatus::ALIVE);
        return e;
    }();
    return *a;
}

void BM_StateFillAndWrite(benchmark::State& state) {
    GameEventRecord event(5, &aircraft());
    NetMessageRegistry& registry = NetMessageRegistry::instance();
    BitPackBuffer buffer;
    // One message goes through before counting begins, so whatever the registry and the buffer
    // allocate on first use does not count against the goal of 0.
    registry.encode(event)->write(buffer);
    long allocs = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        for (int i = 0; i < kBatch; ++i) {
            registry.encode(event)->write(buffer);
            // Handing a written byte to the library stops the compiler from dropping the writes as
            // unused.
            benchmark::DoNotOptimize(buffer.data()[3]);
        }
        allocs += allocationCount() - before;
    }
    const double n = double(state.iterations()) * kBatch;
    BenchGoals(state)
        .atMost("ns_per_message", (nowNs() - t0) / n, 200, "ns")
        .atMost("allocs_per_message", double(allocs) / n, 0, "allocations");
}
BENCHMARK(BM_StateFillAndWrite);

// The message is encoded once into one buffer and its bytes are loaded into another, as if they
// had arrived from the network. Encoding therefore stays out of the figure.
void BM_StateDecodeAndRead(benchmark::State& state) {
    GameEventRecord event(5, &aircraft());
    NetMessageRegistry& registry = NetMessageRegistry::instance();
    BitPackBuffer written;
    registry.encode(event)->write(written);
    BitPackBuffer wire;
    wire.loadBytes(written.data(), written.byteLength());
    long allocs = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        // The wire buffer is neither reloaded nor rewound between calls, so the loop relies on
        // decodeCopy reading the message from its start each time.
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(registry.decodeCopy(wire));
        allocs += allocationCount() - before;
    }
    const double n = double(state.iterations()) * kBatch;
    BenchGoals(state)
        .atMost("ns_per_message", (nowNs() - t0) / n, 200, "ns")
        .atMost("allocs_per_message", double(allocs) / n, 0, "allocations");
}
BENCHMARK(BM_StateDecodeAndRead);

void BM_MixOfRegisteredIds(benchmark::State& state) {
    NetMessageRegistry& registry = NetMessageRegistry::instance();
    std::vector<NetMessage*> messages;
    // An id without a prototype gives null and is left out, so the list holds just the messages
    // that can be written.
    for (int id = 0; id < NetMessageRegistry::kIds; ++id)
        if (NetMessage* m = registry.prototype(id)) messages.push_back(m);
    BitPackBuffer out, wire;
    long allocs = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        // Each message makes the full trip: written, loaded as received bytes and decoded. The 300
        // ns cover all three steps.
        for (NetMessage* m : messages) {
            m->write(out);
            wire.loadBytes(out.data(), out.byteLength());
            benchmark::DoNotOptimize(registry.decodeCopy(wire));
        }
        allocs += allocationCount() - before;
    }
    // The divisor follows the list and not the id range: with 26 prototypes, 10 iterations count
    // as 260 messages.
    const double n = double(state.iterations()) * double(messages.size());
    BenchGoals(state)
        .atMost("ns_per_message", (nowNs() - t0) / n, 300, "ns")
        .atMost("allocs_per_message", double(allocs) / n, 0, "allocations");
}
BENCHMARK(BM_MixOfRegisteredIds);
}  // namespace
// Supplies the program's main function, so no other source linked with this one may define its
// own.
BENCHMARK_MAIN();
