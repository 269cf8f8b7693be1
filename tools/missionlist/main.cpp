// Prints a mission list of a run tree as the shell would get it: one row per mission with its
// id, name and flags (a = available, p = played, P = passed, w / s = weapon / aircraft supply).
// Opening the catalogue registers the new mission files of the search path, as the program does.
#include <cstdio>
#include <string>
#include <vector>

#include "app/SimSession.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "mission/MissionLoader.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "vexa_missionlist: %s\nusage: vexa_missionlist <run folder> <category>\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage("two arguments are needed");
    const std::string run = argv[1], category = argv[2];
    if (!plat::fs::isDirectory(run)) return usage("the run folder does not exist");
    plat::sys::setProgramPathOverride(run + "/vexa");
    if (!plat::sys::setWorkingDir(run)) return usage("the run folder cannot be entered");
    plat::dbg::setSink([](const char* line) { std::fputs(line, stderr); });
    plat::time::useVirtualClock(true);
    int rc = 0;
    {
        SimSession session;
        if (!theMissionLoader) return usage("no mission context");
        ScenarioManager& sm = theMissionLoader->scenarioManager();
        sm.openDatabases();
        try {
            int count = 0;
            sm.getMissionList(nullptr, &count, category);
            // The passed missions of a composite list may add rows behind the category's own.
            std::vector<MissionListRow> rows(size_t(count) + 100);
            count = int(rows.size());
            sm.getMissionList(rows.data(), &count, category);
            for (int i = 0; i < count && i < int(rows.size()); ++i) {
                const MissionListRow& r = rows[size_t(i)];
                std::string flags;
                flags += r.available ? 'a' : '-';
                flags += r.played ? 'p' : '-';
                flags += r.passed ? 'P' : '-';
                flags += r.isWeaponSupplyMission ? 'w' : '-';
                flags += r.isAircraftSupplyMission ? 's' : '-';
                std::printf("%d\t%s\t%s\n", r.missionId, r.name.c_str(), flags.c_str());
            }
        } catch (const UtExceptionBase& e) {
            std::fprintf(stderr, "vexa_missionlist: %s\n", e.message.c_str());
            rc = 1;
        }
    }
    plat::dbg::setSink(nullptr);
    return rc;
}
