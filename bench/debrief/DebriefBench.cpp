// Posting a mission message (goal: at most 0.5 us a message) and the replay at unload of a
// 5,000-message log with 200 ejections and crashes and 2,000 shots and hits (goal: at most
// 10 ms in Release).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "BenchGoal.h"
#include "DebriefBenchLog.h"
#include "debrief/EjectMessage.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionEndMessage.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionStartMessage.h"
#include "debrief/StatusMessages.h"
#include "debrief/WeaponFiredMessage.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "platform/dbg.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

// A loaded mission of a few aircraft and ground objects in a session of its own.
struct Mission {
    // Unlike the steps after it, a failed generate returns before any platform setting has
    // changed, with oldCwd still empty and no session made.
    Mission() {
        tree.tables["simulation/BaseObject"] =
            rows({"Name|DisplayName|ObjectType|ObjectSubType|NormalGraphicRepPtr|DebriefCategoryPtr|KillScoreBonus|LossScoreBonus",
                  "Jet|Falcon|ControlledAircraft|F16|RepA|Aircraft|50|100", "Hut|Hut|Building|SubBuilding|RepA|Stationary|20|10"});
        tree.tables["simulation/WeaponExt"] =
            rows({"Name|SubType|DebriefCategoryPtr|WeaponDispName", "M61|GunBullet|AA Gun|M61 Vulcan", "AIM9M|HeatMissile|AA Missile|AIM-9M"});
        tree.tables["missions/M1/Entity"] = rows({"Name|DisplayName|BaseObjectPtr|Side|IsGroundObject",
                                                  "B1|Viper 1|Jet|Blue|0", "B2|Viper 2|Jet|Blue|0", "R1|Fulcrum 1|Jet|Red|0",
                                                  "R2|Fulcrum 2|Jet|Red|0", "H1|Hut 1|Hut|Red|1", "W|M61|Hut|Red|1"});
        std::string error;
        ok = tree.generate(error);
        if (!ok) return;
        // Has to be read before the working folder moves to the generated tree, so that the
        // destructor can go back to it.
        oldCwd = plat::sys::workingDir();
        plat::time::useVirtualClock(true);
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        session = std::make_unique<SimSession>();
        int progress = 0;
        // Repeats the load step until it reports 100, for at most 200 calls; a load that stalls
        // leaves ok false.
        for (int i = 0; i < 200 && progress < 100; ++i) progress = theMissionLoader->loadMission(1, "Blue");
        ok = progress == 100;
    }
    // Ends the session before the clock, the sink and the folder change back under it. An empty
    // oldCwd means that the folder was never changed, so there is nothing to restore.
    ~Mission() {
        session.reset();
        plat::time::useVirtualClock(false);
        plat::dbg::setSink(nullptr);
        if (!oldCwd.empty()) plat::sys::setWorkingDir(oldCwd);
        plat::sys::setProgramPathOverride("");
    }
    CEntity* e(const char* name) const { return EntityRegistry::findByName(name); }

    MissionTree tree;
    std::unique_ptr<SimSession> session;
    std::string oldCwd;
    bool ok = false;
};

// The figure is the cost of a post together with the allocation of its message, as a caller in the
// simulation would pay it.
void BM_Post(benchmark::State& state) {
    Mission m;
    if (!m.ok) {
        state.SkipWithError("the mission did not load");
        return;
    }
    CEntity* gun = m.e("W");
    auto log = std::make_unique<MissionMessageLog>();
    int64_t posted = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        log->post(new WeaponFiredMessage(gun, 1));
        // Starts a new log after every 100,000 posts, which bounds the memory however many
        // iterations the library asks for. A run of 250,000 posts changes logs twice.
        if (++posted % 100000 == 0) {
            state.PauseTiming();
            log = std::make_unique<MissionMessageLog>();
            state.ResumeTiming();
        }
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    BenchGoals(state).atMost("us_per_post", us / double(state.iterations()), 0.5, "us");
}
BENCHMARK(BM_Post);

void BM_FinishMission(benchmark::State& state) {
    // Declared before the log and the debriefs, so it is destroyed after them and the entities
    // named in the messages outlive the log.
    Mission m;
    if (!m.ok) {
        state.SkipWithError("the mission did not load");
        return;
    }
    CEntity *b1 = m.e("B1"), *b2 = m.e("B2"), *r1 = m.e("R1"), *r2 = m.e("R2"), *hut = m.e("H1"), *gun = m.e("W");
    // Makes B1 the player before the log is started and filled; it is cleared again at the end, as
    // the global would otherwise keep the id of an entity whose mission is gone.
    playerEntityId = b1->descriptor()->id;
    // The log as a long mission leaves it, with a debrief of its own that decides nothing.
    MissionMessageLog log;
    MissionDebrief quiet;
    benchdebrief::beginLog(log, quiet, b1);
    // 2,000 messages: 1,000 shots and 1,000 hits, the hits split evenly between the hut and R1.
    for (int i = 0; i < 1000; ++i) {
        log.post(new WeaponFiredMessage(gun, 1));
        log.post(new PlayerHitMessage(b1, i % 2 ? r1 : hut, gun, 1, 0));
    }
    // 300 more messages, 100 of each kind. Odd rounds concern the player's B1 and even ones B2, 50
    // each.
    for (int i = 0; i < 100; ++i) {
        log.post(new PlayerWasHitMessage(i % 2 ? b1 : b2, gun, 1, 0));
        // The flag is true exactly in the rounds where the aircraft is B1.
        log.post(new EjectMessage(i % 2 ? b1 : b2, i % 2 == 1));
        log.post(new WingmanDownMessage(i % 2 ? r2 : hut));
    }
    while (log.size() < 4999) log.post(new SplashMessage(b2, log.size() % 2 ? r1 : hut, gun));
    benchdebrief::runPastFirstSecond();
    // Message 5,000, after the fill to 4,999; it has to be the last one, as the next line picks it
    // by its position.
    log.post(new MissionEndMessage);
    const MissionMessage* end = log.at(log.size() - 1);

    double ms = 0.0;
    for (auto _ : state) {
        // A debrief is used for one replay only, so each iteration makes a new one from the same
        // log, outside the timed stretch.
        state.PauseTiming();
        auto d = benchdebrief::debriefAtEnd(log, end);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        d->finishMission();
        // A replay that did nothing would look very fast, so it is reported as an error. Leaving
        // the loop early is allowed by the library only after SkipWithError.
        if (!d->isFinished()) {
            state.SkipWithError("the replay did not run");
            break;
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Uses the score, so that the optimiser can't drop the work that leads to it.
        benchmark::DoNotOptimize(d->score());
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    playerEntityId = nullEntityId;
    BenchGoals(state).atMost("ms_per_replay", ms / double(state.iterations()), 10.0, "ms");
}
BENCHMARK(BM_FinishMission)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
