// The career records a finished mission writes into the pilot's file, the awards, the debrief's
// queries and the pilot's career statistics.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debrief/CareerTestSupport.h"
#include "debrief/DebriefRecords.h"
#include "debrief/PilotCareerStats.h"

namespace {

// Seeds an earlier career, flies one passed mission and checks the result in three places: Ann's
// file on disk, the player table in memory and the debrief's awards. The seed must be in the tree
// before flyAsAnn, which starts the loader.
TEST_F(CareerTest, APassedFlightLandsInThePilotsFile) {
    // Earlier totals for the Jet, so the checks below can tell adding from overwriting: 2 kills
    // and 1 player kill must become 3 and 2.
    tree.tables["pilot/ObjectData"] = rows({"BaseObject|Kills|PlayerKills|TotalPlayerControlTime", "Jet|2|1|0.6"});
    flyAsAnn();
    passedFlight();
    endAndUnload();
    ASSERT_TRUE(debrief().isFinished());
    const int score = debrief().score();
    ASSERT_GE(score, 200) << "passed, with its bonus";
    EXPECT_EQ(logCount("career: M1 written for Ann"), 1);
    EXPECT_TRUE(annFileVerifies());

    // Builds the manager that fileTable reads from, so it has to run after the unload and before
    // the first fileTable call.
    annFile();
    career::Table missions = fileTable("MissionData");
    const int32_t m = missions.find("MissionPtr", "M1");
    ASSERT_GE(m, 0);
    EXPECT_EQ(missions.integer(m, "MissionPlayed"), 1);
    EXPECT_TRUE(missions.flag(m, "MissionPassed"));
    EXPECT_EQ(missions.integer(m, "TotalScore"), score);
    EXPECT_EQ(missions.integer(m, "PlayedTime"), int(debrief().endTime()));
    // Only Red1 counts as an air kill; the building the mission also destroys appears in
    // TotalKills below.
    EXPECT_EQ(missions.integer(m, "AAKills"), 1);
    // The mission side grants its medal from 50 points, which a score of at least 200 clears.
    EXPECT_TRUE(missions.flag(m, "MedalGranted"));
    EXPECT_EQ(missions.text(m, "MedalPtr"), "M1 Cross");
    // The stored message has its placeholder filled in: "For <callsign>" became "For Annie".
    EXPECT_EQ(missions.text(m, "MedalMsg"), "For Annie");

    career::Table objects = fileTable("ObjectData");
    const int32_t jet = objects.find("BaseObject", "Jet");
    EXPECT_EQ(objects.integer(jet, "Kills"), 3);
    EXPECT_EQ(objects.integer(jet, "PlayerKills"), 2);
    // The seeded row has no such column, so this count starts from nothing and holds the one kill
    // of this flight.
    EXPECT_EQ(objects.integer(jet, "PlayerKillsWhileUsing"), 1);
    // The stored fraction is kept: whole seconds are not cut from every mission.
    EXPECT_NEAR(objects.real(jet, "TotalPlayerControlTime"), 0.6 + debrief().objectRecords().at("Jet").totalPlayerControlTime,
                1e-3);
    career::Table weapons = fileTable("WeaponData");
    // passedFlight posts 100 gun messages, and 100 times 4 gives 400.
    EXPECT_EQ(weapons.integer(weapons.find("WeaponName", "PGU28"), "Fired"), 400) << "four rounds a message";
    EXPECT_EQ(weapons.integer(weapons.find("WeaponName", "AIM9M"), "Kills"), 1);
    career::Table levels = fileTable("FlightLevelData");
    ASSERT_EQ(levels.count(), 1);
    EXPECT_EQ(levels.integer(0, "Index"), 0);
    // Red1 and the building together, against the single air kill in the mission record.
    EXPECT_EQ(levels.integer(0, "TotalKills"), 2);
    EXPECT_EQ(levels.integer(0, "TotalDeaths"), 0);
    // Lt and Captain are both reached: one promotion a mission.
    career::Table ranks = fileTable("RankData");
    ASSERT_EQ(ranks.count(), 1);
    EXPECT_EQ(ranks.text(0, "RankName"), "Lt");
    EXPECT_EQ(ranks.text(0, "GrantedInMission"), "M1");
    career::Table campaigns = fileTable("CampaignData");
    const int32_t c = campaigns.find("CampaignPtr", "Red Flag");
    ASSERT_GE(c, 0);
    EXPECT_FALSE(campaigns.flag(c, "CampaignCompleted")) << "M2 is required too";

    // The identity record is the logged-in pilot's; Bob's stays as it was.
    career::Table players = table("PlayerData");
    // table() reads the loader's own tables, which are still there after the unload, unlike the
    // fileTable checks above that read Ann.ini.
    const int32_t ann = players.find("PilotName", "Ann"), bob = players.find("PilotName", "Bob");
    EXPECT_EQ(players.integer(ann, "BestScore"), score);
    EXPECT_EQ(players.integer(ann, "NumberOfFlownMissions"), 1);
    EXPECT_EQ(players.text(ann, "RankPtr"), "Lt");
    EXPECT_EQ(players.integer(ann, "GameCompleted"), 1) << "Bob's medal is not Ann's";
    EXPECT_EQ(players.integer(bob, "GameCompleted"), 0);

    // The awards of the mission, in their order.
    int count = 0;
    // A null array only asks for the count; the second call fills an array of that size.
    ASSERT_TRUE(debrief().getAwards(nullptr, count));
    ASSERT_EQ(count, 3);
    DebriefAward awards[3];
    ASSERT_TRUE(debrief().getAwards(awards, count));
    // The order is rank, mission medal, game medal. The rank text puts the pilot name "Ann" where
    // its template says <callsign>, while the medal's text 2 is the callsign "Annie".
    EXPECT_EQ(awards[0].texts[0], "Lt");
    EXPECT_EQ(awards[0].texts[4], "Well done Ann");
    EXPECT_EQ(awards[1].texts[1], "M1 Cross");
    EXPECT_EQ(awards[1].texts[2], "Annie");
    EXPECT_EQ(awards[2].texts[1], "Game Cup");
    std::string movie;
    EXPECT_FALSE(debrief().getEndMovie(movie)) << "the campaign is not complete";
}

// Flies M1 twice in one session, passed and then failed, to separate what adds up over flights
// from what keeps its best value.
TEST_F(CareerTest, ALowerScoreAgainChangesOnlyPlayedAndTotals) {
    flyAsAnn();
    passedFlight();
    endAndUnload();
    const int score = debrief().score();
    // Taken now because the debrief's object records will describe the second flight once that has
    // been flown.
    const double firstTime = debrief().objectRecords().at("Jet").totalPlayerControlTime;
    // With true, flyAsAnn skips the start and the login, so the second flight goes on with the
    // same loader and the career the first one left.
    flyAsAnn(true);
    runTo(1);
    takeControl("Blue1");
    post(new MissionFailedMessage);
    runTo(3);
    endAndUnload();
    ASSERT_TRUE(debrief().isFinished());
    // A precondition of the checks below: with an equal or higher score they would no longer show
    // that the better result is kept.
    ASSERT_LT(debrief().score(), score);
    // Starts at -1 so that the 0 expected below must have been written by the query.
    int count = -1;
    ASSERT_TRUE(debrief().getAwards(nullptr, count));
    EXPECT_EQ(count, 0);
    annFile();
    career::Table missions = fileTable("MissionData");
    const int32_t m = missions.find("MissionPtr", "M1");
    EXPECT_EQ(missions.integer(m, "MissionPlayed"), 2);
    // The record keeps the first flight's higher score, although MissionPlayed went up to 2.
    EXPECT_EQ(missions.integer(m, "TotalScore"), score);
    // The first flight's score also reached Captain, but the failed flight does not hand out that
    // promotion later.
    EXPECT_EQ(fileTable("RankData").count(), 1);
    career::Table objects = fileTable("ObjectData");
    // Control time is summed over both flights, even though the second one failed.
    EXPECT_NEAR(objects.real(objects.find("BaseObject", "Jet"), "TotalPlayerControlTime"),
                firstTime + debrief().objectRecords().at("Jet").totalPlayerControlTime, 1e-3);
    // Still 1 after two flights, because this field counts different missions flown and both
    // flights were M1.
    EXPECT_EQ(table("PlayerData").integer(table("PlayerData").find("PilotName", "Ann"), "NumberOfFlownMissions"), 1);
}

// Flies the same successful flight as the first test with M1 marked as a supply mission: the play
// is counted, but score, kills, weapons and rank leave no trace in the file.
TEST_F(CareerTest, ASupplyMissionCountsOnlyAsPlayed) {
    // Replaces the fixture's whole mission list. The bonus of 200 stays in the row, so the
    // TotalScore of 0 below shows that it is not credited.
    tree.tables["admin/MissionList"] =
        rows({"MissionID|Name|MissionFileName|MissionBonus|CampaignPtr|IsWeaponSupplyMission", "1|M1|M1.pms|200|Red Flag|1"});
    flyAsAnn();
    passedFlight();
    endAndUnload();
    annFile();
    career::Table missions = fileTable("MissionData");
    ASSERT_EQ(missions.count(), 1);
    EXPECT_EQ(missions.integer(0, "MissionPlayed"), 1);
    EXPECT_EQ(missions.integer(0, "TotalScore"), 0);
    EXPECT_EQ(fileTable("ObjectData").count(), 0);
    EXPECT_EQ(fileTable("WeaponData").count(), 0);
    EXPECT_EQ(fileTable("RankData").count(), 0);
    // The log line is missing as well, so it cannot be used to tell that a supply mission has
    // ended.
    EXPECT_EQ(logCount("career: M1 written"), 0);
}

// Both missions of Red Flag are required. M2 is seeded as already passed, so passing M1 completes
// the campaign and brings its medal, its message and the end movie.
TEST_F(CareerTest, TheCampaignMedalComesWithTheLastRequiredMission) {
    tree.tables["pilot/MissionData"] = rows({"MissionPtr|MissionPlayed|MissionPassed", "M2|1|1"});
    flyAsAnn();
    passedFlight();
    endAndUnload();
    ASSERT_TRUE(debrief().isCampaignCompleted());
    EXPECT_EQ(debrief().campaignBlock().texts[1], "Flag Star");
    EXPECT_EQ(debrief().campaignBlock().texts[4], "Flown, Annie.");
    std::string movie;
    ASSERT_TRUE(debrief().getEndMovie(movie));
    EXPECT_EQ(movie, "flag.wve");
    annFile();
    career::Table campaigns = fileTable("CampaignData");
    const int32_t c = campaigns.find("CampaignPtr", "Red Flag");
    EXPECT_TRUE(campaigns.flag(c, "CampaignCompleted"));
    EXPECT_TRUE(campaigns.flag(c, "MedalGranted"));
}

// Follows the queries through the debrief's life: refused while the mission runs, answered after
// the unload, refused again after close(). It also pins how they treat a short array.
TEST_F(CareerTest, TheDebriefQueriesAnswerOnlyOnceFinished) {
    flyAsAnn();
    passedFlight();
    int count = 0;
    EXPECT_FALSE(debrief().getKillGroups(nullptr, count));
    DebriefSummary summary;
    EXPECT_FALSE(debrief().getMissionSummary(summary));
    endAndUnload();
    ASSERT_TRUE(debrief().getKillGroups(nullptr, count));
    ASSERT_EQ(count, 2) << "the Fighter and the Building";
    std::vector<DebriefGroupEntry> groups(static_cast<size_t>(count));
    // One entry too few: the call must fail and leave the count as passed in.
    // getKillsBySubcategory of the career statistics differs and writes the needed size.
    int small = count - 1;
    EXPECT_FALSE(debrief().getKillGroups(groups.data(), small));
    EXPECT_EQ(small, count - 1);
    ASSERT_TRUE(debrief().getKillGroups(groups.data(), count));
    EXPECT_EQ(groups[1].subcategory, "Fighter");
    EXPECT_EQ(groups[1].categoryNumber, 1);
    EXPECT_EQ(groups[1].first, 1);
    EXPECT_EQ(groups[1].second, 1);
    ASSERT_TRUE(debrief().getMissionSummary(summary));
    EXPECT_EQ(summary.resultCode, 2);
    EXPECT_TRUE(summary.passed);
    EXPECT_EQ(summary.score, debrief().score());
    int parts[4];
    ASSERT_TRUE(debrief().getKillParts(parts));
    // The bonus is scaled by the score factor in percent: 200 * 140 / 100 = 280.
    EXPECT_EQ(parts[3], 280) << "the bonus of 200 at factor 140";
    ControlTotals totals;
    // A marker value: still finding 77 afterwards shows that getControlTotals leaves this field
    // alone.
    totals.spare = 77;
    ASSERT_TRUE(debrief().getControlTotals(totals));
    EXPECT_EQ(totals.kills, 1);
    // With one kill and no loss there is no ratio, and -1 says so.
    EXPECT_FLOAT_EQ(totals.killsPerLoss, -1.0f);
    EXPECT_EQ(totals.spare, 77);
    ASSERT_TRUE(debrief().getLossCauses(nullptr, count));
    EXPECT_EQ(count, 0) << "the player was neither shot down nor crashed";
    debrief().close();
    EXPECT_FALSE(debrief().getKillGroups(nullptr, count));
}

// --- the career statistics over pilot files built here ---

class CareerStats : public CareerTest {
public:
    // Valid only after start() has set up the loader, so tests call login() first.
    PilotCareerStats& stats() { return *loader->careerRecorder(); }
    // Starts the loader and logs Ann in without flying. Tables a test wants to seed must be put in
    // the tree before this call.
    void login() {
        start();
        ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("Ann"));
    }
    // Asks for the count, fetches the sets and returns a copy of the one with that name. An
    // unknown name gives a default-constructed value instead of a failure, so callers should check
    // a field that would show it.
    MissionSetStats set(const char* name) {
        int count = 0;
        stats().getMissionSetStats(nullptr, count);
        std::vector<MissionSetStats> all(static_cast<size_t>(count));
        stats().getMissionSetStats(all.data(), count);
        for (const MissionSetStats& s : all)
            if (s.name == name) return s;
        return {};
    }
};

// Fixes the answers for a career with no records: lists are empty, counts are 0, and averages,
// ratios and best times that have nothing to rest on are mostly -1.
TEST_F(CareerStats, AnEmptyPilot) {
    login();
    int count = -1;
    // Both queries share one signature, so a pointer to member runs them through the same checks.
    for (auto query : {&PilotCareerStats::getMedals, &PilotCareerStats::getPromotions}) {
        EXPECT_TRUE((stats().*query)(nullptr, count));
        EXPECT_EQ(count, 0);
    }
    ASSERT_TRUE(stats().getMissionSetStats(nullptr, count));
    // The mission sets are listed even when nothing was flown, with "All" first and "Single" last.
    ASSERT_EQ(count, 9);
    std::vector<MissionSetStats> sets(9);
    ASSERT_TRUE(stats().getMissionSetStats(sets.data(), count));
    EXPECT_EQ(sets[0].name, "All");
    EXPECT_EQ(sets[8].name, "Single");
    for (const MissionSetStats& s : sets) {
        EXPECT_EQ(s.played, 0);
        EXPECT_EQ(s.passPercentage, -1);
        EXPECT_EQ(s.averagePassedTime, -1);
        EXPECT_EQ(s.bestPassedTime, -1);
        EXPECT_FLOAT_EQ(s.airKillsPerMission, -1.0f);
    }
    UsageTotals u;
    stats().getUsageTotals(u);
    EXPECT_FLOAT_EQ(u.ratio, -1.0f);
    CareerSummary c;
    ASSERT_TRUE(stats().getCareerSummary(c));
    EXPECT_FLOAT_EQ(c.ratio, -1.0f);
    EXPECT_EQ(c.bestPassedTime, -1);
    // The summary reports 0 here, while the mission sets above report -1 for the same figure.
    EXPECT_FLOAT_EQ(c.airKillsPerMission, 0.0f);
    ScoreTotals p;
    ASSERT_TRUE(stats().getPlayerScoreTotals(p));
    // The bitwise OR is 0 only if all four values are 0.
    EXPECT_EQ(p.values[0] | p.values[1] | p.values[2] | p.values[3], 0);
    // Set to 1 beforehand so that the 0 below proves the query wrote it.
    count = 1;
    stats().getFlightLevelRatios(nullptr, count);
    EXPECT_EQ(count, 0);
}

// The rank name comes from RankData, and the last one seen stays in use when that table becomes
// empty. The memory belongs to the pilot: logging in another one drops it.
TEST_F(CareerStats, TheRankNameIsRememberedWhenThePromotionsAreGone) {
    login();
    TablesManager* t = loader->tables();
    const int32_t ranks = t->findTable("RankData");
    ASSERT_GT(ranks, 0);
    const int32_t r = t->addRecord(ranks);
    ASSERT_GE(r, 0);
    ASSERT_TRUE(t->setStringByName(ranks, "RankName", r, "Capt"));
    // This call matters beyond its check, since it reads the name while the record still exists.
    EXPECT_EQ(DebriefRecords::getCurrentRankName(), "Capt");
    ASSERT_TRUE(t->deleteRecord(ranks, r));
    ASSERT_EQ(t->recordCount(ranks), 0);
    EXPECT_EQ(DebriefRecords::getCurrentRankName(), "Capt") << "an empty RankData keeps the name";
    ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("Bob"));
    EXPECT_NE(DebriefRecords::getCurrentRankName(), "Capt") << "another pilot does not inherit it";
}

TEST_F(CareerStats, MissionSetsAverageTheirPassedMissions) {
    // X has the campaign "none", and its large numbers in the pilot's row below would stand out in
    // any set that wrongly included it.
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName|CampaignPtr", "1|M1|M1.pms|Red Flag",
                                             "2|M2|M2.pms|Red Flag", "3|M3|M3.pms|Red Flag", "4|X|X.pms|none"});
    tree.tables["pilot/MissionData"] =
        rows({"MissionPtr|MissionPlayed|MissionPassed|PlayedTime|AAKills|TotalScore", "M1|1|1|900|2|10", "M2|1|1|600|4|20",
              "M3|1|0|300|0|30", "X|1|1|5|9|1000"});
    login();
    for (const char* name : {"Red Flag", "All"}) {
        // Worked from M1 to M3: 2 of 3 passed is 66.7, cut to 66; the passed times average (900 +
        // 600) / 2 = 750; air kills are (2 + 4 + 0) / 3 = 2. The failed M3's 300 is shorter but
        // does not count as best time.
        const MissionSetStats s = set(name);
        EXPECT_EQ(s.played, 3) << name;
        EXPECT_EQ(s.passPercentage, 66) << name;
        EXPECT_EQ(s.averagePassedTime, 750) << name;
        EXPECT_EQ(s.bestPassedTime, 600) << name;
        EXPECT_FLOAT_EQ(s.airKillsPerMission, 2.0f) << name;
        EXPECT_EQ(s.mostAirKills, 4) << name;
    }
    CareerSummary c;
    ASSERT_TRUE(stats().getCareerSummary(c));
    EXPECT_EQ(c.missionsPlayed, 3);
    // M3 is the one mission played but not passed.
    EXPECT_EQ(c.missionsFailed, 1);
    EXPECT_EQ(c.missionsRemaining, 0) << "3 missions less 4 is below 0";
    int count = 0;
    ASSERT_TRUE(stats().getMissionResults(nullptr, count));
    EXPECT_EQ(count, 3) << "the set's missions only";
}

// Seeds object, level and weapon rows with small numbers and checks the derived percentages and
// ratios, including rows that must be left out and divisions by zero.
TEST_F(CareerStats, CausesLevelsAndWeapons) {
    tree.tables["pilot/ObjectData"] = rows({"BaseObject|PlayerCrashedWhileUsing|Kills|PlayerKills", "Jet|2|3|1", "Thing|0|1|0"});
    // Stored with index 2 before index 0, so the order checked below has to come from sorting.
    tree.tables["pilot/FlightLevelData"] = rows({"Index|TotalKills|TotalDeaths", "2|6|3", "0|1|0"});
    tree.tables["pilot/WeaponData"] =
        rows({"WeaponName|Fired|Hits|Kills", "AIM9M|10|4|2", "MK82|0|0|0", "M61|400|100|0"});
    login();
    int count = 0;
    ASSERT_TRUE(stats().getDeathCauses(nullptr, count));
    // Only the Jet's two crashes give a cause; Thing's 0 adds no entry, so "Crash" holds the full
    // 100 percent.
    ASSERT_EQ(count, 1);
    DeathCauseEntry cause;
    ASSERT_TRUE(stats().getDeathCauses(&cause, count));
    EXPECT_EQ(cause.category, "Crash");
    EXPECT_FLOAT_EQ(cause.percentage, 100.0f);

    // Every level on record, in index order; no empty level in between.
    stats().getFlightLevelRatios(nullptr, count);
    ASSERT_EQ(count, 2);
    FlightLevelRatio levels[2];
    stats().getFlightLevelRatios(levels, count);
    // The reported level is the stored index plus one: 0 becomes 1 and 2 becomes 3. One kill
    // without a death gives -1, and 6 kills over 3 deaths give 2.
    EXPECT_EQ(levels[0].level, 1);
    EXPECT_FLOAT_EQ(levels[0].ratio, -1.0f);
    EXPECT_EQ(levels[1].level, 3);
    EXPECT_FLOAT_EQ(levels[1].ratio, 2.0f);

    ASSERT_TRUE(stats().getWeaponStats(nullptr, count));
    ASSERT_EQ(count, 2) << "a weapon never fired is not listed";
    WeaponStatEntry weapons[2];
    int small = 1;
    EXPECT_FALSE(stats().getWeaponStats(weapons, small));
    EXPECT_EQ(small, 1) << "the count is left as given";
    ASSERT_TRUE(stats().getWeaponStats(weapons, count));
    EXPECT_EQ(weapons[0].name, "AIM9M");
    // 4 hits of 10 shots are 40 percent, and 10 shots for 2 kills are 5 per kill. The M61 has no
    // kills and reports 0, not the -1 used for other missing ratios.
    EXPECT_EQ(weapons[0].hitPercentage, 40);
    EXPECT_FLOAT_EQ(weapons[0].shotsPerKill, 5.0f);
    EXPECT_FLOAT_EQ(weapons[1].shotsPerKill, 0.0f);
    SubcategoryTally one;
    small = 1;
    EXPECT_FALSE(stats().getKillsBySubcategory(&one, small));
    EXPECT_EQ(small, 2) << "a short array learns the size";
    CareerSummary c;
    stats().getCareerSummary(c);
    // Only the AIM9M's 10 shots count here; the M61's 400 rounds are not missiles.
    EXPECT_EQ(c.missilesFired, 10);
    EXPECT_EQ(c.missileHitPercentage, 40);
}

// Loads extreme, negative and non-finite numbers as a pilot file could hold them, and checks that
// the queries still succeed with bounded, finite results.
TEST_F(CareerStats, HostileNumbersNeverBreakAQuery) {
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName|CampaignPtr", "1|M1|M1.pms|Red Flag",
                                             "2|M2|M2.pms|Red Flag"});
    // Two times of 2147483647 add up to 4294967294, which does not fit in 32 signed bits, so the
    // totals need a wider type or a limit.
    tree.tables["pilot/MissionData"] = rows({"MissionPtr|MissionPlayed|MissionPassed|PlayedTime|AAKills|TotalScore",
                                             "M1|1|1|2147483647|-5|2147483647", "M2|1|1|2147483647|2147483647|2147483647"});
    // Neither 1e30 nor nan can be converted to an int, so a real value has to be checked before it
    // is turned into whole seconds.
    tree.tables["pilot/ObjectData"] = rows({"BaseObject|Kills|PlayerKills|TotalPlayerControlTime|PlayerLostWhileUsing",
                                            "Jet|2147483647|-2147483648|1e30|-1", "Thing|2147483647|5|nan|1"});
    tree.tables["pilot/WeaponData"] = rows({"WeaponName|Fired|Hits|Kills|PlayerKilled", "AIM9M|2147483647|2147483647|-1|2147483647",
                                            "M61|1|2147483647|0|2147483647"});
    login();
    CareerSummary c;
    ASSERT_TRUE(stats().getCareerSummary(c));
    // The total stops at the largest 32-bit value instead of wrapping to a negative one.
    EXPECT_EQ(c.flightTime, 2147483647);
    const MissionSetStats s = set("Red Flag");
    EXPECT_EQ(s.played, 2);
    EXPECT_GE(s.averagePassedTime, 0);
    int count = 0;
    stats().getKillsBySubcategory(nullptr, count);
    // The array is sized from the reported count, so a negative count would turn into a huge
    // allocation here.
    std::vector<SubcategoryTally> k(static_cast<size_t>(count));
    EXPECT_TRUE(stats().getKillsBySubcategory(k.data(), count));
    stats().getDeathCauses(nullptr, count);
    std::vector<DeathCauseEntry> d(static_cast<size_t>(count));
    EXPECT_TRUE(stats().getDeathCauses(d.data(), count));
    // Guards the division by the total, which would give nan or infinity if the total came out as
    // 0.
    for (const DeathCauseEntry& e : d) EXPECT_TRUE(std::isfinite(e.percentage));
}

}  // namespace
