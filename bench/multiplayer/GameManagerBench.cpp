// The game manager's share of a frame. Goals: a received control command (a score) or chat
// line handled within 1 µs, the idle update within 5 µs, and a mission transfer that never
// holds the frame: one update of a running transfer (at most one chunk) within 0.2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "MStatus/ControlMessage.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
// The steady clock does not jump when the system time is set, so the difference of two readings is
// a true duration. One reading alone means nothing.
double nowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// A host in session as player 1 with players 2 to 16 joined. The sender and the notifier do
// nothing, so the figures hold the manager's own work and neither network nor display.
struct Game {
    MultiplayerGameManager m;
    int64_t clock = 0;
    Game() {
        m.setSender([](NetMessage&) {});
        m.setNotifier([](int, const std::string&, int) {});
        // The manager reads the time from this object's field through the captured pointer, so a
        // Game must not be copied or moved. The static locals that hold it keep it in place.
        m.setClock([this] { return clock; });
        m.setInSession(true);
        m.setHost(true);
        m.setLocalPlayer(1);
        for (int p = 2; p <= 16; ++p) m.onPlayerJoined(p);
    }
};

// The command and the chat line are encoded once, before the clock starts, so only their receipt
// is measured.
void BM_ManagerReceive(benchmark::State& state) {
    static Game g;
    BitPackBuffer command, chat;
    ControlMessage score(22, 3, 1, 0, 17);
    score.setSender(3);
    score.write(command);
    GameTextMessage text(GameTextMessage::kChat, 17, "Tally ho", 0);
    text.setSender(3);
    text.write(chat);
    long allocs = 0;
    constexpr int kBatch = 500;
    const double t0 = nowNs();
    for (auto _ : state) {
        const long before = allocationCount();
        for (int i = 0; i < kBatch; ++i) {
            // The buffer was read to its end by the last receipt. Without the rewind the next one
            // would not start at the message.
            command.rewind();
            g.m.receive(command, ControlMessage::kTypeId, 3);
        }
        allocs += allocationCount() - before;
    }
    const double perCommand = (nowNs() - t0) / (double(state.iterations()) * kBatch);
    const double t1 = nowNs();
    // Chat lines run in a counted loop after the library's own, so their number is fixed at 20000
    // and the figure divides by the same number.
    for (int i = 0; i < 20000; ++i) {
        chat.rewind();
        g.m.receive(chat, GameTextMessage::kTypeId, 3);
    }
    BenchGoals(state)
        .atMost("ns_per_command", perCommand, 1000, "ns")
        .atMost("ns_per_chat_line", (nowNs() - t1) / 20000, 1000, "ns")
        .atMost("allocs_per_command", double(allocs) / (double(state.iterations()) * kBatch), 0, "allocations");
}
BENCHMARK(BM_ManagerReceive);

void BM_ManagerIdleUpdate(benchmark::State& state) {
    static Game g;
    const double t0 = nowNs();
    // This Game is separate from those of the other benchmarks and its clock stays at 0, so no
    // transfer and no received score weighs on the update.
    for (auto _ : state) g.m.update();
    BenchGoals(state).atMost("ns_per_update", (nowNs() - t0) / double(state.iterations()), 5000, "ns");
}
BENCHMARK(BM_ManagerIdleUpdate);

void BM_ManagerTransferUpdate(benchmark::State& state) {
    static Game g;
    const std::string path = "/tmp/vexa_bench_transfer.pms";
    // One mebibyte of filler. The temporary stream is destroyed at the end of the statement, which
    // flushes and closes the file before the manager opens it.
    std::ofstream(path) << std::string(1 << 20, 'm');
    double worst = 0, total = 0;
    long updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.m.sendMissionFile(path, 17);
        state.ResumeTiming();
        while (g.m.transferRunning()) {
            // Time moves only here, by the pause between chunks for 16 players, so the transfer
            // can go on without real waiting.
            g.clock += MultiplayerGameManager::chunkPauseMs(16);
            const double t = nowNs();
            g.m.update();
            // Only the update lies between the two readings. Starting the transfer and stepping
            // the clock are left out of both worst and total.
            const double d = nowNs() - t;
            worst = d > worst ? d : worst;
            total += d;
            ++updates;
        }
    }
    std::remove(path.c_str());
    BenchGoals(state)
        .atMost("worst_update_ms", worst / 1e6, 0.2, "ms")
        .atMost("mean_update_us", total / double(updates) / 1e3, 20, "us");
}
// Each iteration sends the whole file, so two are enough and the library is kept from choosing a
// count itself.
BENCHMARK(BM_ManagerTransferUpdate)->Iterations(2);
}  // namespace
