// The router's share of a frame. Goals: the host's listener turning the state events of 200
// aircraft at 10 Hz into messages for 15 players, within 0.3 ms a frame of 1/30 s (67 events,
// each queued on 15 channels); a received state message applied within 1 µs; no allocation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/ControlledAircraft.h"
#include "CommTnet/PlayerChannelSet.h"
#include "MBrain/EntityNetControl.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "tests/support/RunningMission.h"

namespace {
double nowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// A host with 16 players, real channels and a real router. The router keeps a pointer to the
// channels, so they are declared first and destroyed after it.
struct Session {
    PlayerChannelSet channels;
    NetMessageRouter router;
    std::vector<std::unique_ptr<ControlledAircraft>> own;
    std::unique_ptr<ControlledAircraft> remote;
    Session() {
        runningMission();
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setHost(true);
        // The sink accepts every unit and throws it away, so nothing reaches a network and no
        // channel is held up by a failed send.
        channels.setUnitSink([](void*, const uint8_t*, int, int) { return true; }, nullptr);
        channels.setHost(true);
        channels.setInSession(true);
        channels.setLocalPlayer(1);
        router.setChannels(&channels);
        // Player 1 is added too and then named as the local one, which leaves the 15 others as
        // receivers.
        for (int p = 1; p <= 16; ++p) {
            channels.addPlayer(p);
            router.playerAdded(p);
        }
        router.localPlayerSet(1);
        for (int i = 0; i < 200; ++i) {
            // The host's aircraft take numbers 100 to 299. The remote one below has 400, so no two
            // entities share an id.
            own.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 100 + i)));
            own.back()->status()->setLifeStatus(MStatus::ALIVE);
        }
        remote = std::make_unique<ControlledAircraft>(EntityId(28, 400));
        remote->status()->setLifeStatus(MStatus::ALIVE);
        // Control goes to player 2, the same player the receive benchmark names as sender.
        remote->netControl()->giveRemoteControl(2);
    }
};

// Both benchmarks share this session. Each asks for it before starting its clock, so the setup is
// not measured.
Session& session() {
    static Session s;
    return s;
}

void BM_RouterStateFrameFifteenPlayers(benchmark::State& state) {
    Session& s = session();
    std::vector<GameEventRecord> events;
    // 200 aircraft at 10 Hz give 2000 events a second, or 66.7 in a frame of 1/30 s. Every third
    // aircraft is taken, up to index 66 * 3 = 198, so the 67 events belong to different aircraft.
    for (int i = 0; i < 67; ++i) events.emplace_back(5, s.own[size_t(i * 3)].get());
    long allocs = 0;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        for (const GameEventRecord& e : events) s.router.onEvent(e);
        allocs += allocationCount() - before;
    }
    const double frames = double(state.iterations());
    // A frame makes 67 * 15 = 1005 queued messages, so the goal of 0.3 ms leaves about 300 ns for
    // each.
    BenchGoals(state)
        .atMost("ms_per_frame", (nowNs() - t0) / frames / 1e6, 0.3, "ms")
        .atMost("allocs_per_message", double(allocs) / (frames * 67 * 15), 0, "allocations");
}
BENCHMARK(BM_RouterStateFrameFifteenPlayers);

void BM_RouterReceiveState(benchmark::State& state) {
    Session& s = session();
    EntityStateMessage m;
    m.setEntityId(s.remote->descriptor()->id.packed());
    m.setState(1000.0f, 2000.0f, 3000.0f, 0.1f, 0.2f, 0.3f, 10.0);
    m.setSender(2);
    BitPackBuffer b;
    m.write(b);
    const int n = b.byteLength();
    long allocs = 0;
    constexpr int kBatch = 1000;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        // The router is given the raw bytes and their length, so the buffer needs no rewind but
        // must stay unchanged while the loop runs.
        for (int i = 0; i < kBatch; ++i) s.router.receive(b.data(), n, 2);
        allocs += allocationCount() - before;
    }
    const double messages = double(state.iterations()) * kBatch;
    BenchGoals(state)
        .atMost("ns_per_message", (nowNs() - t0) / messages, 1000, "ns")
        .atMost("allocs_per_message", double(allocs) / messages, 0, "allocations");
}
BENCHMARK(BM_RouterReceiveState);
}  // namespace
