// Input: a mission file in a search directory. It is registered, listed, asked for its
// changeable aircraft and briefed; the catalogue's ids stay unique.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/SimSession.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "mission/MissionTestSupport.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "tables/TablesManager.h"
#include "tests/support/FuzzFolder.h"

namespace {

// Writes each input's bytes over one mission file and aborts when two catalogue records share a
// non-zero id. The fixture is a function static, so the generated tree and the session are built
// once and carry over from input to input. Each run then goes through registration, listing, plane
// query and briefing, and ends by removing the mission again if the catalogue gave it a name.
struct Fixture {
    Fixture() : tree(fuzzFolderBase()) {
        tree.tables["admin/Campaign"] = rows({"Name|Type", "UME|UME"});
        std::string error;
        if (!tree.generate(error)) {
            std::fprintf(stderr, "fuzz_mission_catalogue: %s\n", error.c_str());
            std::abort();
        }
        // The mission path used later is relative while the file is written below tree.run, so the
        // process has to work from that folder.
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([](const char*) {});
        plat::time::useVirtualClock(true);
        session = new SimSession;
        std::filesystem::create_directories(tree.run + "/Resource/Missions/ume");
        theMissionLoader->scenarioManager().openDatabases();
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
    ScenarioManager& sm = theMissionLoader->scenarioManager();
    TablesManager* t = theMissionLoader->tables();
    const std::string file = "resource\\missions\\ume\\Fz.pms";
    {
        // The inner block ends the stream's life, so the bytes are flushed and the file is closed
        // before registration; trunc drops the tail of a longer earlier input.
        std::ofstream out(fixture.tree.run + "/Resource/Missions/ume/Fz.pms", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    sm.registerMissionFile(file);

    const MissionTableHandles& h = missionTableHandles;
    std::string name;
    std::set<int32_t> ids;
    for (int32_t i = 0; i < t->recordCount(h.missionList); ++i) {
        int32_t id = 0;
        std::string f;
        t->getLong(h.missionList, h.missionListMissionId, i, id);
        t->getString(h.missionList, h.missionListMissionFileName, i, f);
        // The name stays empty when no listed record carries this file name, and the plane query,
        // briefing and removal are then skipped.
        if (f == "Fz.pms") t->getString(h.missionList, h.missionListName, i, name);
        // A record without a Mission record has id 0; every other id is unique.
        if (id != 0 && !ids.insert(id).second) std::abort();
    }
    std::vector<MissionListRow> rows(64);
    // The count goes in as the capacity of rows and may come back changed, so it is set again
    // before the second list.
    int count = int(rows.size());
    try {
        sm.getMissionList(rows.data(), &count, "All Missions");
        count = int(rows.size());
        sm.getMissionList(rows.data(), &count, "Single Missions - My Missions");
    } catch (const UtExceptionBase&) {
    }
    if (!name.empty()) {
        std::vector<PlaneChoice> planes(4);
        int capacity = int(planes.size());
        sm.getChangeablePlanes(name, planes.data(), &capacity);
        std::string header;
        bool aircraft = false, weapon = false;
        if (sm.readMissionFileHeader(file, header, aircraft, weapon)) {
            t->loadData(sm.resolveMissionPath(file));
            const int32_t brief = t->openTable("MissionBriefText", false);
            if (brief > 0) {
                t->addColumn(brief, "Title");
                t->addColumn(brief, "Text");
                t->loadRecords(brief);
            }
            sm.makeBriefingRtf(header);
            t->releaseGroup("Mission");
        }
        sm.removeMission(name);
    }
    return 0;
}
