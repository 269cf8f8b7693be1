// Input: a quick-mission file, taken up by the generator as the editor does (open, the
// settings, the eight flights, the templates), written back, and now and then built.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/SimSession.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "mission/QuickMissionGenerator.h"
#include "platform/crt.h"
#include "platform/sys.h"
#include "tests/support/FuzzFolder.h"

namespace fs = std::filesystem;

namespace {
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Fixture {
    Fixture() : tree(fuzzFolderBase()) {
        // Loads the project's own tables over the defaults; the path below data/tables without its
        // extension is the key, so admin/MissionList.tsv becomes "admin/MissionList".
        const fs::path data = fs::path(VEXA_SOURCE_DIR) / "data";
        for (const auto& e : fs::recursive_directory_iterator(data / "tables"))
            if (e.is_regular_file() && e.path().extension() == ".tsv")
                tree.tables[fs::relative(e.path(), data / "tables").replace_extension("").generic_string()] = readText(e.path());
        tree.settings = readText(data / "settings" / "sim.ibx");
        std::string error;
        if (!tree.generate(error)) {
            std::fprintf(stderr, "fuzz_qme: %s\n", error.c_str());
            std::abort();
        }
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        session = new SimSession;
    }
    ~Fixture() {
        delete session;
        plat::dbg::setSink(nullptr);
    }
    MissionTree tree;
    SimSession* session = nullptr;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for all later ones, so the generator may still hold a file
    // from the input before.
    static Fixture fixture;
    {
        // The inner block closes the stream, so the bytes are on disk before the file is opened
        // below. Truncating removes the tail of a longer earlier input.
        std::ofstream out(fixture.tree.run + "/Resource/Missions/Fuzz.pms", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // Seeding from the size gives the same input the same random numbers on every run.
    plat::crt::srand(uint32_t(size));
    QuickMissionGenerator* g = theMissionLoader->quickMissionGenerator();
    g->closeMissionFile();
    // Opening must succeed whatever the bytes are; a refusal is reported as a crash.
    if (!g->openMissionFile("Fuzz.pms")) std::abort();
    QuickMissionSettings s;
    g->readSettings(s);
    for (const char* callsign : QuickMissionGenerator::kCallsigns) {
        QuickFlight f;
        // The callsign is set before reading, as it is all that tells readFlight() which flight is
        // meant.
        f.callsign = callsign;
        g->readFlight(f);
        g->writeFlight(f);
    }
    std::string names[64];
    int n = 64;
    g->listTargetTemplates(names, n);
    QmeObjectInfo objects[QuickMissionGenerator::kMaxQmeObjects];
    // The second list has its own limit, so n is set anew.
    n = QuickMissionGenerator::kMaxQmeObjects;
    g->listQmeObjects(objects, n);
    // Counts straight from the file would make thousands of sites.
    if (s.samSites > 8) s.samSites = 8;
    if (s.aaaSites > 8) s.aaaSites = 8;
    g->writeSettings(s);
    // Builds only for sizes divisible by 16, so 32 bytes build and 33 do not. It follows
    // writeSettings() so that the capped site counts apply, and the result goes to a separate
    // file.
    if (size % 16 == 0) g->buildMission("FuzzOut.pms");
    g->closeMissionFile();
    return 0;
}
