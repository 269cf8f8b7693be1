// Prints a pilot's career as the pilot-record screens get it: his identity record, the missions
// he flew, his promotions and medals, the mission sets and the career summary.
#include <cstdio>
#include <string>
#include <vector>

#include "app/SimSession.h"
#include "debrief/CareerTable.h"
#include "debrief/PilotCareerStats.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "vexa_career: %s\nusage: vexa_career <run folder> --pilot <name>\n", why);
    return 2;
}

// Queries twice: the null buffer only yields the count, then the sized buffer is filled. A zero or
// negative count gives an empty vector without a second call. T can't be deduced from the
// arguments, so callers name it.
template <typename T, typename Q>
std::vector<T> list(PilotCareerStats& s, Q query) {
    int count = 0;
    (s.*query)(nullptr, count);
    std::vector<T> out(static_cast<size_t>(count > 0 ? count : 0));
    if (!out.empty()) (s.*query)(out.data(), count);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[2]) != "--pilot") return usage("a run folder and --pilot <name> are needed");
    const std::string run = argv[1], pilot = argv[3];
    if (!plat::fs::isDirectory(run)) return usage("the run folder does not exist");
    // Checked before the name is built into the path of the pilot's ini file below.
    if (!PilotManager::isValidPilotName(pilot)) return usage("the pilot's name is no plain file name");
    if (!plat::fs::exists(run + "/Pilots/" + pilot + ".ini")) return usage("the run folder has no such pilot");
    // A relative run folder resolves only from the starting folder, so the checks above come
    // before the working directory changes.
    plat::sys::setProgramPathOverride(run + "/vexa");
    if (!plat::sys::setWorkingDir(run)) return usage("the run folder cannot be entered");
    // Debug lines go to stderr, which leaves stdout to the career report alone.
    plat::dbg::setSink([](const char* line) { std::fputs(line, stderr); });
    // Switched on before the session is constructed, so that its constructor already runs on the
    // virtual clock.
    plat::time::useVirtualClock(true);
    SimSession session;
    if (!theMissionLoader || !theMissionLoader->pilotManager()) return usage("no mission context");
    // The pilot has to be logged in before anything is read: the info, the tables and the
    // statistics below are all fetched without naming him again.
    if (!theMissionLoader->pilotManager()->setCurrentPilot(pilot)) return usage("the pilot does not log in");
    PilotInfo info;
    theMissionLoader->pilotManager()->getCurrentPilot(info);
    std::printf("pilot %s callsign %s rank %s best %d missions %d time %d\n", info.name.c_str(), info.callsign.c_str(),
                info.rank.c_str(), info.bestScore, info.flownMissions, info.flightTime);

    // Cells are addressed by row number and column name, so these strings must match the table's
    // columns exactly.
    career::Table missions(theMissionLoader->tables(), "MissionData");
    for (int32_t r = 0; r < missions.count(); ++r)
        std::printf("mission %s played %d passed %d score %d time %d\n", missions.text(r, "MissionPtr").c_str(),
                    missions.integer(r, "MissionPlayed"), missions.flag(r, "MissionPassed") ? 1 : 0,
                    missions.integer(r, "TotalScore"), missions.integer(r, "PlayedTime"));
    PilotCareerStats& s = *theMissionLoader->careerRecorder();
    // The loop keeps the returned vector alive until it ends, so the references to its entries
    // stay valid.
    for (const AwardEntry& a : list<AwardEntry>(s, &PilotCareerStats::getPromotions))
        std::printf("promotion %s in %s\n", a.name.c_str(), a.mission.c_str());
    for (const AwardEntry& a : list<AwardEntry>(s, &PilotCareerStats::getMedals))
        std::printf("medal %s\n", a.name.c_str());
    // Sets without a played mission are left out. The doubled percent sign prints one, as in
    // "passed% 50".
    for (const MissionSetStats& m : list<MissionSetStats>(s, &PilotCareerStats::getMissionSetStats))
        if (m.played > 0) std::printf("set %s played %d passed%% %d best %d\n", m.name.c_str(), m.played, m.passPercentage, m.bestPassedTime);
    CareerSummary c;
    s.getCareerSummary(c);
    std::printf("summary time %d kills %d losses %d played %d passed %d failed %d remaining %d missiles %d hits %d best %d\n",
                c.flightTime, c.airKills, c.losses, c.missionsPlayed, c.missionsPassed, c.missionsFailed, c.missionsRemaining,
                c.missilesFired, c.missileHits, c.bestPassedTime);
    return 0;
}
