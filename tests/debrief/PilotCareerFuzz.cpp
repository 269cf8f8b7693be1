// Input: a pilot's file (the tables of the group Player). The pilot logs in, every career query
// is asked, and a finished mission's career is written into the file; nothing may crash.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/SimSession.h"
#include "debrief/MissionDebrief.h"
#include "debrief/PilotCareerStats.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "tests/support/FuzzFolder.h"

namespace {

struct Fixture {
    Fixture() : tree(fuzzFolderBase()) {
        tree.tables["admin/MissionList"] =
            rows({"MissionID|Name|MissionFileName|CampaignPtr", "1|M1|M1.pms|Single Missions", "2|M2|M2.pms|Red Flag"});
        tree.tables["admin/Campaign"] = rows({"Name|Type", "Single Missions|Single", "Red Flag|Training"});
        tree.tables["admin/RankEnum"] = rows({"Name|Score|Index", "2nd Lt|0|0", "Lt|-5|1"});
        tree.tables["admin/PlayerData"] = rows({"PilotName|DefaultPilotForLogin", "FzA|1", "FzB|0"});
        // Unstamped inputs are read as they are, not refused at the stamp check.
        tree.settings += "[Debug]\r\nCheckVersion=0\r\n";
        std::string error;
        if (!tree.generate(error)) {
            std::fprintf(stderr, "fuzz_pilot_career: %s\n", error.c_str());
            std::abort();
        }
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        plat::time::useVirtualClock(true);
        session = new SimSession;
        theMissionLoader->scenarioManager().openDatabases();
        theMissionLoader->scenarioManager().selectMission("M1", "");
        for (int i = 0; i < 200 && theMissionLoader->loadMission(1, "Blue") < 100; ++i) {
        }
    }
    ~Fixture() {
        delete session;
        plat::dbg::setSink(nullptr);
    }
    MissionTree tree;
    SimSession* session = nullptr;
    int runs = 0;
};

template <typename T, typename Q>
void listQuery(PilotCareerStats& s, Q query) {
    int count = 0;
    (s.*query)(nullptr, count);
    if (count < 0 || count > 100000) std::abort();
    std::vector<T> out(static_cast<size_t>(count));
    (s.*query)(out.data(), count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    static const bool oddEntries = [] {
        // A pilot whose file is a folder, a pipe or a link to nothing logs in without a hang.
        readEachOddEntry(fixture.tree.run + "/Pilots/FzB.ini", [] { theMissionLoader->pilotManager()->setCurrentPilot("FzB"); });
        return true;
    }();
    (void)oddEntries;
    // Two names in turn: every input is a new log-in, so the file is read again.
    const std::string name = ++fixture.runs % 2 ? "FzA" : "FzB";
    {
        std::ofstream out(fixture.tree.run + "/Pilots/" + name + ".ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    PilotManager& pilots = *theMissionLoader->pilotManager();
    pilots.setCurrentPilot(name);
    PilotCareerStats& s = *theMissionLoader->careerRecorder();
    listQuery<AwardEntry>(s, &PilotCareerStats::getMedals);
    listQuery<AwardEntry>(s, &PilotCareerStats::getPromotions);
    listQuery<MissionResultEntry>(s, &PilotCareerStats::getMissionResults);
    listQuery<SubcategoryTally>(s, &PilotCareerStats::getKillsBySubcategory);
    listQuery<SubcategoryTally>(s, &PilotCareerStats::getLossesBySubcategory);
    listQuery<UsageEntry>(s, &PilotCareerStats::getUsageByObject);
    listQuery<DeathCauseEntry>(s, &PilotCareerStats::getDeathCauses);
    listQuery<WeaponStatEntry>(s, &PilotCareerStats::getWeaponStats);
    listQuery<MissionSetStats>(s, &PilotCareerStats::getMissionSetStats);
    int count = 0;
    s.getFlightLevelRatios(nullptr, count);
    if (count < 0 || count > 100000) std::abort();
    std::vector<FlightLevelRatio> levels(static_cast<size_t>(count));
    s.getFlightLevelRatios(levels.data(), count);
    std::string icon;
    s.getCurrentRankIcon(icon);
    ScoreTotals totals;
    s.getPlayerScoreTotals(totals);
    s.getEnemyScoreTotals(totals);
    UsageTotals usage;
    s.getUsageTotals(usage);
    CareerSummary summary;
    s.getCareerSummary(summary);
    PilotInfo info;
    pilots.getCurrentPilot(info);

    // A mission's career on top of what the file holds.
    MissionDebrief debrief;
    debrief.beginMission();
    debrief.writeCareer();
    listQuery<MissionSetStats>(s, &PilotCareerStats::getMissionSetStats);
    return 0;
}
