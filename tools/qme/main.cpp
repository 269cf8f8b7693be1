// vexa_qme: builds a quick mission in a run tree from the choices of the quick mission editor,
// and prints what it built.
//   vexa_qme <run> --template QmeDefault.pms [--theatre T] [--time S] [--range NM] [--kind 1..4]
//            [--sam N] [--aaa N] [--flight CALLSIGN:count:aircraft:type:feet]... [--target KIND]...
//            [--seed N] [--random] --out QuickMission.pms
// --random draws the settings and four flights as the editor's random button does; the other
// choices given are applied on top. Exit 0 when built, 1 when the build failed, 2 on usage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/SimSession.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/QuickMissionGenerator.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "tables/TablesManager.h"

namespace {
int usage(const char* why) {
    std::fprintf(stderr,
                 "vexa_qme: %s\nusage: vexa_qme <run> --template <file>.pms [--theatre T] [--time S] [--range NM]\n"
                 "  [--kind 1..4] [--sam N] [--aaa N] [--flight CALLSIGN:count:aircraft:type:feet]...\n"
                 "  [--target KIND]... [--seed N] [--random] --out <file>.pms\n",
                 why);
    return 2;
}

// Accepts a text only if strtod uses all of it and the value is finite and within both limits,
// ends included; "12x" fails. out may be changed even on failure, so callers use it only after a
// true result.
bool number(const std::string& text, double lo, double hi, double& out) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out) && out >= lo && out <= hi;
}

// Empty fields are kept, so the result has one entry more than there are separators: "A::B" gives
// three, and an empty text gives one empty entry.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s)
        if (c == sep) out.emplace_back();
        else out.back() += c;
    return out;
}

// -1 means that a number was not given. The ranges accepted by parse start at 0 or above, so a
// real choice cannot be mistaken for it.
struct Choices {
    std::string templateFile, out, theatre;
    double time = -1, range = -1, kind = -1, sam = -1, aaa = -1, seed = -1;
    bool random = false;
    std::vector<QuickFlight> flights;
    std::vector<std::string> targets;
};

bool parse(int argc, char** argv, Choices& c, std::string& why) {
    // argv[1] is the run tree, so the options start at 2.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the value it takes, so the loop does not read that value as an option.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        // Handled before the fetch below because it is the one option without a value.
        if (a == "--random") {
            c.random = true;
            continue;
        }
        if (!value(v)) {
            why = a + " needs a value";
            return false;
        }
        double d = 0;
        // The range test is part of each match, so "--kind 7" runs down the chain to the "not
        // understood" message.
        if (a == "--template") c.templateFile = v;
        else if (a == "--out") c.out = v;
        else if (a == "--theatre") c.theatre = v;
        else if (a == "--target") c.targets.push_back(v);
        else if (a == "--time" && number(v, 0, 86400, d)) c.time = d;
        else if (a == "--range" && number(v, 0, 1000, d)) c.range = d;
        else if (a == "--kind" && number(v, 1, 4, d)) c.kind = d;
        else if (a == "--sam" && number(v, 0, 20, d)) c.sam = d;
        else if (a == "--aaa" && number(v, 0, 20, d)) c.aaa = d;
        else if (a == "--seed" && number(v, 0, 4294967295.0, d)) c.seed = d;
        else if (a == "--flight") {
            const std::vector<std::string> p = split(v, ':');
            double count = 0, feet = 0;
            // Checks the field count before p[1] and p[4] are read. Aircraft and type may be empty
            // here, but the callsign may not.
            if (p.size() != 5 || !number(p[1], 0, 4, count) || !number(p[4], 0, 60000, feet) || p[0].empty()) {
                why = "--flight " + v + " is not CALLSIGN:count:aircraft:type:feet";
                return false;
            }
            QuickFlight f;
            f.callsign = p[0];
            f.planeCount = int(count);
            f.aircraft = p[2];
            f.missionType = p[3];
            f.altitudeFeet = float(feet);
            c.flights.push_back(f);
        } else {
            why = a + " " + v + " is not understood";
            return false;
        }
    }
    if (c.templateFile.empty() || c.out.empty()) {
        why = "--template and --out are needed";
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("no run tree given");
    Choices c;
    std::string why;
    if (!parse(argc, argv, c, why)) return usage(why.c_str());
    const std::string run = argv[1];
    plat::sys::setProgramPathOverride(run + "/vexa");
    // From here on relative paths start in the run tree.
    if (!plat::sys::setWorkingDir(run)) {
        std::fprintf(stderr, "vexa_qme: cannot work in %s\n", run.c_str());
        return 2;
    }
    // Cleared after the change of directory and before the session exists, so nothing cached
    // earlier is carried into it.
    plat::ini::clearCache();
    int code = 0;
    {
        SimSession session;
        // Seeding comes before the first generator call, so that it precedes the draws of
        // --random.
        if (c.seed >= 0) plat::crt::srand(uint32_t(c.seed));
        // Read only after the session has been made, and tested for null before use.
        MissionLoader* loader = theMissionLoader;
        QuickMissionGenerator* g = loader ? loader->quickMissionGenerator() : nullptr;
        if (!g || !g->openMissionFile(c.templateFile)) {
            std::fprintf(stderr, "vexa_qme: %s could not be opened\n", c.templateFile.c_str());
            return 1;
        }
        // The random draw comes first because the flights and settings below overwrite parts of
        // it.
        if (c.random) g->randomizeMission(false, 4);
        // The flights go first so that the player's aircraft is the first entity.
        for (QuickFlight& f : c.flights) {
            // The command line has no field for the side. The flight stored under this callsign is
            // read only to keep its side; everything else comes from the options.
            QuickFlight old;
            old.callsign = f.callsign;
            g->readFlight(old);
            f.isBlue = old.isBlue;
            g->writeFlight(f);
        }
        QuickMissionSettings s;
        // Reading first and then replacing only the given fields keeps the template's or the
        // random draw's values for the rest.
        g->readSettings(s);
        if (!c.theatre.empty()) s.terrain = c.theatre;
        if (c.time >= 0) s.startTime = float(c.time);
        if (c.range >= 0) s.missionVar1 = float(c.range);
        if (c.kind >= 0) s.kind = int(c.kind);
        if (c.sam >= 0) s.samSites = int(c.sam);
        if (c.aaa >= 0) s.aaaSites = int(c.aaa);
        g->writeSettings(s);
        for (const std::string& t : c.targets) g->addTargetTemplate(t);
        // A failed save sets the exit code but does not stop the report, so the output still shows
        // what was put together.
        if (!g->buildMission(c.out)) {
            std::fprintf(stderr, "vexa_qme: the mission could not be saved into %s\n", c.out.c_str());
            code = 1;
        }
        // Read again so that the summary shows the settings the generator now holds, not the ones
        // asked for.
        g->readSettings(s);
        std::printf("quick mission %s: \"%s\", theatre %s, time %.0f s%s, range %.0f nm, kind %d, %d SAM and %d AAA "
                    "sites\n",
                    c.out.c_str(), s.name.c_str(), s.terrain.c_str(), s.startTime,
                    QuickMissionGenerator::isNight(s.startTime) ? " (night)" : "", s.missionVar1, s.kind, s.samSites,
                    s.aaaSites);
        int n = 0;
        // The first call, without a buffer, fetches the count; the second fills a vector of that
        // size. The clamp keeps a negative count from turning into a huge size.
        g->listTargetTemplates(nullptr, n);
        std::vector<std::string> templates(size_t(n > 0 ? n : 0));
        if (n > 0 && g->listTargetTemplates(templates.data(), n))
            for (const std::string& t : templates) std::printf("template %s\n", t.c_str());
        TablesManager* t = loader->tables();
        const int32_t e = t->findTable("Entity");
        for (int32_t i = 0; i < t->recordCount(e); ++i) {
            // Declared inside the loop, so a field that is not filled prints as empty or 0 and not
            // as the previous entity's value.
            std::string name, base, side, loadout;
            float x = 0, y = 0, z = 0, agl = 0, hdg = 0;
            t->getStringByName(e, "Name", i, name);
            t->getStringByName(e, "BaseObjectPtr", i, base);
            t->getStringByName(e, "Side", i, side);
            t->getStringByName(e, "LoadoutPtr", i, loadout);
            t->getFloatByName(e, "X", i, x);
            t->getFloatByName(e, "Y", i, y);
            t->getFloatByName(e, "Z", i, z);
            t->getFloatByName(e, "AGL", i, agl);
            t->getFloatByName(e, "Heading", i, hdg);
            std::printf("entity %s %s %s at (%.0f, %.0f, %.0f) AGL %.2f heading %.0f, loadout %s\n", name.c_str(),
                        base.c_str(), side.c_str(), x, y, z, agl, hdg, loadout.c_str());
        }
        for (int k = 0; k < QuickMissionGenerator::kCallsignCount; ++k) {
            QuickFlight f;
            f.callsign = QuickMissionGenerator::kCallsigns[k];
            g->readFlight(f);
            // Goes through the fixed callsigns and shows only those with aircraft, so "--flight"
            // with a count of 0 leaves its callsign out of the list.
            if (f.planeCount > 0)
                std::printf("flight %s: %d x %s, %s, %.0f ft, %s\n", f.callsign.c_str(), f.planeCount,
                            f.aircraft.c_str(), f.missionType.c_str(), f.altitudeFeet, f.isBlue ? "blue" : "red");
        }
        std::printf("waypoints: %d\n", t->recordCount(t->findTable("Waypoint")));
        // Comes after the last read of the flights and tables, and is also reached when the build
        // failed.
        g->closeMissionFile();
    }
    return code;
}
