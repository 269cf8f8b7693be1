// The tables writer tool: its files are read back by the program's own readers.
#include <gtest/gtest.h>

#include "TablesGenerator.h"
#include "TablesTestUtil.h"
#include "kernel/FileStamp.h"
#include "tables/TablesManager.h"

using namespace tablestest;

TEST(TablesGenerator, SampleTablesLoadThroughTheManager) {
    ScratchDir out("tblgen");
    ASSERT_TRUE(std::filesystem::create_directories(out.file("Pilots")));
    ReplacementWatch pilots(out.file("Pilots"));
    TablesGenerator gen;
    ASSERT_TRUE(gen.generate(VEXA_SOURCE_DIR "/data/tables", out.file(""))) << gen.error();
    // With the sample missions Single1, Radar1, Tanker1 and Tower1, the two training missions,
    // the campaigns' seven (IronWatch1 and 2, Canyon1 and 2, Vietnam1 and 2, Gulf1), the quick
    // missions' nine (QmeDefault, two Nellis bases, six targets), the user mission NightRaid in
    // its own folder, the multiplayer screens' four all-out-war and two special missions, and
    // Multi16.
    EXPECT_EQ(gen.written().size(), 36u);
    EXPECT_EQ(pilots.counts()["Demo.ini"], 1);  // a stamped file is written once, stamp included

    LogCapture log;
    TablesManager tm(out.file("Resource/Missions/TablesStruct.ini"));
    EXPECT_TRUE(tm.structureLoaded());
    EXPECT_TRUE(tm.loadData(out.file("Resource/Missions/admin.ini")));
    EXPECT_TRUE(tm.loadData(out.file("Resource/Missions/Simulation.ini")));
    EXPECT_TRUE(tm.loadData(out.file("Pilots/Demo.ini")));
    EXPECT_TRUE(tm.loadData(out.file("Resource/Missions/Single1.pms")));
    tm.releaseGroup("Mission");
    EXPECT_TRUE(tm.loadGroupData(out.file("Resource/Missions/Ume/NightRaid.pms"), "Mission"));
    EXPECT_FALSE(log.contains("WARNING")) << (log.lines().empty() ? "" : log.lines().front());
    for (const char* f : {"Resource/Missions/admin.ini", "Pilots/Master/Player.ini", "Pilots/Demo.ini"})
        EXPECT_TRUE(verifyStamp(out.file(f))) << f;
    EXPECT_FALSE(verifyStamp(out.file("Resource/Missions/Simulation.ini")));

    int32_t h = tm.openTable("PlayerData");
    for (const char* c : {"PilotName", "DefaultPilotForLogin", "RankPtr"}) tm.addColumn(h, c);
    ASSERT_EQ(tm.loadRecords(h), 1);
    int32_t v = tm.findRecordIntInTable("PlayerData", "DefaultPilotForLogin", 1);
    std::string name, rank;
    EXPECT_TRUE(tm.getStringByName(v, "PilotName", 0, name));
    EXPECT_TRUE(tm.getStringByName(v, "RankPtr", 0, rank));
    EXPECT_EQ(name, "Demo");
    EXPECT_EQ(rank, "2nd Lt");
    std::string list = slurp(out.file("Resource/Simulation/TableLIST.ibx"));
    EXPECT_NE(list.find("[StandardLoad]\r\ntable0=Campaign\r\n"), std::string::npos);

    // Files newer than the sources (the program's own saves) are kept.
    TablesGenerator again;
    ASSERT_TRUE(again.generate(VEXA_SOURCE_DIR "/data/tables", out.file("")));
    EXPECT_TRUE(again.written().empty());
}

// The radar sample: the player's F16 head on to a MiG-29 6 km north, a radar site 20 km north.
TEST(TablesGenerator, RadarSampleMission) {
    ScratchDir out("tblgen_radar");
    ASSERT_TRUE(std::filesystem::create_directories(out.file("Pilots")));
    TablesGenerator gen;
    ASSERT_TRUE(gen.generate(VEXA_SOURCE_DIR "/data/tables", out.file(""))) << gen.error();
    LogCapture log;
    TablesManager tm(out.file("Resource/Missions/TablesStruct.ini"));
    ASSERT_TRUE(tm.loadData(out.file("Resource/Missions/Simulation.ini")));
    ASSERT_TRUE(tm.loadData(out.file("Resource/Missions/Radar1.pms")));
    EXPECT_FALSE(log.contains("WARNING")) << (log.lines().empty() ? "" : log.lines().front());
    const int32_t h = tm.openTable("Entity");
    for (const char* c : {"Name", "BaseObjectPtr", "BrainPtr", "X", "Y", "Z", "Heading", "BrainControlled"})
        tm.addColumn(h, c);
    ASSERT_EQ(tm.loadRecords(h), 3);
    struct Row {
        const char* name;
        const char* base;
        const char* brain;
        float x, y, z, heading;
        bool brainControlled;
    } rows[] = {{"Austin1", "F16", "CAP", 110000, 116000, 3000, 0, false},
                {"Fulcrum1", "MiG29", "CAP", 110000, 130000, 3000, 180, true},
                {"FanSong", "SA-2", "none", 110000, 136000, 0, 0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int32_t v = -1;
        for (int32_t i = 0; i < 3; ++i) {
            std::string name;
            if (tm.getStringByName(h, "Name", i, name) && name == r.name) v = i;
        }
        ASSERT_GE(v, 0);
        std::string base, brain;
        float x = 0, y = 0, z = 0, heading = -1;
        bool controlled = !r.brainControlled;
        EXPECT_TRUE(tm.getStringByName(h, "BaseObjectPtr", v, base));
        EXPECT_TRUE(tm.getStringByName(h, "BrainPtr", v, brain));
        EXPECT_TRUE(tm.getFloatByName(h, "X", v, x));
        EXPECT_TRUE(tm.getFloatByName(h, "Y", v, y));
        EXPECT_TRUE(tm.getFloatByName(h, "Z", v, z));
        EXPECT_TRUE(tm.getFloatByName(h, "Heading", v, heading));
        EXPECT_TRUE(tm.getBoolByName(h, "BrainControlled", v, controlled));
        EXPECT_EQ(base, r.base);
        EXPECT_EQ(brain, r.brain);
        EXPECT_FLOAT_EQ(x, r.x);
        EXPECT_FLOAT_EQ(y, r.y);
        EXPECT_FLOAT_EQ(z, r.z);
        EXPECT_FLOAT_EQ(heading, r.heading);
        EXPECT_EQ(controlled, r.brainControlled);
    }
    // The site is a radar SAM of type code 342; the player starts with 3000 fuel; the mission list
    // names the file.
    auto cell = [&tm](const char* table, const char* keyColumn, const char* key, const char* column) {
        const int32_t t = tm.openTable(table);
        tm.addColumn(t, keyColumn);
        tm.addColumn(t, column);
        const int32_t n = tm.loadRecords(t);
        std::string value = "?";
        for (int32_t i = 0; i < n; ++i) {
            std::string k;
            if (tm.getStringByName(t, keyColumn, i, k) && k == key) {
                int32_t number = 0;
                if (!tm.getStringByName(t, column, i, value) && tm.getLongByName(t, column, i, number))
                    value = std::to_string(number);
            }
        }
        tm.closeHandle(t);
        return value;
    };
    EXPECT_EQ(cell("BaseObject", "Name", "SA-2", "ObjectType"), "RadarSam");
    EXPECT_EQ(cell("BaseObject", "Name", "SA-2", "ObjectSubType"), "SA2Radar");
    EXPECT_EQ(cell("Loadout", "EntityName", "Austin1", "Fuel"), "3000");
    ASSERT_TRUE(tm.loadData(out.file("Resource/Missions/admin.ini")));
    EXPECT_EQ(cell("MissionList", "Name", "Radar1", "MissionFileName"), "Radar1.pms");
}

TEST(TablesGenerator, SchemaMistakesAreRefused) {
    const char* bad[] = {
        "T\tAdmin\tA\tint\t\t1\nT\t@key\tA\n",        // empty default
        "T\tAdmin\tA\tint\t1,2\t1\nT\t@key\tA\n",     // a separator in the default
        "T\tAdmin\tA\tint\t0\t1\nT\t@key\tB\n",       // key column missing
        "T\tAdmin\tA\tint\t0\t1\n",                   // no key line
        "T\tAdmin\tA\tint\t0\t1\nT\tPlayer\tB\tint\t0\t1\nT\t@key\tA\n",  // two groups
    };
    for (const char* schema : bad) {
        TablesGenerator gen;
        EXPECT_FALSE(gen.parseSchema(schema)) << schema;
        EXPECT_FALSE(gen.error().empty());
    }
    ScratchDir src("tblgen_src");
    spit(src.file("schema.txt"), "T\tAdmin\tA\tNope:X\tnone\t1\nT\t@key\tA\n");  // reference to nothing
    TablesGenerator gen;
    EXPECT_FALSE(gen.generate(src.file(""), src.file("out")));
}
