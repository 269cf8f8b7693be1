// The career at mission end and on the pilot-record screens: the replay with the career records
// of a 5,000-message log (goal: at most 50 ms), every career query over a pilot of 300 missions
// from cold (at most 20 ms) and from the caches (at most 50 us), and another pilot's log-in
// (at most 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchGoal.h"
#include "DebriefBenchLog.h"
#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionEndMessage.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionStartMessage.h"
#include "debrief/PilotCareerStats.h"
#include "debrief/StatusMessages.h"
#include "debrief/WeaponFiredMessage.h"
#include "gamedb/PilotManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "platform/dbg.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

// Counts M1 too: the loop in the constructor adds S2 to S300, which gives 300 rows in the mission
// list but 299 in the pilot's mission data, since M1 has no played row there.
constexpr int kMissions = 300;

// Pilots Ann and Bob, 300 missions of the single-mission set flown by Ann, M1 loaded.
struct Career {
    // The tables must be filled before generate is called, and the clock, working folder and
    // message sink are set before the session is made, so that the session starts under them. The
    // pilot logs in before the mission loads.
    Career() {
        tree.tables["simulation/BaseObject"] =
            rows({"Name|DisplayName|ObjectType|ObjectSubType|NormalGraphicRepPtr|DebriefCategoryPtr|KillScoreBonus",
                  "Jet|Falcon|ControlledAircraft|F16|RepA|Aircraft|50", "Hut|Hut|Building|SubBuilding|RepA|Stationary|20"});
        tree.tables["simulation/WeaponExt"] =
            rows({"Name|SubType|DebriefCategoryPtr", "M61|GunBullet|AA Gun", "AIM9M|HeatMissile|AA Missile"});
        tree.tables["missions/M1/Entity"] = rows({"Name|DisplayName|BaseObjectPtr|Side|IsGroundObject", "B1|Viper 1|Jet|Blue|0",
                                                  "R1|Fulcrum 1|Jet|Red|0", "H1|Hut 1|Hut|Red|1", "W|M61|Hut|Red|1"});
        tree.tables["admin/Campaign"] = rows({"Name|Type", "Single Missions|Single"});
        tree.tables["admin/PlayerData"] = rows({"PilotName|DefaultPilotForLogin", "Ann|1", "Bob|0"});
        std::string list = "MissionID|Name|MissionFileName|CampaignPtr\n1|M1|M1.pms|Single Missions\n";
        std::string data = "MissionPtr|MissionPlayed|MissionPassed|PlayedTime|AAKills|TotalScore\n";
        // Each row follows from i, so the totals are the same in every run. For i = 7 the data row
        // is S7|1|1|307|2|7: played, passed because 7 is odd, 307 of played time, 2 air kills and
        // a score of 7. Of the 299 rows 149 are passed and 150 are not.
        for (int i = 2; i <= kMissions; ++i) {
            list += std::to_string(i) + "|S" + std::to_string(i) + "|S.pms|Single Missions\n";
            data += "S" + std::to_string(i) + "|1|" + std::to_string(i % 2) + "|" + std::to_string(300 + i) + "|" +
                    std::to_string(i % 5) + "|" + std::to_string(i) + "\n";
        }
        // The whole table goes in as one string with its line breaks already inside, unlike the
        // tables above, which pass a string for each row.
        tree.tables["admin/MissionList"] = rows({list.c_str()});
        tree.tables["pilot/MissionData"] = rows({data.c_str()});
        tree.tables["pilot/ObjectData"] = rows({"BaseObject|Kills|PlayerKills|TotalPlayerControlTime|PlayerCrashedWhileUsing",
                                                "Jet|40|20|36000|2", "Hut|30|10|0|0"});
        tree.tables["pilot/WeaponData"] = rows({"WeaponName|Fired|Hits|Kills|PlayerKilled", "AIM9M|200|80|40|3", "M61|9000|900|5|1"});
        tree.tables["pilot/FlightLevelData"] = rows({"Index|TotalKills|TotalDeaths", "0|4|1", "5|20|2", "10|30|3"});
        // The sample pilot's preferences: without rows every preference read adds one and saves.
        std::ifstream prefs(std::string(VEXA_SOURCE_DIR) + "/data/tables/pilot/Preferences.tsv", std::ios::binary);
        tree.tables["pilot/Preferences"].assign(std::istreambuf_iterator<char>(prefs), std::istreambuf_iterator<char>());
        std::string error;
        ok = tree.generate(error);
        // Leaves ok false and session null, so each benchmark skips before it uses
        // theMissionLoader.
        if (!ok) return;
        plat::time::useVirtualClock(true);
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        session = std::make_unique<SimSession>();
        ok = theMissionLoader->pilotManager()->setCurrentPilot("Ann");
        theMissionLoader->scenarioManager().selectMission("M1", "");
        int progress = 0;
        // Loading goes in steps: each call returns the progress so far, and 100 ends the loop. The
        // cap of 200 calls makes a load that never gets there end with ok false instead of
        // hanging.
        for (int i = 0; i < 200 && progress < 100; ++i) progress = theMissionLoader->loadMission(1, "Blue");
        // Keeps the result of the log-in as well, so a loaded mission without Ann as the pilot
        // still counts as a failure.
        ok = ok && progress == 100;
    }
    // The session goes first, while the virtual clock and the silent sink are still in place, and
    // only then are the platform settings put back.
    ~Career() {
        session.reset();
        plat::time::useVirtualClock(false);
        plat::dbg::setSink(nullptr);
        plat::sys::setProgramPathOverride("");
    }
    CEntity* e(const char* name) const { return EntityRegistry::findByName(name); }

    MissionTree tree;
    std::unique_ptr<SimSession> session;
    bool ok = false;
};

// Built on the first call and kept until the program ends, because the library may call a
// benchmark function several times while it settles the iteration count, and the set-up would be
// repeated each time. The four benchmarks therefore share one session, and each must leave Ann as
// the current pilot.
Career& career() {
    static Career c;
    return c;
}

// Asks twice, as a screen with a buffer of its own would: the first call passes a null buffer to
// learn the count, the second fills a vector of that size. Each listed query therefore runs two
// times per pass, and T must be the entry type that the query writes.
template <typename T, typename Q>
void list(PilotCareerStats& s, Q query) {
    int count = 0;
    (s.*query)(nullptr, count);
    // A negative count is taken as 0, since the cast to size_t would turn it into a huge size.
    std::vector<T> out(static_cast<size_t>(count > 0 ? count : 0));
    (s.*query)(out.data(), count);
    benchmark::DoNotOptimize(out.data());
}

// The part that the cold and the warm benchmark have in common. Promotions, flight level ratios,
// usage totals, the summary and the rank icon are not in it; the cold benchmark calls those
// itself.
void cachedQueries(PilotCareerStats& s) {
    list<AwardEntry>(s, &PilotCareerStats::getMedals);
    list<MissionResultEntry>(s, &PilotCareerStats::getMissionResults);
    list<SubcategoryTally>(s, &PilotCareerStats::getKillsBySubcategory);
    list<SubcategoryTally>(s, &PilotCareerStats::getLossesBySubcategory);
    list<UsageEntry>(s, &PilotCareerStats::getUsageByObject);
    list<DeathCauseEntry>(s, &PilotCareerStats::getDeathCauses);
    list<WeaponStatEntry>(s, &PilotCareerStats::getWeaponStats);
    list<MissionSetStats>(s, &PilotCareerStats::getMissionSetStats);
    ScoreTotals t;
    s.getPlayerScoreTotals(t);
    s.getEnemyScoreTotals(t);
}

// Replays one log over and over, with a new debrief for each iteration. The goal is checked
// against the sum in ms, which covers finishMission alone and not the making or freeing of the
// debrief.
void BM_FinishMissionWithCareer(benchmark::State& state) {
    Career& c = career();
    if (!c.ok) {
        state.SkipWithError("the career's mission did not load");
        return;
    }
    CEntity *b1 = c.e("B1"), *r1 = c.e("R1"), *hut = c.e("H1"), *gun = c.e("W");
    playerEntityId = b1->descriptor()->id;
    MissionMessageLog log;
    MissionDebrief quiet;
    benchdebrief::beginLog(log, quiet, b1);
    // Adds 3,000 messages, a shot and a hit each round. Even rounds hit the hut and odd ones R1,
    // 750 times each.
    for (int i = 0; i < 1500; ++i) {
        log.post(new WeaponFiredMessage(gun, 1));
        log.post(new PlayerHitMessage(b1, i % 2 ? r1 : hut, gun, 1, 0));
    }
    while (log.size() < 4999) log.post(new SplashMessage(b1, log.size() % 2 ? r1 : hut, gun));
    benchdebrief::runPastFirstSecond();
    // The fill stops at 4,999, so this is message 5,000. It must be posted last, because the next
    // line takes the last message as the end.
    log.post(new MissionEndMessage);
    const MissionMessage* end = log.at(log.size() - 1);
    double ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = benchdebrief::debriefAtEnd(log, end);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        d->finishMission();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    // This global outlives the function, so it is cleared for the benchmarks that run next in the
    // same session.
    playerEntityId = nullEntityId;
    BenchGoals(state).atMost("ms_per_finish_and_career", ms / double(state.iterations()), 50.0, "ms");
}
BENCHMARK(BM_FinishMissionWithCareer)->Unit(benchmark::kMillisecond);

void BM_CareerQueriesCold(benchmark::State& state) {
    Career& c = career();
    if (!c.ok) {
        state.SkipWithError("the career's mission did not load");
        return;
    }
    PilotCareerStats& s = *theMissionLoader->careerRecorder();
    double ms = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Inside the timed stretch on purpose: every iteration has to start with empty caches, and
        // the cost of emptying them counts towards the figure.
        s.reset();
        cachedQueries(s);
        list<AwardEntry>(s, &PilotCareerStats::getPromotions);
        int n = 0;
        // The same pair of calls as in list: count first, then fill.
        s.getFlightLevelRatios(nullptr, n);
        std::vector<FlightLevelRatio> levels(static_cast<size_t>(n));
        s.getFlightLevelRatios(levels.data(), n);
        UsageTotals u;
        s.getUsageTotals(u);
        CareerSummary summary;
        s.getCareerSummary(summary);
        std::string icon;
        s.getCurrentRankIcon(icon);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    BenchGoals(state).atMost("ms_all_queries_cold", ms / double(state.iterations()), 20.0, "ms");
}
BENCHMARK(BM_CareerQueriesCold)->Unit(benchmark::kMillisecond);

void BM_CareerQueriesWarm(benchmark::State& state) {
    Career& c = career();
    if (!c.ok) {
        state.SkipWithError("the career's mission did not load");
        return;
    }
    PilotCareerStats& s = *theMissionLoader->careerRecorder();
    // One untimed pass after the reset fills the caches, so even the first timed pass finds them
    // ready whatever ran before.
    s.reset();
    cachedQueries(s);
    double us = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cachedQueries(s);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    BenchGoals(state).atMost("us_cached_queries", us / double(state.iterations()), 50.0, "us");
}
BENCHMARK(BM_CareerQueriesWarm);

void BM_AnotherPilotLogsIn(benchmark::State& state) {
    Career& c = career();
    if (!c.ok) {
        state.SkipWithError("the career's mission did not load");
        return;
    }
    PilotManager& pilots = *theMissionLoader->pilotManager();
    double ms = 0.0;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Ann is current at the start and the first iteration has i = 1, so Bob comes first and
        // the two then alternate. Each call is thus a real change of pilot, and the figure is the
        // mean over both.
        pilots.setCurrentPilot(++i % 2 ? "Bob" : "Ann");
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // An odd number of iterations ends on Bob, so Ann is put back for whichever benchmark uses the
    // shared career next.
    pilots.setCurrentPilot("Ann");
    BenchGoals(state).atMost("ms_per_login", ms / double(state.iterations()), 100.0, "ms");
}
BENCHMARK(BM_AnotherPilotLogsIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
