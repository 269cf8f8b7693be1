// The host's frame with sixteen players: sixteen headless nodes fly Multi16 together on
// loopback (the session test's script, 30 s of flight), each timing its own frame (network,
// game manager and simulation, without drawing) on its own thread's processor clock and
// counting the heap allocations of each pass. Goals for the host: at most 2 ms a frame on
// average and at most 0.05 allocations a frame once the flight has settled (the session's
// locks, shots and kills allocate, a steady frame nothing); the bytes it sends
// each other player a second are printed beside them.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchGoal.h"

namespace {
// A value "key=number" of a line, or -1.
double field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + key.size() + 2);
}

void BM_HostFrame16(benchmark::State& state) {
    const char* seconds = std::getenv("VEXA_HOST_FRAME_SECONDS");
    const std::string figures = "/tmp/vexa_host_frame_" + std::to_string(::getpid()) + ".txt";
    std::string frame, sent;
    for (auto _ : state) {
        // The nodes take every processor: pinned to this one, sixteen of them would slow the
        // session, and each measures its processor time, not the wall clock's.
        cpu_set_t mine, all;
        sched_getaffinity(0, sizeof mine, &mine);
        CPU_ZERO(&all);
        for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &all);
        sched_setaffinity(0, sizeof all, &all);
        const std::string command = std::string("sh '") + VEXA_SESSION_SCRIPT + "' '" + VEXA_HOST_FRAME_NODE + "' '" +
                                    VEXA_RUN_DIR + "' " + (seconds ? seconds : "30") + " '" + figures + "' > /dev/null 2>&1";
        const int rc = std::system(command.c_str());
        sched_setaffinity(0, sizeof mine, &mine);
        std::ifstream in(figures);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("frame player=1 ", 0) == 0) frame = line;
            if (line.rfind("figures player=1 ", 0) == 0) sent = line;
        }
        std::remove(figures.c_str());
        if (frame.empty() || sent.empty()) {
            state.SkipWithError(("the session gave no host figures (script status " + std::to_string(rc) + ")").c_str());
            return;
        }
    }
    const double players = field(frame, "players");
    state.counters["p99_ms"] = field(frame, "p99");
    state.counters["worst_ms"] = field(frame, "worst");
    state.counters["bytes_per_player_per_s"] = players > 1 ? field(sent, "sent") / (players - 1) : 0.0;
    // The session's own events allocate, on purpose and once each: a radar lock's spoken and
    // shown texts, a missile's explosion, the damage and the kill it scores (their records, the
    // victims' list, the mission's recent events), some 30 over the flight's counted frames. A
    // frame of steady flight allocates none; a growth of one a frame would read 1.
    BenchGoals(state)
        .atMost("ms_per_frame", field(frame, "mean"), 2.0, "ms")
        .atMost("allocs_per_frame", field(frame, "allocations"), 0.05, "allocations");
}
BENCHMARK(BM_HostFrame16)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
BENCHMARK_MAIN();
