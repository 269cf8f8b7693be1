// vexa_loadout: plans a flight's loadout in a mission of a run tree as the loadout editor does,
// and reads and writes loadout files (".ldt").
//   vexa_loadout <run> <mission>.pms --formation NAME [--load FILE] [--set station:weapon:count]...
//                [--save FILE] [--apply]
// The steps run in the order given; the flight's stations are printed at the end. Exit 0 when
// every step succeeded, 1 when one failed, 2 on usage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "app/SimSession.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "tables/TablesManager.h"

namespace {
int usage(const char* why) {
    std::fprintf(stderr,
                 "vexa_loadout: %s\nusage: vexa_loadout <run> <mission>.pms --formation NAME [--load FILE]\n"
                 "  [--set station:weapon:count]... [--save FILE] [--apply]\n",
                 why);
    return 2;
}

// Accepts a decimal number from lo to hi, both included, that fills the whole text: "12x" fails
// because strtol stops at the x. Nine characters at most keep the value at 999999999 or below,
// which fits a 32-bit long, so strtol cannot overflow. out may be changed even when the answer is
// false.
bool whole(const std::string& text, long lo, long hi, long& out) {
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && out >= lo && out <= hi;
}

// op keeps its leading dashes; value stays empty for --apply.
struct Step {
    std::string op, value;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage("a run tree and a mission are needed");
    const std::string run = argv[1], missionFile = argv[2];
    std::string formation;
    std::vector<Step> steps;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--apply") {
            steps.push_back({a, ""});
            continue;
        }
        // Each option but --apply takes the next argument, so this test comes before the name is
        // looked at.
        if (i + 1 >= argc) return usage((a + " needs a value").c_str());
        const std::string v = argv[++i];
        // The flight is not a step: it may stand anywhere among the options, and the last one
        // given counts.
        if (a == "--formation") formation = v;
        else if (a == "--load" || a == "--save" || a == "--set") steps.push_back({a, v});
        else return usage((a + " is not understood").c_str());
    }
    if (formation.empty()) return usage("--formation is needed");
    plat::sys::setProgramPathOverride(run + "/vexa");
    if (!plat::sys::setWorkingDir(run)) {
        std::fprintf(stderr, "vexa_loadout: cannot work in %s\n", run.c_str());
        return 2;
    }
    // Emptied after the folder change and before the session is made, so that no ini text cached
    // earlier is used for this run tree.
    plat::ini::clearCache();
    int code = 0;
    SimSession session;
    MissionLoader* loader = theMissionLoader;
    if (!loader) return 1;
    loader->openDatabases();
    TablesManager* t = loader->tables();
    // -1 stands for not found and also covers a missing table manager, since the loop then does
    // not run. Names compare without regard to case, and the last matching row wins.
    int32_t id = -1;
    const int32_t list = t ? t->findTable("MissionList") : 0;
    for (int32_t i = 0; t && i < t->recordCount(list); ++i) {
        std::string file;
        t->getStringByName(list, "MissionFileName", i, file);
        if (MissionLoader::NoCaseLess::equal(file, missionFile)) t->getLongByName(list, "MissionID", i, id);
    }
    if (id < 0) {
        std::fprintf(stderr, "vexa_loadout: %s is not in the mission list\n", missionFile.c_str());
        return 1;
    }
    // Loading goes forward a piece with each call, and 100 means done. The limit of 200 calls ends
    // the loop when that value is never reached.
    for (int i = 0, p = 0; p < 100 && i < 200; ++i) p = loader->loadMission(id, "Blue");
    // Stays -1 when there is no formations manager or no name matches. The loop includes
    // kMaxFormationNumber itself.
    int number = -1;
    for (int n = 0; theFormationsManager && n <= FormationsManager::kMaxFormationNumber; ++n)
        if (theFormationsManager->hasFormation(n) &&
            MissionLoader::NoCaseLess::equal(theFormationsManager->getFormation(n)->getName(), formation))
            number = n;
    LoadoutManager& lm = loader->loadoutManager();
    // The flight must be selected before the steps, because loadFile, saveFile and setStation are
    // given no flight number.
    if (number < 0 || !lm.selectFlight(number)) {
        std::fprintf(stderr, "vexa_loadout: the mission has no flight %s\n", formation.c_str());
        return 1;
    }
    // A refused step sets the exit code but does not stop the ones after it.
    for (const Step& s : steps) {
        bool ok = false;
        if (s.op == "--load") ok = lm.loadFile(s.value);
        else if (s.op == "--save") ok = lm.saveFile(s.value);
        else if (s.op == "--apply") ok = lm.applyFlight(number) && lm.selectFlight(number);
        else {
            // Split at the first and the last colon, so the weapon name may hold colons itself:
            // "3:a:b:2" is station 3, weapon "a:b", count 2. With a single colon a equals b and
            // the step is refused; with none the npos test refuses it.
            const size_t a = s.value.find(':'), b = s.value.rfind(':');
            long station = 0, count = 0;
            // setStation comes last in the chain, so it is not called unless the station is 0 to
            // 10 and the count 0 to 100000.
            ok = a != std::string::npos && b > a && whole(s.value.substr(0, a), 0, 10, station) &&
                 whole(s.value.substr(b + 1), 0, 100000, count) &&
                 lm.setStation(int(station), int32_t(count), s.value.substr(a + 1, b - a - 1));
        }
        // The + 2 skips the two dashes, so "--load" prints as "load".
        std::printf("%s %s: %s\n", s.op.c_str() + 2, s.value.c_str(), ok ? "done" : "refused");
        if (!ok) code = 1;
    }
    if (const LoadoutManager::FlightLoadout* f = lm.current()) {
        std::printf("flight %s (%s, %d stations): ", formation.c_str(), f->plane.c_str(), f->stationCount);
        // Goes through all kStations entries of the first row, whatever stationCount says.
        for (int s = 0; s < LoadoutManager::kStations; ++s)
            std::printf("%s%d %s x%d", s ? ", " : "", s, f->stations[0][size_t(s)].weapon.c_str(),
                        f->stations[0][size_t(s)].quantity);
        std::printf("\ntotal weight %.0f, left %.0f, right %.0f\n", lm.totalWeight(), lm.leftWeight(), lm.rightWeight());
    }
    return code;
}
