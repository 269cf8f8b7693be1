// Input: the data file of mission 1, loaded to 100 over a fixed tree of tables, then unloaded.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "TablesLib/TablesDB/TablesMessage.h"
#include "app/SimSession.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestSupport.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "tests/support/FuzzFolder.h"

namespace {

struct Fixture {
    // The tree lies in memory: the mission file is written again for every input.
    Fixture() : tree(fuzzFolderBase()) {
        tree.tables["missions/M1/Path"] = rows({"Name", "P"});
        tree.tables["missions/M1/Waypoint"] = rows({"PathPtr|Index|X|Y|Speed", "P|0|0|0|10", "P|1|100|0|20"});
        // Brains the seeds name (Single1's), two of which switch to each other.
        tree.tables["simulation/Action"] = rows({"Name|Type", "Chase|DOGCHASE", "Switch|SWITCHBRAIN"});
        tree.tables["simulation/BrainRule"] =
            rows({"BrainPtr|Number|Name", "CAP|1|Engage", "SAM|1|ToNav", "Navigate|1|ToSam", "Navigate|1|Follow"});
        tree.tables["simulation/BrainCondition"] =
            rows({"BrainRulePtr|ConditionType|OperatorType|Param1", "Engage|TARGET_RANGE|<|20000", "ToNav|ALWAYS|==|True"});
        tree.tables["simulation/BrainAction"] = rows({"BrainRulePtr|NamePtr|BrainPtr", "Engage|Chase|none",
                                                      "ToNav|Switch|Navigate", "ToSam|Switch|SAM"});
        std::string error;
        if (!tree.generate(error)) {
            std::fprintf(stderr, "fuzz_mission_load: %s\n", error.c_str());
            std::abort();
        }
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        plat::time::useVirtualClock(true);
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
    static Fixture fixture;
    // The tables log goes into the tree (in memory; it was opened where the run started) and
    // starts afresh every thousand inputs, so a long run does not grow it without bound.
    static unsigned inputs = 0;
    if (inputs++ % 1000 == 0) TablesMessage::openLog();
    static const bool oddEntries = [] {
        // A mission file that is a folder, a pipe or a link to nothing loads to its end (the
        // loader says what is missing) without a hang.
        readEachOddEntry(fixture.tree.run + "/Resource/Missions/M1.pms", [] {
            int progress = 0;
            for (int calls = 0; progress < 100 && calls < 300; ++calls) progress = theMissionLoader->loadMission(1, "Blue");
            if (progress != 100) std::abort();
            theMissionLoader->unloadMission();
        });
        return true;
    }();
    (void)oddEntries;
    {
        std::ofstream out(fixture.tree.run + "/Resource/Missions/M1.pms", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    int progress = 0;
    for (int calls = 0; progress < 100 && calls < 300; ++calls) progress = theMissionLoader->loadMission(1, "Blue");
    if (progress != 100) std::abort();
    theMissionLoader->unloadMission();
    return 0;
}
