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
    EXPECT_EQ(gen.written().size(), 7u);  // with the sample mission's Single1.pms
    EXPECT_EQ(pilots.counts()["Demo.ini"], 1);  // a stamped file is written once, stamp included

    LogCapture log;
    TablesManager tm(out.file("Resource/Missions/TablesStruct.ini"));
    EXPECT_TRUE(tm.structureLoaded());
    EXPECT_TRUE(tm.loadData(out.file("Resource/Missions/admin.ini")));
    EXPECT_TRUE(tm.loadData(out.file("Resource/Missions/Simulation.ini")));
    EXPECT_TRUE(tm.loadData(out.file("Pilots/Demo.ini")));
    EXPECT_TRUE(tm.loadData(out.file("Resource/Missions/Single1.pms")));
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
