// The transport on loopback. Goals: a unit's round trip between the host and a client of a
// 4- and a 16-node mesh within 1 ms, with 0 allocations a unit once connected; the receive
// queue takes and drains at least 200,000 messages a second; perFrame on a host with 15 idle
// players within 20 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CommTnet/PlayerChannelSet.h"
#include "CommTnet/TransportLibrary.h"
#include "platform/time.h"

namespace {
double nowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// One end of the transport, bound to a loopback address whose low byte is last: 30 gives
// 127.0.0.30. The event callback captures this, so a Node must stay where it was built; mesh()
// holds each by unique_ptr for that reason.
struct Node {
    std::unique_ptr<TransportLibrary> lib;
    MpFunctions fns;
    MpStartBlock block;
    bool played = false;
    Node(int last, const char* name) : lib(std::make_unique<TransportLibrary>(std::make_unique<TcpIpDriver>(0x7F000000u | uint32_t(last)))) {
        std::strncpy(block.name, name, 30);
        block.protocol = MP_NET_TCP_PLAY;
        block.tcp.port = 1791;
        block.tcp.explicitBroadcast = 1;
        block.tcp.broadcast = 0x7FFFFFFFu;
        // The flag latches: later events cannot clear it once the play event has come.
        lib->init(block, fns, [this](int e, int, const MpEventRecord*, const char*) { played |= e == MPE_PLAY_GAME; });
        // Settings are read, changed in one field and written back, so the others keep their
        // values.
        MpSettings s = lib->getSettings();
        s.keepOpen = 1;
        lib->setSettings(s);
    }
};

// A host on 127.0.0.<first> and n - 1 joiners after it, meshed; kept for the program's life.
std::vector<Node*>& mesh(int n, int first) {
    // One slot serves meshes of up to 4 nodes and one the larger. A filled slot is returned as it
    // is, whatever n and first are asked for, so a further size in the same range would need its
    // own slot. The benchmark function can run several times, and this spares it the joining.
    static std::vector<Node*> meshes[2];
    static std::vector<std::unique_ptr<Node>> owned;
    std::vector<Node*>& m = meshes[n > 4];
    if (!m.empty()) return m;
    plat::time::useVirtualClock(true);  // handshake time-outs stand still
    owned.push_back(std::make_unique<Node>(first, "Bench"));
    m.push_back(owned.back().get());
    m[0]->lib->masterInit(m[0]->block, "VXA2");
    // All nodes share one thread, so a handshake moves only if both its ends are pumped in turn.
    auto pumpAll = [&] {
        for (Node* x : m) x->lib->pump(0);
    };
    // Joiners enter one at a time: the first waits until the host's mask has two bits set, the
    // next for three. The cap on k ends the wait if a node never appears.
    for (int i = 1; i < n; ++i) {
        char name[30];
        std::snprintf(name, sizeof name, "_gH0pP%06d", i);
        owned.push_back(std::make_unique<Node>(first + i, name));
        m.push_back(owned.back().get());
        m[size_t(i)]->lib->slaveInit(m[size_t(i)]->block, NetAddress::ipv4(0x7F000000u | uint32_t(first)), "", 20);
        for (int k = 0; k < 20000 && __builtin_popcount(m[0]->lib->presentMask()) < i + 1; ++k) pumpAll();
    }
    m[0]->lib->startGame();
    // Starting is complete only when every node has had the play event and sees all n members.
    for (int k = 0; k < 200000; ++k) {
        pumpAll();
        bool all = true;
        for (Node* x : m) all = all && x->played && __builtin_popcount(x->lib->presentMask()) == n;
        if (all) break;
    }
    return m;
}

void BM_MeshRoundTrip(benchmark::State& state) {
    const int n = int(state.range(0));
    // The small mesh takes 30 to 33 and the large one 40 to 55. Both stay alive on the same port,
    // so their addresses must not overlap.
    std::vector<Node*>& m = mesh(n, n > 4 ? 40 : 30);
    TransportLibrary& host = *m[0]->lib;
    TransportLibrary& client = *m[size_t(n - 1)]->lib;
    const int clientIndex = n - 1;
    // The first byte, 63, is the number of bytes after it, which are zero.
    uint8_t unit[64] = {63}, back[64];
    long units = 0, lost = 0;
    // The client sends back what it read. Each wait is bounded, so a unit that never arrives ends
    // as a short read and is counted as lost instead of hanging the run.
    auto roundTrip = [&] {
        host.sendToPlayer(clientIndex, unit, 64);
        host.flushPlayer(clientIndex);
        int k = 0;
        while (client.peekByte(0) < 0 && ++k < 100000) client.pump(0);
        client.readData(0, back, 64, false);
        client.sendToPlayer(0, back, 64);
        client.flushPlayer(0);
        k = 0;
        while (host.peekByte(clientIndex) < 0 && ++k < 100000) host.pump(0);
        return host.readData(clientIndex, back, 64, false) == 64;
    };
    for (int i = 0; i < 20; ++i) roundTrip();  // the pollers' lists reach their size
    long allocations = 0;
    double ns = 0;
    for (auto _ : state) {
        // The allocation count is read outside the timed span, so only the round trip is timed.
        // The clock is the steady one, unaffected by the virtual clock mesh() turns on.
        const long a0 = allocationCount();
        const double t0 = nowNs();
        if (!roundTrip()) ++lost;
        ns += nowNs() - t0;
        allocations += allocationCount() - a0;
        ++units;
    }
    const double perUnit = units ? ns / double(units) / 1000.0 : 0;
    // perUnit is in microseconds: 50 would show as 0.05 ms and 20,000 units/s.
    BenchGoals(state)
        .atMost("round_trip_ms", perUnit / 1000.0, 1.0, "ms")
        .atLeast("units_per_s", perUnit > 0 ? 1e6 / perUnit : 0, 1000.0, "units/s")
        .atMost("allocations_per_unit", units ? double(allocations) / double(units) : 0, 0.0, "allocations")
        .atMost("lost_units", double(lost), 0.0, "units");
}
BENCHMARK(BM_MeshRoundTrip)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

struct Quiet : ChannelListener {
    long seen = 0;
    void receive(const uint8_t*, int length, int) override { seen += length; }
};
// Accepts each outgoing unit and drops it, so no socket work enters the figures of the two
// benchmarks below.
bool swallow(void*, const uint8_t*, int, int) { return true; }

void BM_ReceiveQueue(benchmark::State& state) {
    PlayerChannelSet set;
    Quiet q;
    set.setListener(&q);
    set.setUnitSink(swallow, nullptr);
    set.setInSession(true);
    set.setLocalPlayer(2);
    set.addPlayer(1);
    // ten 20-byte messages from player 1
    uint8_t unit[10 * 21];
    for (int i = 0; i < 10; ++i) {
        uint8_t* m = unit + 21 * i;
        m[0] = 20;
        std::memset(m + 1, 0x33, 20);
        // Written after the fill, which would overwrite it. 9 << 6 with 1 added is 577; its low
        // byte, 65, goes here and its high byte, 2, into the next, low byte first.
        m[1] = uint8_t(1 | (9 << 6));
        m[2] = 2;
    }
    long messages = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        set.receiveUnit(0, unit, int(sizeof unit));
        // Draining after each unit empties the queue, so it stays at ten messages however long the
        // run.
        set.drain();
        messages += 10;
    }
    const double s = (nowNs() - t0) / 1e9;
    BenchGoals(state).atLeast("messages_per_s", s > 0 ? double(messages) / s : 0, 200000.0, "messages/s");
}
BENCHMARK(BM_ReceiveQueue);

void BM_PerFrameIdle(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    PlayerChannelSet set;
    set.setUnitSink(swallow, nullptr);
    set.setHost(true);
    set.setInSession(true);
    set.setLocalPlayer(1);
    // Player 1 is local, so 2 to 16 make the fifteen remote players.
    for (int p = 2; p <= 16; ++p) set.addPlayer(p);
    set.markLaunched();
    set.perFrame();  // the first probes go out; then the players are idle
    long frames = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        set.perFrame();
        ++frames;
    }
    const double us = (nowNs() - t0) / 1000.0 / double(frames ? frames : 1);
    BenchGoals(state).atMost("perFrame_us", us, 20.0, "us");
}
BENCHMARK(BM_PerFrameIdle);
}  // namespace

BENCHMARK_MAIN();
