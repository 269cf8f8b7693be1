// The tables library: file format, load and save, column checks, API failures and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/stat.h>

#include "TablesLib/TablesDB/FileInterface.h"
#include "TablesLib/TablesDB/Table.h"
#include "TablesLib/TablesDB/TablesDB.h"
#include "TablesLib/TablesDB/TablesDBAPI.h"
#include "TablesLib/TablesDB/TablesMessage.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "TablesTestUtil.h"
#include "platform/sys.h"

using namespace tablestest;

namespace {

TablesDB& db() { return TablesDB::instance(); }

std::string recordValues(const std::string& table, int position) {
    Table* t = db().lookupTable(table);
    if (!t || position >= t->recordCount()) return "<none>";
    return t->records[size_t(position)]->toString();
}

}  // namespace

TEST(TablesFile, WriterFormRoundTripsByteForByte) {
    ScratchDir dir("roundtrip");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    std::string player = dir.fixture("player.ini");
    std::string admin = dir.fixture("admin.ini");
    ASSERT_TRUE(api.loadData(player.c_str()));
    ASSERT_TRUE(api.loadData(admin.c_str()));
    // Tables are kept sorted by name; handles elsewhere follow the file's order.
    ASSERT_EQ(db().tablesList.size(), 3u);
    EXPECT_EQ(db().tablesList[0]->name, "Campaign");
    EXPECT_EQ(db().lookupTable("wingman")->tableStruct.columns[0].referencedTable, db().lookupTable("Pilot"));

    ASSERT_TRUE(api.saveFile(dir.file("p2.ini").c_str(), "Player"));
    EXPECT_EQ(slurp(dir.file("p2.ini")), slurp(VEXA_TEST_DATA "/tables/player.ini"));
    // The group's own file is the one its first table was last written to.
    ASSERT_TRUE(api.saveFileByGroup("Admin"));
    EXPECT_EQ(slurp(admin), slurp(VEXA_TEST_DATA "/tables/admin.ini"));

    // A whole-database save is also a structure file.
    ASSERT_TRUE(api.saveFile(dir.file("all.ini").c_str(), ""));
    ASSERT_TRUE(api.initFromFile(dir.file("all.ini").c_str()));
    EXPECT_EQ(db().tablesList.size(), 3u);
    EXPECT_EQ(db().lookupTable("Pilot")->recordCount(), 0);
}

TEST(TablesFile, DataFileWithoutAColumnGetsItsDefaultOnSave) {
    ScratchDir dir("addition");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    LogCapture log;
    EXPECT_FALSE(api.loadData(dir.fixture("player_old.ini").c_str()));
    EXPECT_TRUE(log.contains("WARNING: columnNumber by string not found: \"Rating\" at table \"Pilot\""));
    EXPECT_TRUE(log.contains("WARNING: Addition column \"Rating\" for table \"Pilot\"."));
    ASSERT_TRUE(api.saveFile(dir.file("out.ini").c_str(), "Player"));
    std::string out = slurp(dir.file("out.ini"));
    EXPECT_NE(out.find("Column3Prop=Rating,float,0.5,1,1,Score\r\nKey=0|\r\n"
                       "Record00=Smith|12|1|0.5\r\nRecord01=Jones|0|0|0.5\r\n"),
              std::string::npos)
        << out;
}

// Names are found through an index: a second structure of as many tables, other names and
// other columns, must leave nothing of the first findable.
TEST(TablesFile, LookupsFollowAReplacedStructure) {
    ScratchDir dir("relist");
    TablesDBAPI api;
    spit(dir.file("a.ini"), crlf({"[Tables]", "Table00=Alpha", "Table01=Beta", "[Alpha]", "Group=Mission",
                                  "Column0Prop=Name,int,0,1", "Key=0|", "[Beta]", "Group=Mission",
                                  "Column0Prop=Size,int,0,1", "Column1Prop=Name,int,0,1", "Key=0|"}));
    spit(dir.file("b.ini"), crlf({"[Tables]", "Table00=Gamma", "Table01=beta", "[Gamma]", "Group=Mission",
                                  "Column0Prop=Speed,int,0,1", "Key=0|", "[beta]", "Group=Mission",
                                  "Column0Prop=Name,int,0,1", "Column1Prop=Kind,int,0,1", "Key=0|"}));
    ASSERT_TRUE(api.initFromFile(dir.file("a.ini").c_str()));
    ASSERT_NE(db().lookupTable("ALPHA"), nullptr);
    EXPECT_EQ(db().lookupTable("beta")->tableStruct.findColumn("NAME"), 1);
    ASSERT_TRUE(api.initFromFile(dir.file("b.ini").c_str()));
    EXPECT_EQ(db().lookupTable("Alpha"), nullptr);
    ASSERT_NE(db().lookupTable("gamma"), nullptr);
    EXPECT_EQ(db().lookupTable("gamma")->name, "Gamma");
    const TableStruct& beta = db().lookupTable("BETA")->tableStruct;
    EXPECT_EQ(beta.findColumn("name"), 0);
    EXPECT_EQ(beta.findColumn("Kind"), 1);
    EXPECT_EQ(beta.findColumn("Size"), -1);
}

// A duplicate is a repeated key: of one column, or of every key column together.
TEST(TablesFile, DuplicateKeysOfOneAndOfTwoColumns) {
    ScratchDir dir("duplicates");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    struct Case {
        std::vector<std::string> records;  // Pilot's (key Name) then Wingman's (key Leader and Position)
        bool clean;
        const char* duplicate;
    } cases[] = {
        {{"Pilot:Smith|1|1|0.5", "Pilot:smith|1|1|0.5", "Wingman:Smith|1", "Wingman:Smith|2"}, true, nullptr},
        {{"Pilot:Smith|1|1|0.5", "Pilot:Smith|2|0|0.5"}, false, "WARNING: Duplicate record \"Smith|2|0|0.5\" at table \"Pilot\" !"},
        {{"Pilot:Smith|1|1|0.5", "Wingman:Smith|2", "Wingman:Smith|2"}, false, "WARNING: Duplicate record \"Smith|2\" at table \"Wingman\" !"},
        // A value holding the separator of a joined key does not pass for another pair.
        {{"Pilot:a|1|1|0.5", "Pilot:a:1|1|1|0.5", "Wingman:a|11", "Wingman:a:1|1"}, true, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {header("Tables"), "Table00=Pilot", "Table01=Wingman"};
        for (const char* table : {"Pilot", "Wingman"}) {
            lines.push_back(header(table));
            lines.push_back("Group=Player");
            if (std::string(table) == "Pilot")
                lines.insert(lines.end(), {"Column0Prop=Name,string,New pilot,1,0,?", "Column1Prop=Missions,int,0,1,0,?",
                                           "Column2Prop=Active,bool,1,0,0,?", "Column3Prop=Rating,float,0.5,1,1,Score", "Key=0|"});
            else
                lines.insert(lines.end(), {"Column0Prop=Leader,Pilot:Name,New pilot,1,0,?", "Column1Prop=Position,int,1,1,0,?",
                                           "Key=0|1|"});
            int n = 0;
            for (const std::string& r : c.records)
                if (r.rfind(std::string(table) + ":", 0) == 0)
                    lines.push_back(tdb::numberedKey("Record", n++, 2) + "=" + r.substr(std::strlen(table) + 1));
        }
        spit(dir.file("d.ini"), crlf(lines));
        api.releaseGroup("Player");
        LogCapture log;
        EXPECT_EQ(api.loadData(dir.file("d.ini").c_str()), c.clean) << c.records[1];
        if (c.duplicate) EXPECT_TRUE(log.contains(c.duplicate)) << c.records[1];
        else EXPECT_FALSE(log.contains("Duplicate record")) << c.records[1];
    }
}

TEST(TablesFile, ReaderEdgeCases) {
    ScratchDir dir("edges");
    TablesDBAPI api;
    auto structure = [&](const std::vector<std::string>& lines) {
        spit(dir.file("s.ini"), crlf(lines));
        return api.initFromFile(dir.file("s.ini").c_str());
    };

    // Section and key names ignore case; a header needs no underscores; a line feed alone ends a line.
    spit(dir.file("s.ini"), "[tables]\nTABLE00=T\n[T];x\ngroup=Mission\nCOLUMN0PROP=A,int,0,1\nkey=0|\n");
    ASSERT_TRUE(api.initFromFile(dir.file("s.ini").c_str()));
    ASSERT_NE(db().lookupTable("t"), nullptr);
    EXPECT_EQ(db().lookupTable("T")->group, "Mission");

    // A list starts at 0: a first key numbered 1 lists nothing.
    EXPECT_TRUE(structure({"[Tables]", "Table01=T", "[T]", "Group=Mission", "Column0Prop=A,int,0,1", "Key=0|"}));
    EXPECT_TRUE(db().tablesList.empty());

    // A header with a leading blank is no header.
    LogCapture log;
    EXPECT_FALSE(structure({" [Tables]", "Table00=T"}));
    EXPECT_TRUE(log.contains("ERROR: Section Tables not found at file "));
    EXPECT_TRUE(log.contains("ERROR: Crash at init from file \""));

    // Column10Prop follows Column9Prop; an empty default shifts the tokens and loses "visible".
    std::vector<std::string> lines = {"[Tables]", "Table00=T", "[T]", "Group=Mission"};
    for (int i = 0; i < 11; ++i) lines.push_back("Column" + std::to_string(i) + "Prop=C" + std::to_string(i) + ",int,0,1");
    lines.push_back("Key=3|x|1|");
    log.clear();
    EXPECT_TRUE(structure(lines));
    EXPECT_EQ(db().lookupTable("T")->tableStruct.columnCount(), 11);
    // The key names column 3, a non-number (0) and column 1: all are in range here.
    EXPECT_EQ(db().lookupTable("T")->tableStruct.key, (std::vector<int>{3, 0, 1}));

    log.clear();
    EXPECT_FALSE(structure({"[Tables]", "Table00=T", "[T]", "Group=Mission", "Column0Prop=A,string,,1",
                            "Column1Prop=B,int,0,1", "Key=7|x|1|"}));
    EXPECT_TRUE(log.contains("ERROR: Invalid token for _Visible"));
    EXPECT_TRUE(log.contains("WARNING: Wrong key \"7\" from KeyString \"7|x|1|\" at table \"T\""));
    EXPECT_TRUE(log.contains("ERROR: TableStruct loading error at table \"T\""));
    EXPECT_TRUE(log.contains("ERROR: failed to load table \"T\""));
    EXPECT_EQ(db().lookupTable("T")->tableStruct.columns[0].defaultValue, "1");
    EXPECT_EQ(db().lookupTable("T")->tableStruct.key, (std::vector<int>{0, 1}));

    // Records: "=" stays in the value, "||" holds no empty value, Record100 follows Record99,
    // and a line longer than the line limit is read as several lines: the rest is no record,
    // which fails the load, and the records after it are still read.
    ASSERT_TRUE(structure({"[Tables]", "Table00=T", "[T]", "Group=Mission", "Column0Prop=A,string,-,1",
                           "Column1Prop=B,string,-,1", "Key=0|"}));
    std::vector<std::string> data = {"[Tables]", "Table00=T", "[T]", "Group=Mission", "Column0Prop=A,string,-,1",
                                      "Column1Prop=B,string,-,1", "Key=0|"};
    for (int i = 0; i < 101; ++i) {
        std::string k = i < 10 ? "0" + std::to_string(i) : std::to_string(i);
        data.push_back("Record" + k + "=r" + std::to_string(i) + (i == 0 ? "||x=y" : "|v"));
    }
    data.push_back("Record101=" + std::string(FileInterface::kMaxLine + 100, 'z') + "|end");
    data.push_back("Record102=after|long");
    spit(dir.file("d.ini"), crlf(data));
    log.clear();
    EXPECT_FALSE(api.loadData(dir.file("d.ini").c_str()));
    EXPECT_TRUE(log.contains("line 110: not a record of table \"T\""));
    Table* t = db().lookupTable("T");
    ASSERT_EQ(t->recordCount(), 103);
    EXPECT_EQ(recordValues("T", 0), "r0|x=y");
    EXPECT_EQ(recordValues("T", 100), "r100|v");
    EXPECT_EQ(t->records[101]->values[0].size(), FileInterface::kMaxLine - 10u);
    EXPECT_EQ(recordValues("T", 102), "after|long");
}

// Blank lines and numbering gaps are noted, and every record of the file is kept in file order,
// so the next save loses none; a missing file or a folder is not loaded.
TEST(TablesFile, IrregularRecordLinesKeepTheirRecords) {
    ScratchDir dir("irregular");
    TablesDBAPI api;
    const std::vector<std::string> head = {"[Tables]", "Table00=T", "[T]", "Group=Mission", "Column0Prop=A,string,-,1",
                                           "Key=0|"};
    spit(dir.file("s.ini"), crlf(head));
    ASSERT_TRUE(api.initFromFile(dir.file("s.ini").c_str()));
    std::vector<std::string> data = head;
    for (const char* line : {"Record00=a", "", "Record01=b", "Record05=c", "Record02=d", "", "Record04=e"})
        data.push_back(line);
    spit(dir.file("d.ini"), crlf(data));
    LogCapture log;
    EXPECT_TRUE(api.loadData(dir.file("d.ini").c_str()));
    EXPECT_EQ(db().lookupTable("T")->recordCount(), 5);
    EXPECT_EQ(recordValues("T", 2), "c");
    EXPECT_EQ(recordValues("T", 4), "e");
    EXPECT_TRUE(log.contains("d.ini\" line 8: blank line in table \"T\" skipped"));
    EXPECT_TRUE(log.contains("line 10: \"Record05\" where \"Record02\" was next"));
    ASSERT_TRUE(api.saveFile(dir.file("d.ini").c_str(), "Mission"));
    const std::string saved = slurp(dir.file("d.ini"));
    EXPECT_NE(saved.find("Record00=a\r\nRecord01=b\r\nRecord02=c\r\nRecord03=d\r\nRecord04=e\r\n"), std::string::npos)
        << saved;

    // A line that is no record: logged, the load fails, the records around it stay.
    db().releaseGroup("Mission");
    data = head;
    for (const char* line : {"Record00=a", "garbage", "Record01=b"}) data.push_back(line);
    spit(dir.file("d.ini"), crlf(data));
    log.clear();
    EXPECT_FALSE(api.loadData(dir.file("d.ini").c_str()));
    EXPECT_TRUE(log.contains("line 8: not a record of table \"T\": \"garbage\""));
    EXPECT_EQ(db().lookupTable("T")->recordCount(), 2);

    // Nothing to read is no load, with one line saying why.
    std::filesystem::create_directory(dir.file("folder.ini"));
    for (const auto& [file, why] : {std::pair{dir.file("missing.ini"), "the file does not exist"},
                                    std::pair{dir.file("folder.ini"), "it is not a regular file"}}) {
        log.clear();
        EXPECT_FALSE(api.loadData(file.c_str())) << file;
        EXPECT_EQ(log.count("Can't read data file"), 1u) << file;
        EXPECT_TRUE(log.contains(why)) << file;
        EXPECT_FALSE(api.initFromFile(file.c_str())) << file;
    }
}

TEST(TablesFile, ColumnTypesAndValueChecks) {
    ScratchDir dir("types");
    TablesDBAPI api;
    LogCapture log;
    spit(dir.file("s.ini"),
         crlf({header("Tables"), "Table00=Base", "Table01=Use", "Table02=Bad", header("Base"), "Group=Simulation",
               "Column0Prop=Name,string,-,1", "Column1Prop=Kind,int,0,1", "Key=0|", header("Use"), "Group=Simulation",
               "Column0Prop=Kind,Base,none,1", "Column1Prop=Other,Base,none,1", "Column2Prop=N,int,x,1",
               "Column3Prop=F,float,0.000000,1", "Column4Prop=B,bool,true,1", "Key=0|", header("Bad"),
               "Group=Simulation", "Column0Prop=R,Base:Nope,none,1", "Column1Prop=S,String,none,1", "Key=0|"}));
    EXPECT_FALSE(api.initFromFile(dir.file("s.ini").c_str()));
    const TableStruct& use = db().lookupTable("Use")->tableStruct;
    // A table name alone binds the column of the same name, and the type text says so.
    EXPECT_EQ(use.columns[0].typeText, "Base:Kind");
    EXPECT_EQ(use.columns[0].referencedColumn, 1);
    EXPECT_TRUE(log.contains("WARNING: Column type \"Base\" changed to \"Base:Kind\""));
    // Without such a column: the first column, with two warnings.
    EXPECT_EQ(use.columns[1].typeText, "Base:Name");
    EXPECT_TRUE(log.contains("WARNING: ReferencedColumn \"Other\" not found. Changed to \"Name\""));
    // Bad number defaults become "0"; "0.000000" is a valid float zero.
    EXPECT_EQ(use.columns[2].defaultValue, "0");
    EXPECT_EQ(use.columns[3].defaultValue, "0.000000");
    EXPECT_EQ(use.columns[4].defaultValue, "0");
    // A missing referenced column makes a string column and fails the check.
    const TableStruct& bad = db().lookupTable("Bad")->tableStruct;
    EXPECT_EQ(bad.columns[0].typeText, "string");
    EXPECT_TRUE(log.contains("ERROR: Invalid column type \"Base:Nope\". This type changed to string"));

    struct Case {
        int type;
        const char* value;
        bool valid;
    } cases[] = {
        {kColumnInt, "0", true},      {kColumnInt, "12", true},     {kColumnInt, "12abc", true},
        {kColumnInt, "abc", false},   {kColumnInt, "00", false},    {kColumnFloat, "0", true},
        {kColumnFloat, "-0.000000", true}, {kColumnFloat, "0.", true}, {kColumnFloat, "-0.", true}, {kColumnFloat, "0.25", true}, {kColumnFloat, "x", false},
        {kColumnFloat, "nan", false}, {kColumnBool, "1", true},     {kColumnBool, "2", false},
        {kColumnBool, "true", false}, {kColumnString, "a|b", false}, {kColumnString, "a b", true},
    };
    for (const Case& c : cases) {
        ColumnProp column;
        column.name = "C";
        column.columnType = c.type;
        EXPECT_EQ(column.validateValue(c.value, "T"), c.valid) << c.type << " " << c.value;
    }
}

TEST(TablesFile, DataFileProblemsAreReported) {
    ScratchDir dir("problems");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    LogCapture log;
    spit(dir.file("d.ini"),
         crlf({header("Tables"), "Table00=Ghost", "Table01=Pilot", header("Pilot"), "Group=Player",
               "Column0Prop=Name,string,New pilot,1,0,?", "Column1Prop=Old,int,0,1", "Column2Prop=Missions,int,0,1",
               "Key=0|", "Record00=Smith|9|abc", "Record01=Smith|1|2|3|4", "Record02=Jones|1|5"}));
    EXPECT_FALSE(api.loadData(dir.file("d.ini").c_str()));
    EXPECT_TRUE(log.contains("ERROR: Can't find table name \"Ghost\" in TablesList"));
    EXPECT_TRUE(log.contains("WARNING: Table \"Ghost\" is going to be removed from file \""));
    EXPECT_TRUE(log.contains("WARNING: columnNumber by string not found: \"Old\" at table \"Pilot\""));
    EXPECT_TRUE(log.contains("WARNING: Deletion column \"Old\" for table \"Pilot\"."));
    EXPECT_EQ(log.count("WARNING: Column \"Old\" removed for table \"Pilot\""), 3u);
    EXPECT_TRUE(log.contains("ERROR: too many tokens at record Smith|1|2|3|4 for table \"Pilot\""));
    EXPECT_TRUE(log.contains("ERROR: failed to analyze RecordKey \"Record01\" with string: \"Smith|1|2|3|4\""));
    // Values that were placed before the extra pieces stay.
    EXPECT_EQ(recordValues("Pilot", 1), "Smith|2|1|0.5");

    // Loaded again without releasing: every record is there twice and reported as a duplicate.
    log.clear();
    api.releaseGroup("Player");
    std::string player = dir.fixture("player.ini");
    EXPECT_TRUE(api.loadData(player.c_str()));
    EXPECT_FALSE(api.loadData(player.c_str()));
    EXPECT_TRUE(log.contains("WARNING: Duplicate record \"Smith|12|1|0.75\" at table \"Pilot\" !"));
    EXPECT_EQ(db().lookupTable("Pilot")->recordCount(), 6);

    // Bad values are repaired to the column default with one plain line per record.
    log.clear();
    api.releaseGroup("");
    spit(dir.file("r.ini"), crlf({header("Tables"), "Table00=Pilot", header("Pilot"), "Group=Player",
                                  "Column0Prop=Name,string,New pilot,1,0,?", "Column1Prop=Missions,int,0,1,0,?",
                                  "Column2Prop=Active,bool,1,0,0,?", "Column3Prop=Rating,float,0.5,1,1,Score",
                                  "Key=0|", "Record00=Smith|0|yes|0.5"}));
    EXPECT_FALSE(api.loadData(dir.file("r.ini").c_str()));
    EXPECT_TRUE(log.contains("Error at table \"Pilot\": Checking value record \"Smith|0|1|0.5\"."));
}

// Each table's column list is read over the one read before it: a shorter list after a longer
// one, in another order and letter case, maps and reports only the columns of its own file.
TEST(TablesFile, EachFileMapsItsOwnColumns) {
    ScratchDir dir("columns");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    spit(dir.file("long.ini"), crlf({header("Tables"), "Table00=Pilot", header("Pilot"), "Group=Player",
                                     "Column0Prop=Name,string,New pilot,1,0,?", "Column1Prop=Missions,int,0,1,0,?",
                                     "Column2Prop=Active,bool,1,0,0,?", "Column3Prop=Rating,float,0.5,1,1,Score",
                                     "Column4Prop=Extra,int,0,1,0,?", "Key=0|", "Record00=Smith|3|0|0.25|7"}));
    spit(dir.file("short.ini"), crlf({header("Tables"), "Table00=Pilot", header("Pilot"), "Group=Player",
                                      "Column0Prop=RATING,float,0.5,1,1,Score", "Column1Prop=Name,string,New pilot,1,0,?",
                                      "Key=1|", "Record00=0.75|Jones"}));
    LogCapture log;
    EXPECT_FALSE(api.loadData(dir.file("long.ini").c_str()));
    EXPECT_EQ(recordValues("Pilot", 0), "Smith|3|0|0.25");
    EXPECT_EQ(log.count("WARNING: Deletion column \"Extra\" for table \"Pilot\"."), 1u);
    EXPECT_FALSE(log.contains("Addition column"));

    log.clear();
    api.releaseGroup("Player");
    EXPECT_FALSE(api.loadData(dir.file("short.ini").c_str()));
    EXPECT_EQ(recordValues("Pilot", 0), "Jones|0|1|0.75");
    for (const char* missing : {"Missions", "Active"}) {
        EXPECT_EQ(log.count(std::string("WARNING: columnNumber by string not found: \"") + missing +
                            "\" at table \"Pilot\""),
                  1u);
        EXPECT_EQ(log.count(std::string("WARNING: Addition column \"") + missing + "\" for table \"Pilot\"."), 1u);
    }
    EXPECT_EQ(log.count("Addition column"), 2u);
    EXPECT_FALSE(log.contains("Deletion column"));

    // Lines read before are kept only while unchanged: a changed line maps anew, and a faulty
    // one is parsed and reported at every read.
    auto pilotFile = [&](const char* name, const char* second, const char* record) {
        spit(dir.file(name), crlf({header("Tables"), "Table00=Pilot", header("Pilot"), "Group=Player",
                                   "Column0Prop=Name,string,New pilot,1,0,?", second, "Key=0|", record}));
        api.releaseGroup("Player");
        log.clear();
        api.loadData(dir.file(name).c_str());
    };
    pilotFile("missions.ini", "Column1Prop=Missions,int,0,1,0,?", "Record00=Jones|7");
    EXPECT_EQ(recordValues("Pilot", 0), "Jones|7|1|0.5");
    pilotFile("active.ini", "Column1Prop=Active,bool,1,0,0,?", "Record00=Jones|0");
    EXPECT_EQ(recordValues("Pilot", 0), "Jones|0|0|0.5");
    for (int read = 0; read < 2; ++read) {
        pilotFile("bad.ini", "Column1Prop=Active", "Record00=Jones|0");
        EXPECT_EQ(log.count("ERROR: Invalid token for _DefaultValue"), 1u) << read;
        EXPECT_EQ(log.count("ERROR: Old TableStruct loading error at table \"Pilot\""), 1u) << read;
        EXPECT_EQ(recordValues("Pilot", 0), "<none>");
    }

    // A structure naming a column twice: the file's column stands for the first of them, and
    // neither is reported as missing from the file.
    spit(dir.file("twice.ini"), crlf({header("Tables"), "Table00=Pilot", header("Pilot"), "Group=Player",
                                      "Column0Prop=Name,string,none,1,0,?", "Column1Prop=NAME,string,none,1,0,?",
                                      "Key=0|"}));
    ASSERT_TRUE(api.initFromFile(dir.file("twice.ini").c_str()));
    pilotFile("one.ini", "Column1Prop=Other,int,0,1,0,?", "Record00=Jones|3");
    EXPECT_EQ(recordValues("Pilot", 0), "Jones|none");
    EXPECT_FALSE(log.contains("Addition column"));
    EXPECT_EQ(log.count("WARNING: Deletion column \"Other\" for table \"Pilot\"."), 1u);
}

TEST(TablesText, NumberedKeys) {
    struct Case {
        const char* prefix;
        int n;
        int minDigits;
        const char* suffix;
        const char* key;
    };
    for (const Case& c : {Case{"Record", 0, 2, "", "Record00"}, Case{"Record", 123, 2, "", "Record123"},
                          Case{"Column", 7, 1, "Prop", "Column7Prop"}, Case{"Table", -3, 2, "", "Table-03"},
                          Case{"X", INT_MIN, 1, "", "X-2147483648"}}) {
        EXPECT_EQ(tdb::numberedKey(c.prefix, c.n, c.minDigits, c.suffix), c.key);
        tdb::KeyBuffer buffer;
        EXPECT_EQ(tdb::numberedKey(buffer, c.prefix, c.n, c.minDigits, c.suffix), c.key);
    }
    EXPECT_EQ(tdb::join({"a", std::string("bc"), std::string_view(""), "d"}), "abcd");
}

TEST(TablesApi, FailuresAreLoggedAndReturned) {
    ScratchDir dir("api");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    LogCapture log;

    EXPECT_EQ(api.findTable("Nope"), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Can't find table name \"Nope\" in TablesList"));
    EXPECT_TRUE(log.contains("ERROR: Invalid table name \"Nope\" - can't findTable"));

    Table* pilot = api.findTable("PILOT");
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(api.getRecord(pilot, 0), nullptr);
    EXPECT_TRUE(log.contains("ERROR: End of list for table \"Pilot\""));

    EXPECT_EQ(api.getColumnType("Pilot", "Active"), kOutputFlag);
    EXPECT_EQ(api.getColumnType("Wingman", "Leader"), kOutputRecordPos);
    log.clear();
    EXPECT_EQ(api.getColumnType("Pilot", "Nope"), -1);
    EXPECT_TRUE(log.contains("WARNING: columnNumber by string not found: \"Nope\" at table \"Pilot\""));
    EXPECT_TRUE(log.contains("ERROR: Can't getColumnType"));
    EXPECT_EQ(api.getColumnNumber("Pilot", "missions"), 1);
    // By number, and the silent lookup a cache makes first.
    log.clear();
    EXPECT_EQ(api.findColumn(pilot, "ACTIVE"), 2);
    EXPECT_EQ(api.getColumnType(pilot, 2), kOutputFlag);
    EXPECT_EQ(api.findColumn(pilot, "Nope"), -1);
    EXPECT_EQ(api.findColumn(nullptr, "Active"), -1);
    EXPECT_EQ(log.count("WARNING"), 0u);
    for (int bad : {-1, 4}) EXPECT_EQ(api.getColumnType(pilot, bad), -1);
    EXPECT_EQ(log.count("ERROR: Can't getColumnType"), 2u);

    Record* r = api.addRecord(pilot);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->toString(), "New pilot|0|1|0.5");
    int32_t twelve = 12;
    EXPECT_TRUE(api.setRecordData(r, "Missions", kOutputInt, &twelve));
    EXPECT_EQ(r->values[1], "12");
    float zero = 0.0f;
    EXPECT_TRUE(api.setRecordData(r, "Rating", kOutputFloat, &zero));
    EXPECT_EQ(r->values[3], "0.000000");
    float back = 1.0f;
    EXPECT_TRUE(api.getRecordData(r, 3, kOutputFloat, &back));
    EXPECT_EQ(back, 0.0f);
    log.clear();
    EXPECT_FALSE(api.setRecordData(r, "Missions", kOutputNone, &twelve));
    EXPECT_FALSE(api.setRecordData(r, "Missions", kOutputRecordPos, &twelve));
    EXPECT_EQ(log.count("ERROR: Invalid output type - can't setFieldData for table \"Pilot\""), 2u);
    EXPECT_FALSE(api.setRecordData(r, "Nope", kOutputInt, &twelve));
    EXPECT_TRUE(log.contains("ERROR: Invalid ColumnName \"Nope\" - can't setRecordData"));
    EXPECT_FALSE(api.getRecordData(r, 4, kOutputInt, &twelve));
    EXPECT_TRUE(log.contains("ERROR: Invalid ColumnNumber (4) - can't getRecordData (NumOfColumns: 4)"));
    EXPECT_FALSE(api.getRecordData(r, 0, 6, &twelve));

    // A string of 2500 characters is handed out as its first 2000.
    std::string longText(2500, 'a');
    EXPECT_TRUE(api.setRecordData(r, "Name", kOutputString, longText.c_str()));
    std::vector<char> out(2001, 'x');
    EXPECT_TRUE(api.getRecordData(r, 0, kOutputString, out.data()));
    EXPECT_EQ(std::strlen(out.data()), 2000u);

    // A value that would make the record longer than one line of the file is refused, so a
    // save can never write a record the reader would cut.
    std::string tooLong(FileInterface::kMaxLine, 'b');
    log.clear();
    EXPECT_FALSE(api.setRecordData(r, "Name", kOutputString, tooLong.c_str()));
    EXPECT_TRUE(log.contains("Value too long - can't setFieldData"));
    EXPECT_EQ(r->values[0], longText);

    // A reference reads as the position of the referenced record, -1 when there is none.
    Table* wing = api.findTable("Wingman");
    Record* w = api.addRecord(wing);
    EXPECT_TRUE(api.setRecordData(w, "Leader", kOutputString, longText.c_str()));
    int32_t position = 7;
    EXPECT_TRUE(api.getRecordData(w, 0, kOutputRecordPos, &position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(api.setRecordData(w, "Leader", kOutputString, "Nobody"));
    EXPECT_TRUE(api.getRecordData(w, 0, kOutputRecordPos, &position));
    EXPECT_EQ(position, -1);

    log.clear();
    EXPECT_FALSE(api.saveFileByGroup(nullptr));
    EXPECT_TRUE(log.contains("ERROR: Save Error: Cannot save by empty group."));
    EXPECT_TRUE(api.saveFileByGroup("Nope"));
    EXPECT_TRUE(log.contains("WARNING: SaveError: Group \"Nope\" not found."));
    EXPECT_TRUE(api.saveFileByGroup(""));  // kept: an empty group is reported but counts as saved
    // A group whose first table was never read or written has no file to go to.
    EXPECT_FALSE(api.saveFileByGroup("Player"));
    EXPECT_TRUE(log.contains("ERROR: Crash at save file by group \"Player\""));
}

TEST(TablesApi, SetterRefusesSeparatorsAndLineEnds) {
    ScratchDir dir("pipe");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    std::string player = dir.fixture("player.ini");
    ASSERT_TRUE(api.loadData(player.c_str()));
    Record* smith = api.getRecord(api.findTable("Pilot"), 0);
    LogCapture log;
    for (const char* bad : {"a|b", "a\r\nRecord09=x", "a\nb"}) {
        EXPECT_FALSE(api.setRecordData(smith, "Name", kOutputString, bad)) << bad;
    }
    EXPECT_EQ(log.count("ERROR: Invalid string value - can't setFieldData for table \"Pilot\""), 3u);
    ASSERT_TRUE(api.saveFileByGroup("Player"));
    EXPECT_EQ(slurp(player), slurp(VEXA_TEST_DATA "/tables/player.ini"));
}

TEST(TablesApi, FailedSaveKeepsTheOldFile) {
    ScratchDir dir("readonly");
    TablesDBAPI api;
    ASSERT_TRUE(api.initFromFile(dir.fixture("struct3.ini").c_str()));
    std::string admin = dir.fixture("admin.ini");
    ASSERT_TRUE(api.loadData(admin.c_str()));
    api.addRecord(api.findTable("Campaign"));
    ::chmod(admin.c_str(), 0444);
    LogCapture log;
    EXPECT_FALSE(api.saveFileByGroup("Admin"));
    EXPECT_TRUE(log.contains("ERROR: Can't open file \"" + admin + "\" for writing"));
    EXPECT_EQ(slurp(admin), slurp(VEXA_TEST_DATA "/tables/admin.ini"));
    EXPECT_FALSE(api.saveFile(dir.file("missing/x.ini").c_str(), "Admin"));
    EXPECT_EQ(db().lookupTable("Campaign")->dataFileName, admin);
}

TEST(TablesLog, LinesBannerAndErrorLevel) {
    CLTablesMessageHandler m("C:\\vexa\\src\\TablesDB\\Table.cpp", 60, "x", kTablesError);
    EXPECT_EQ(m.formatLine(), "Table.cpp (60): ERROR: x\n");
    EXPECT_EQ(CLTablesMessageHandler("src/Table.cpp", 7, "y", kTablesPlain).formatLine(), "src/Table.cpp (7): y\n");

    // A folder of its own, so targets running beside this test cannot add lines.
    ScratchDir dir("log");
    std::string previous = plat::sys::workingDir();
    ASSERT_TRUE(plat::sys::setWorkingDir(dir.file("")));
    TablesMessage::openLog();
    std::string banner = slurp(TablesMessage::kLogFileName);
    EXPECT_EQ(banner.rfind("TablesDB.lib: Error file Opened At ", 0), 0u);
    EXPECT_EQ(banner.substr(banner.size() - 68), std::string(66, '_') + "\r\n");
    EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 2);

    TablesMessage::resetErrorLevel();
    TablesMessage::log(kTablesWarning, "t.cpp", 1, "w");
    TablesMessage::log(kTablesError, "t.cpp", 2, "e");
    TablesMessage::log(kTablesWarning, "t.cpp", 3, "w");
    TablesMessage::log(kTablesPlain, "t.cpp", 4, "p");
    EXPECT_EQ(TablesMessage::errorLevel(), kTablesError);
    EXPECT_NE(slurp(TablesMessage::kLogFileName).find("t.cpp (2): ERROR: e\r\n"), std::string::npos);
    TablesMessage::resetErrorLevel();
    EXPECT_EQ(TablesMessage::errorLevel(), 0);
    plat::sys::setWorkingDir(previous);
    TablesMessage::openLog();
}
