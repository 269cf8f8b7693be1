// The multiplayer screens' idle passes with 8 sessions and 16 players on a lobby that answers
// at once: the connection screen's update and the all-out-war lobby's player refresh when
// nothing changed. The row buffers and items are kept from pass to pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "ShellBenchHost.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "shell/LobbyServices.h"
#include "shell/ScreenAOW.h"
#include "shell/ScreenMPConn.h"
#include "shell/ShellServices.h"

namespace {

// The program's clock is virtual here; the figures take the machine's own.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class BenchServices : public ShellServices {
public:
    // Generated layouts go into the folder of the same name, so this has to match the first entry
    // given to makeLayouts in World.
    std::string dataRoot() override { return "Menu"; }
    bool isMultiplayer() override { return true; }
    bool isMultiplayerHost() override { return true; }
    // Just protocol 3 is reported as present; a query for another number gets false.
    bool isNetProtocolAvailable(int protocol) override { return protocol == 3; }
};

// Both row getters work as a pair of calls. With null rows they only report how many there are;
// with a buffer they copy at most the caller's count and write back how many rows were filled. A
// count of 5 against 8 sessions copies 5 and leaves 5.
class BenchLobby : public LobbyServices {
public:
    BenchLobby() {
        // The numbers run 1, 3, 5 up to 15 and the flag is true for even i, so neighbouring rows
        // differ.
        for (int i = 0; i < 8; ++i) sessions.push_back({"Session number " + std::to_string(i), 1 + 2 * i, i % 2 == 0});
        // The second value alternates 1, 2, 1, 2, which gives eight players to each value.
        for (int i = 0; i < 16; ++i) players.push_back({"Player callsign " + std::to_string(i), 1 + i % 2, "Tornado GR1", "", "", ""});
    }
    LobbyResult selectNetProtocol(int) override { return {}; }
    LobbyResult getSessions(int, LobbySessionRow* rows, int& count) override {
        // The comma stores the total in count first and then returns a default result.
        if (!rows) return count = int(sessions.size()), LobbyResult{};
        count = std::min(count, int(sessions.size()));
        for (int i = 0; i < count; ++i) rows[i] = sessions[size_t(i)];
        return {};
    }
    bool getSessionPlayers(LobbyPlayerRow* rows, int& count) override {
        if (!rows) return count = int(players.size()), true;
        count = std::min(count, int(players.size()));
        for (int i = 0; i < count; ++i) rows[i] = players[size_t(i)];
        return true;
    }
    int getMaxPlayers() override { return int(players.size()); }
    std::vector<LobbySessionRow> sessions;
    std::vector<LobbyPlayerRow> players;
};

struct World : benchshell::ShellHost {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        // The clock stands still: the session list's once-a-second refresh stays out of the passes.
        plat::time::useVirtualClock(true);
        benchshell::makeLayouts({"Menu", "navigate", "dlgProgBar", "screenMPConn", "ScreenAOW"});
        // The lobby is set before the shell opens, so a screen that asks for it while being built
        // finds it.
        setLobbyServices(&lobby);
        open(services, 26);
    }
    ~World() {
        // The shell closes while the services and the lobby still exist: members are destroyed
        // only after this body has run.
        close();
        setLobbyServices(nullptr);
    }
    BenchServices services;
    BenchLobby lobby;
};

World& world() {
    // Built on the first call and shared by both benchmarks, so each of them requests its own
    // screen before measuring.
    static World w;
    return w;
}

void BM_ConnectionUpdateUnchanged(benchmark::State& state) {
    World& w = world();
    w.shell.requestScreen(26, true, false);
    // The request is followed by a drain before the current screen is read; the cast below then
    // checks that the right one is there.
    World::drain();
    auto* s = dynamic_cast<ScreenMPConn*>(w.shell.currentScreen());
    if (!s) std::abort();
    s->refreshSessions();
    s->update();  // the first pass builds the lists
    World::drain();
    int64_t n = 0;
    // The baselines are taken after the first pass and its drain, so the cost of building the
    // lists stays out of both figures.
    const long a0 = allocationCount();
    const int64_t t0 = nowNs();
    for (auto _ : state) {
        s->update();
        ++n;
    }
    const double us = double(nowNs() - t0) / 1e3 / double(n);
    const double allocs = double(allocationCount() - a0) / double(n);
    // An update that lists nothing would look fast, so the counts are compared with the 8 sessions
    // and 16 players the lobby holds.
    if (s->sessionList().getCount() != 8 || s->joinersList().getCount() != 16) state.SkipWithError("the lists were not filled");
    BenchGoals(state).atMost("us_per_update", us, 20.0, "us").atMost("allocations_per_update", allocs, 0.0, "allocations");
}
BENCHMARK(BM_ConnectionUpdateUnchanged);

void BM_LobbyRefreshPlayersUnchanged(benchmark::State& state) {
    World& w = world();
    w.shell.requestScreen(14, true, false);
    World::drain();
    auto* s = dynamic_cast<ScreenAOW*>(w.shell.currentScreen());
    if (!s) std::abort();
    // One refresh before the baselines fills the list; the timed ones then meet the same 16
    // players again.
    s->refreshPlayers();
    int64_t n = 0;
    const long a0 = allocationCount();
    const int64_t t0 = nowNs();
    for (auto _ : state) {
        s->refreshPlayers();
        ++n;
    }
    const double us = double(nowNs() - t0) / 1e3 / double(n);
    const double allocs = double(allocationCount() - a0) / double(n);
    if (s->playersList().getCount() != 16) state.SkipWithError("the players were not listed");
    BenchGoals(state).atMost("us_per_refresh", us, 20.0, "us").atMost("allocations_per_refresh", allocs, 0.0, "allocations");
}
BENCHMARK(BM_LobbyRefreshPlayersUnchanged);

}  // namespace
BENCHMARK_MAIN();
