// The tables manager: handles, caches, views, typed conversions, saving, and the refusals
// that keep bad calls and unsafe values out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "TablesLib/TablesDB/Table.h"
#include "TablesLib/TablesDB/TablesDB.h"
#include "TablesTestUtil.h"
#include "kernel/FileStamp.h"
#include "tables/ColumnValues.h"
#include "tables/StringScratchRing.h"
#include "tables/TablesManager.h"

using namespace tablestest;

namespace {

// Fixture whose tests start from a loaded structure and both data files, with no table opened yet.
// Tests overwrite, lock or delete these files, so they work on the paths that the scratch
// directory returns and compare against the originals under VEXA_TEST_DATA. The library behind the
// manager is reached through TablesDB::instance(), so its state is shared by whatever managers a
// test creates.
class TablesManagerTest : public ::testing::Test {
protected:
    // The structure comes first because the data files are read against it. A fatal failure here
    // makes gtest skip the test body, so the tests can use tm without checking it.
    void SetUp() override {
        structure = dir.fixture("struct3.ini");
        player = dir.fixture("player.ini");
        admin = dir.fixture("admin.ini");
        tm = std::make_unique<TablesManager>(structure);
        ASSERT_TRUE(tm->structureLoaded());
        ASSERT_TRUE(tm->loadData(player));
        ASSERT_TRUE(tm->loadData(admin));
    }
    // The flag is static and outlives the manager. Left set, it would turn the first
    // setMissionAdminDirty(true) of a later test into a call that releases nothing.
    void TearDown() override { TablesManager::setMissionAdminDirty(false); }

    // Opens a table with the given columns and loads it.
    int32_t open(const std::string& table, const std::vector<std::string>& columns) {
        // Columns are added between opening and loading, so the load knows which ones to cache.
        // Their order here fixes the indexes the tests use: for Pilot, Name is 0, Missions 1,
        // Active 2 and Rating 3.
        int32_t h = tm->openTable(table);
        for (const auto& c : columns) tm->addColumn(h, c);
        tm->loadRecords(h);
        return h;
    }
    int32_t openPilot() { return open("Pilot", {"Name", "Missions", "Active", "Rating"}); }

    // Declared before the manager, so it is constructed first and destroyed last.
    ScratchDir dir{"manager"};
    std::string structure, player, admin;
    std::unique_ptr<TablesManager> tm;
};

}  // namespace

TEST_F(TablesManagerTest, TableAndViewHandles) {
    // Table numbers start at 1 and follow the structure's list, and names match in either case. An
    // unknown name gives 0 here, while openTable reports it as -1.
    EXPECT_EQ(tm->findTable("Pilot"), 1);
    EXPECT_EQ(tm->findTable("wingman"), 2);
    EXPECT_EQ(tm->findTable("Campaign"), 3);
    EXPECT_EQ(tm->findTable("Nope"), 0);
    EXPECT_EQ(tm->readGroup("Campaign"), "Admin");

    // The group filter admits listed groups, or with the exclude flag all others.
    tm->addGroupFilter("Admin");
    EXPECT_EQ(tm->openTable("Pilot"), -1);
    EXPECT_EQ(tm->openTable("Campaign"), 3);
    EXPECT_EQ(tm->openTable("Pilot", true), 1);
    EXPECT_EQ(tm->openTable("Campaign", true), -1);
    tm->clearGroupFilter();
    // With the filter cleared, this -1 can come only from the unknown name.
    EXPECT_EQ(tm->openTable("Nope"), -1);

    int32_t pilot = openPilot();
    int32_t wing = open("Wingman", {"Leader", "Position"});
    int32_t camp = open("Campaign", {"Name", "Missions"});
    EXPECT_EQ(tm->recordCount(pilot), 3);
    // Column 2 is Active. Records 0 and 2 hold 1 and record 1 does not, so the view has two
    // entries. The search for "SMITH" below also shows that text is matched without regard to
    // case.
    int32_t v1 = tm->findRecordInt(pilot, 2, 1);
    int32_t v2 = tm->findRecordStringByName(wing, "Leader", "SMITH");
    EXPECT_EQ(v1, 2999);
    EXPECT_EQ(v2, 3000);
    EXPECT_EQ(tm->recordCount(v1), 2);
    EXPECT_EQ(tm->recordCount(v2), 2);
    tm->closeHandle(v2);
    // The number 3000, freed by closing v2, is handed out again, so a view handle kept after
    // closeHandle may later mean a different view.
    EXPECT_EQ(tm->findRecordIntInTable("Campaign", "Missions", 3), 3000);
    EXPECT_EQ(tm->recordCount(3000), 1);

    // Closing a table leaves the other handles as they were.
    tm->closeHandle(pilot);
    // A closed handle reports -1, which a caller can tell apart from an empty table's 0.
    EXPECT_EQ(tm->recordCount(pilot), -1);
    EXPECT_EQ(tm->recordCount(wing), 2);
    EXPECT_EQ(tm->recordCount(camp), 3);
    // A view over the closed table still reads what it saw.
    std::string name;
    // View position 1 is table record 2, because the inactive record 1 was left out of the view.
    EXPECT_TRUE(tm->getString(v1, 0, 1, name));
    EXPECT_EQ(name, "Brown");

    // Numbers come from the list up to its first gap.
    spit(dir.file("gap.ini"), crlf({header("Tables"), "Table00=A", "Table01=B", "Table03=C", header("A"),
                                    "Group=Mission", "Column0Prop=X,int,0,1", "Key=0|", header("B"), "Group=Mission",
                                    "Column0Prop=X,int,0,1", "Key=0|"}));
    TablesManager gap(dir.file("gap.ini"));
    EXPECT_EQ(gap.findTable("A"), 1);
    EXPECT_EQ(gap.findTable("B"), 2);
    EXPECT_EQ(gap.findTable("C"), 0);
}

TEST_F(TablesManagerTest, CacheWriteBackKeepsTheWriterForm) {
    int32_t pilot = openPilot();
    open("Wingman", {"Leader", "Position"});
    std::string rating;
    EXPECT_TRUE(tm->getString(pilot, 3, 1, rating));
    // A whole float keeps its trailing point in text form. The byte comparison below depends on
    // the writer keeping to the form of the original file.
    EXPECT_EQ(rating, "1.");
    // Writing the value already there still marks the table modified. Without it the save would
    // have nothing to write, and the comparison would not exercise the writer.
    ASSERT_TRUE(tm->setStringByName(pilot, "Name", 0, "Smith"));
    ASSERT_TRUE(tm->save(pilot, nullptr, false));
    EXPECT_EQ(slurp(player), slurp(VEXA_TEST_DATA "/tables/player.ini"));

    // An unmodified table saves nothing.
    tm->setStringByName(pilot, "Name", 0, "Changed");
    tm->setStringByName(pilot, "Name", 0, "Smith");
    ASSERT_TRUE(tm->save(pilot, dir.file("copy.ini").c_str(), false));
    ::chmod(player.c_str(), 0444);
    EXPECT_TRUE(tm->save(pilot, nullptr, false));
}

TEST(TablesColumnValues, TypedConversions) {
    // The setter gives the type coming in and the column's kind decides what is kept. For an int
    // column "12abc" gives 12, "abc" gives 0, and 2.9 and -2.9 are cut toward zero to 2 and -2.
    // NaN becomes 0. A bool column turns "2" into 1.
    struct Case {
        int32_t kind;
        const char* what;
        std::function<void(ColumnValues&)> write;
        const char* text;  // the value's text form afterwards
    } cases[] = {
        {kKindInt, "setString 12abc", [](ColumnValues& v) { v.setString(0, "12abc"); }, "12"},
        {kKindInt, "setString abc", [](ColumnValues& v) { v.setString(0, "abc"); }, "0"},
        {kKindInt, "setFloat 2.9", [](ColumnValues& v) { v.setFloat(0, 2.9f); }, "2"},
        {kKindInt, "setFloat -2.9", [](ColumnValues& v) { v.setFloat(0, -2.9f); }, "-2"},
        {kKindInt, "setDouble NaN", [](ColumnValues& v) { v.setDouble(0, std::nan("")); }, "0"},
        {kKindLong, "setBool", [](ColumnValues& v) { v.setBool(0, true); }, "1"},
        {kKindFloat, "setFloat 0.5", [](ColumnValues& v) { v.setFloat(0, 0.5f); }, "0.5"},
        {kKindFloat, "setFloat 1.0", [](ColumnValues& v) { v.setFloat(0, 1.0f); }, "1."},
        {kKindFloat, "setFloat 12.5", [](ColumnValues& v) { v.setFloat(0, 12.5f); }, "12.5"},
        {kKindFloat, "setString 0.25x", [](ColumnValues& v) { v.setString(0, "0.25x"); }, "0.25"},
        {kKindDouble, "setDouble 1.23456", [](ColumnValues& v) { v.setDouble(0, 1.23456); }, "1.2346"},
        {kKindString, "setBool", [](ColumnValues& v) { v.setBool(0, true); }, "1"},
        {kKindString, "setFloat 0.5", [](ColumnValues& v) { v.setFloat(0, 0.5f); }, "0.5"},
        {kKindString, "setDouble 1.23456", [](ColumnValues& v) { v.setDouble(0, 1.23456); }, "1.2346"},
        {kKindString, "setInt -7", [](ColumnValues& v) { v.setInt(0, -7); }, "-7"},
        {kKindBool, "setString 2", [](ColumnValues& v) { v.setString(0, "2"); }, "1"},
        {kKindBool, "setFloat 0", [](ColumnValues& v) { v.setFloat(0, 0.0f); }, "0"},
    };
    for (const Case& c : cases) {
        // A fresh column for each case keeps an earlier write from passing as the expected result.
        auto values = ColumnValues::create(c.kind);
        ASSERT_TRUE(values) << c.what;
        // append returns the index of the new value, so the first is 0, the index the case
        // functions write to.
        ASSERT_EQ(values->append(), 0);
        c.write(*values);
        std::string text;
        EXPECT_TRUE(values->getString(0, text));
        EXPECT_EQ(text, c.text) << "kind " << c.kind << ": " << c.what;
    }

    auto s = ColumnValues::create(kKindString);
    s->append();
    EXPECT_EQ(s->append(), 1);
    // Before each read b holds the opposite of the expected answer, so a getBool that wrote
    // nothing would fail the check.
    bool b = true;
    s->setString(0, "0");
    s->getBool(0, b);
    EXPECT_FALSE(b);
    s->setString(0, "2");
    s->getBool(0, b);
    EXPECT_TRUE(b);
    auto flag = ColumnValues::create(kKindBool);
    flag->append();
    flag->setBool(0, true);
    float f = 0.0f;
    int32_t i = 0;
    flag->getFloat(0, f);
    flag->getInt(0, i);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(i, 1);
    // Several type codes can share a kind: 0 and 5 both map to strings. A code without a kind
    // gives kKindNone, for which create returns null, so callers must test the pointer before use.
    EXPECT_EQ(columnKindOfType(0), kKindString);
    EXPECT_EQ(columnKindOfType(3), kKindInt);
    EXPECT_EQ(columnKindOfType(5), kKindString);
    EXPECT_EQ(columnKindOfType(9), kKindNone);
    EXPECT_EQ(ColumnValues::create(kKindNone), nullptr);
}

TEST_F(TablesManagerTest, TypedAccessThroughTheManager) {
    int32_t pilot = openPilot();
    // The manager converts as the column does: Missions is an int column, so the leading 12 is
    // stored and the call still succeeds.
    EXPECT_TRUE(tm->setString(pilot, 1, 0, "12abc"));
    int32_t missions = 0;
    EXPECT_TRUE(tm->getLongByName(pilot, "Missions", 0, missions));
    EXPECT_EQ(missions, 12);
    float rating = 0.0f;
    // This form takes the table's name instead of a handle. The value 0.5 is exact in binary, so
    // comparing with plain equality is sound.
    EXPECT_TRUE(tm->getFloatInTable("Pilot", "Rating", 2, rating));
    EXPECT_EQ(rating, 0.5f);
    bool active = true;
    EXPECT_TRUE(tm->getBool(pilot, 2, 1, active));
    EXPECT_FALSE(active);
    // The same number gives "1.2346" in a double column, as TypedConversions shows. Rating is a
    // float column and shows more digits.
    EXPECT_TRUE(tm->setDoubleByName(pilot, "Rating", 0, 1.23456));
    std::string text;
    EXPECT_TRUE(tm->getString(pilot, 3, 0, text));
    EXPECT_EQ(text, "1.23456");  // stored as a float, shown with up to 8 digits

    // A new record has every kind's default; its number is count - 1.
    int32_t r = tm->addRecord(pilot);
    EXPECT_EQ(r, 3);
    EXPECT_TRUE(tm->getString(pilot, 0, r, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(tm->getLong(pilot, 1, r, missions));
    EXPECT_EQ(missions, 0);
}

TEST_F(TablesManagerTest, ViewsQueryDeleteAndBounds) {
    int32_t camp = open("Campaign", {"Name", "Missions"});
    const char* names[] = {"ABC", "Abc", "ABCD", "x", "y", "z"};
    for (const char* n : names) {
        int32_t r = tm->addRecord(camp);
        tm->setString(camp, 0, r, n);
        // The three loaded records are 0 to 2, so the added names take 3 to 8. Of these 3 and 6
        // divide by three and get 7; 4, 5, 7 and 8 get 1.
        tm->setLong(camp, 1, r, r % 3 == 0 ? 7 : 1);
    }
    ASSERT_EQ(tm->recordCount(camp), 9);
    // The search compares whole strings and ignores case: "ABC" and "Abc" match, "ABCD" does not.
    int32_t text = tm->findRecordString(camp, 0, "abc");
    EXPECT_EQ(tm->recordCount(text), 2);
    std::string s;
    tm->getString(text, 0, 1, s);
    EXPECT_EQ(s, "Abc");

    // Missions 7: the added records 3 ("ABC") and 6 ("x").
    int32_t sevens = tm->findRecordInt(camp, 1, 7);
    ASSERT_EQ(tm->recordCount(sevens), 2);
    // A query over a view keeps the table's record numbers.
    int32_t sub = tm->findRecordStringByName(sevens, "Name", "X");
    ASSERT_EQ(tm->recordCount(sub), 1);
    int32_t subMissions = 0;
    EXPECT_TRUE(tm->getLong(sub, 1, 0, subMissions));
    EXPECT_EQ(subMissions, 7);

    // Deleting view position 0 deletes its record and moves the later entries down.
    int32_t ones = tm->findRecordInt(camp, 1, 1);  // records 4, 5, 7 and 8
    int32_t before = tm->recordCount(ones);
    ASSERT_EQ(before, 4);
    // Position 0 is record 4, "Abc". Once it is gone "ABCD" moves from record 5 to 4, and the view
    // has to renumber its entries to match, or position 0 would not read "ABCD".
    ASSERT_TRUE(tm->deleteRecord(ones, 0));
    EXPECT_EQ(tm->recordCount(ones), 3);
    EXPECT_EQ(tm->recordCount(camp), 8);
    tm->getString(ones, 0, 0, s);
    EXPECT_EQ(s, "ABCD");

    // Outside the view a reader gives the default, a writer nothing.
    int32_t n = 5;
    // The view has positions 0 and 1, so -1 and 2 fall just outside. The output is reset to the
    // default here, whereas a bad handle leaves it untouched, as
    // BadHandlesColumnsAndRecordsAreRefused checks.
    EXPECT_FALSE(tm->getLong(sevens, 1, -1, n));
    EXPECT_EQ(n, 0);
    s = "keep";
    EXPECT_FALSE(tm->getString(sevens, 0, 2, s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(tm->setLong(sevens, 1, 2, 99));

    // A released table group empties the view list.
    tm->releaseTables(false);
    EXPECT_EQ(tm->recordCount(camp), 8);
    EXPECT_EQ(tm->recordCount(sevens), -1);
}

TEST_F(TablesManagerTest, RefusesSeparatorsInValues) {
    int32_t pilot = openPilot();
    LogCapture log;
    // The bar separates the values of a record line. Stored as it is, "Smith|Jones" would be read
    // back as the name Smith followed by Jones in the Missions place. A line break would likewise
    // end the record early.
    EXPECT_FALSE(tm->setString(pilot, 0, 0, "Smith|Jones"));
    EXPECT_FALSE(tm->setStringByName(pilot, "Name", 1, "two\r\nlines"));
    EXPECT_TRUE(log.contains("can't setString: the value holds \"|\""));
    std::string name;
    tm->getString(pilot, 0, 0, name);
    EXPECT_EQ(name, "Smith");
    tm->setLong(pilot, 1, 0, 12);  // same value: marks the table modified
    open("Wingman", {"Leader", "Position"});
    // The saved file equals the original, so the refused values left no trace in the cache or in
    // the output.
    ASSERT_TRUE(tm->save(pilot, nullptr, false));
    EXPECT_EQ(slurp(player), slurp(VEXA_TEST_DATA "/tables/player.ini"));
}

TEST_F(TablesManagerTest, GroupSaveKeepsTablesNotOpen) {
    int32_t pilot = openPilot();  // Wingman stays closed
    tm->setStringByName(pilot, "Name", 2, "Green");
    // A save writes the whole group, so Wingman's records must come from the loaded data, as no
    // cache of them was opened. The second search below checks that they survive.
    ASSERT_TRUE(tm->save(pilot, nullptr, false));
    std::string out = slurp(player);
    EXPECT_NE(out.find("Record02=Green|3|1|0.5\r\n"), std::string::npos);
    EXPECT_NE(out.find("Record00=Smith|1\r\nRecord01=Smith|2\r\n"), std::string::npos) << out;
}

TEST_F(TablesManagerTest, AdminSaveWritesExactlyTheRemainingRecords) {
    // Only Name is cached: the Missions values must stay with their own records.
    int32_t camp = open("Campaign", {"Name"});
    // Removing record 1, "Desert", moves Canyon from 2 to 1. Its 3 has to move with it although
    // Missions is not cached. The record added next has no Missions value set and is saved with
    // the default 0.
    ASSERT_TRUE(tm->deleteRecord(camp, 1));
    int32_t r = tm->addRecord(camp);
    tm->setString(camp, 0, r, "Arctic");
    ASSERT_TRUE(tm->save(camp, nullptr, false));
    std::string out = slurp(admin);
    EXPECT_NE(out.find("Key=0|\r\nRecord00=Future|4\r\nRecord01=Canyon|3\r\nRecord02=Arctic|0\r\n"), std::string::npos)
        << out;
    // Three records less one plus one leaves 00 to 02. A Record03 would be a leftover from before
    // the delete.
    EXPECT_EQ(out.find("Record03"), std::string::npos);
    EXPECT_EQ(out.find("Desert"), std::string::npos);
}

TEST_F(TablesManagerTest, LoadAndSaveResultsAreReturnedAndLogged) {
    int32_t camp = open("Campaign", {"Name", "Missions"});
    // The table must be modified, or the save would succeed on the locked file by writing nothing.
    tm->setLong(camp, 1, 0, 5);
    ::chmod(admin.c_str(), 0444);
    LogCapture log;
    EXPECT_FALSE(tm->save(camp, nullptr, false));
    EXPECT_TRUE(log.contains("ERROR: Saving group \"Admin\" of table \"Campaign\""));
    EXPECT_EQ(slurp(admin), slurp(VEXA_TEST_DATA "/tables/admin.ini"));

    // Clearing the log makes sure that the messages checked next come from the loads and not from
    // the failed save.
    log.clear();
    EXPECT_FALSE(tm->loadData(dir.fixture("player_old.ini")));
    EXPECT_TRUE(log.contains("was not read cleanly"));
    spit(dir.file("broken.ini"), crlf({header("Tables"), "Table00=Pilot"}));  // no Pilot section
    EXPECT_FALSE(tm->loadData(dir.file("broken.ini")));
    EXPECT_TRUE(log.contains("ERROR: Crash at loadData from file \""));
}

TEST_F(TablesManagerTest, BadHandlesColumnsAndRecordsAreRefused) {
    int32_t pilot = openPilot();
    int32_t view = tm->findRecordInt(pilot, 1, 0);
    LogCapture log;
    // The values sit on the edges: 2 is a real table that is not open, 4 is one past the last
    // table, 2998 is just below the first view number and view + 1 follows the last view. The two
    // extremes would expose index arithmetic that overflows.
    for (int32_t h : {-5, 0, 2, 4, 2998, view + 1, 100000, INT32_MIN, INT32_MAX}) {
        // Fresh marker values for each handle show that a refused read does not touch the caller's
        // variable.
        int32_t n = 42;
        std::string s = "keep";
        EXPECT_FALSE(tm->getLong(h, 0, 0, n)) << h;
        EXPECT_EQ(n, 42);
        EXPECT_FALSE(tm->getString(h, 0, 0, s));
        EXPECT_EQ(s, "keep");
        EXPECT_FALSE(tm->setLong(h, 0, 0, 1));
        EXPECT_EQ(tm->recordCount(h), -1);
        EXPECT_EQ(tm->addColumn(h, "Name"), -1);
        EXPECT_EQ(tm->loadRecords(h), -1);
        EXPECT_EQ(tm->addRecord(h), -1);
        EXPECT_FALSE(tm->deleteRecord(h, 0));
        EXPECT_EQ(tm->findRecordInt(h, 0, 1), -1);
        EXPECT_EQ(tm->findRecordString(h, 0, "x"), -1);
        EXPECT_EQ(tm->getColumnIndex(h, "Name"), -1);
        EXPECT_FALSE(tm->save(h, nullptr, false));
        tm->closeHandle(h);
    }
    int32_t n = 42;
    // Pilot has four cached columns, 0 to 3, so 4 is the first index past the end.
    for (int32_t column : {-1, 4, 99}) {
        EXPECT_FALSE(tm->getLong(pilot, column, 0, n));
        EXPECT_FALSE(tm->setLong(pilot, column, 0, 1));
        EXPECT_EQ(tm->findRecordInt(pilot, column, 1), -1);
    }
    // Records run from 0 to 2. The value 1 << 30 is positive, yet multiplied by a 4-byte element
    // size it reaches 2^32, so a bounds check done on a 32-bit byte offset would wrap to 0.
    for (int32_t record : {-1, 3, 1 << 30}) {
        EXPECT_FALSE(tm->getLong(pilot, 1, record, n));
        EXPECT_FALSE(tm->setFloat(pilot, 3, record, 1.0f));
        EXPECT_FALSE(tm->deleteRecord(pilot, record));
    }
    EXPECT_EQ(n, 42);
    // Records can be deleted through a view, but adding and saving need the table's own handle.
    EXPECT_EQ(tm->addRecord(view), -1);
    EXPECT_FALSE(tm->save(view, nullptr, false));
    EXPECT_TRUE(log.contains("ERROR: Invalid handle 0 - can't getLong"));
    EXPECT_TRUE(log.contains("ERROR: Invalid record 3 - can't getLong in table \"Pilot\""));
    // A column the library does not know has no values, and refuses reads.
    int32_t bad = tm->addColumn(pilot, "Nope");
    EXPECT_FALSE(tm->getLong(pilot, bad, 0, n));

    // The column class checks its own bounds too, without relying on the manager: with one value,
    // index 1 and index -1 are both refused and the count stays as it was.
    auto values = ColumnValues::create(kKindFloat);
    values->append();
    float f = 3.0f;
    EXPECT_FALSE(values->getFloat(1, f));
    EXPECT_FALSE(values->setFloat(-1, f));
    EXPECT_FALSE(values->remove(1));
    EXPECT_EQ(values->count(), 1);
}

TEST_F(TablesManagerTest, LongStringsOutliveTheScratchRing) {
    StringScratchRing& ring = StringScratchRing::shared();
    std::string big(10000, 'q');
    // The different last character makes a copy that goes wrong at its end fail the comparison.
    big.back() = 'e';
    const char* copy = ring.copy(big);
    const char* small = ring.copy("small");
    // Fifty further copies put 5000 characters through the ring. Neither the long string nor the
    // short one may be overwritten while the caller still holds its pointer.
    for (int i = 0; i < 50; ++i) ring.copy(std::string(100, char('a' + i % 26)));
    EXPECT_EQ(std::string(copy), big);
    EXPECT_STREQ(small, "small");

}

// A value of the longest storable length survives a save and a fresh load whole; a longer one
// is refused where it is set, so what a save writes is what a load gives back.
TEST_F(TablesManagerTest, LongValuesRoundTripUpToTheLimitAndAreRefusedBeyond) {
    std::string longest(TablesManager::kMaxStringLength, 'q');
    longest.back() = 'e';
    int32_t pilot = openPilot();
    open("Wingman", {"Leader", "Position"});
    LogCapture log;
    EXPECT_FALSE(tm->setString(pilot, 0, 1, std::string(70000, 'x')));
    // One character over the limit tests the boundary itself; the 70000 characters above are far
    // beyond it. Record 1 must still read "Jones" after both refusals.
    EXPECT_FALSE(tm->setString(pilot, 0, 1, longest + "e"));
    EXPECT_EQ(log.count("Value too long - can't setString"), 2u);
    std::string back;
    ASSERT_TRUE(tm->getString(pilot, 0, 1, back));
    EXPECT_EQ(back, "Jones");
    ASSERT_TRUE(tm->setString(pilot, 0, 2, longest));
    ASSERT_TRUE(tm->save(pilot, nullptr, false));

    // Dropping the group first means that the values read below come from the file and not from
    // records still held in memory.
    TablesDB::instance().releaseGroup("Player");
    ASSERT_TRUE(tm->loadData(player));
    int32_t again = openPilot();
    ASSERT_TRUE(tm->getString(again, 0, 1, back));
    EXPECT_EQ(back, "Jones");
    ASSERT_TRUE(tm->getString(again, 0, 2, back));
    EXPECT_EQ(back, longest);
}

// Every value fits, yet the record does not fit a line of the file: the save reports it and
// leaves the file as it was.
TEST(TablesManagerSave, ARecordTheLibraryRefusesFailsTheSaveAndKeepsTheFile) {
    ScratchDir dir("refused");
    // Each value of 2000 passes setString on its own, but together they make 80000 characters plus
    // 39 separators.
    const int columns = 40;  // 40 values of 2000 characters overflow the 65535-character line
    std::vector<std::string> structure = {header("Tables"), "Table00=Wide", header("Wide"), "Group=Mission"};
    // The data file repeats the structure's table list, group and columns. The record line is
    // added to the data alone.
    std::vector<std::string> data = structure;
    std::string record = "Record00=";
    for (int c = 0; c < columns; ++c) {
        std::string prop = "Column" + std::to_string(c) + "Prop=C" + std::to_string(c) + ",string,-,1,0,?";
        structure.push_back(prop);
        data.push_back(prop);
        // The bar goes before each value except the first, giving "Record00=v0|v1|v2" and so on.
        record += (c ? "|v" : "v") + std::to_string(c);
    }
    structure.push_back("Key=0|");
    data.push_back("Key=0|");
    data.push_back(record);
    spit(dir.file("wide_struct.ini"), crlf(structure));
    spit(dir.file("wide.ini"), crlf(data));
    const std::string before = slurp(dir.file("wide.ini"));

    TablesManager tm(dir.file("wide_struct.ini"));
    ASSERT_TRUE(tm.structureLoaded());
    ASSERT_TRUE(tm.loadData(dir.file("wide.ini")));
    int32_t h = tm.openTable("Wide");
    for (int c = 0; c < columns; ++c) tm.addColumn(h, "C" + std::to_string(c));
    ASSERT_EQ(tm.loadRecords(h), 1);
    for (int c = 0; c < columns; ++c) ASSERT_TRUE(tm.setString(h, c, 0, std::string(2000, char('a' + c % 26))));
    LogCapture log;
    // The failure appears while the record is handed to the library during the save, too late for
    // the setters to report it. The caller learns of it from this result and the log.
    EXPECT_FALSE(tm.save(h, nullptr, false));
    EXPECT_TRUE(log.contains("Value too long - can't setFieldData"));
    EXPECT_TRUE(log.contains("the file is left as it was"));
    EXPECT_EQ(slurp(dir.file("wide.ini")), before);

    // Shortened again, the values save.
    ASSERT_TRUE(tm.setString(h, 0, 0, "short"));
    for (int c = 1; c < columns; ++c) ASSERT_TRUE(tm.setString(h, c, 0, "s" + std::to_string(c)));
    EXPECT_TRUE(tm.save(h, nullptr, false));
    EXPECT_NE(slurp(dir.file("wide.ini")).find("Record00=short|s1|"), std::string::npos);
}

TEST_F(TablesManagerTest, MissionAdminDirtyReleasesOnce) {
    Table* campaign = TablesDB::instance().lookupTable("Campaign");
    ASSERT_EQ(campaign->recordCount(), 3);
    // Switching the flag on releases the Admin group's records. The Table pointer stays usable and
    // simply reports none.
    TablesManager::setMissionAdminDirty(true);
    EXPECT_TRUE(TablesManager::isMissionAdminDirty());
    EXPECT_EQ(campaign->recordCount(), 0);
    TablesDB::instance().releaseGroup("Admin");
    ASSERT_TRUE(tm->loadData(admin));
    // The reload left the flag set, so setting it again is no change and the new records stay. A
    // release on each call would throw them away.
    TablesManager::setMissionAdminDirty(true);
    EXPECT_EQ(campaign->recordCount(), 3);
}

// Once a mission has loaded, an Admin save reads the group from its file first; with the file
// gone it writes nothing, rather than a file that holds the saved table alone.
TEST_F(TablesManagerTest, AdminSaveAfterTheReleaseWritesNothingWithoutItsFile) {
    int32_t camp = open("Campaign", {"Name", "Missions"});
    // The library's records are released here, but the opened cache keeps its own, so the name can
    // still be changed through the handle.
    TablesManager::setMissionAdminDirty(true);
    ASSERT_TRUE(tm->setStringByName(camp, "Name", 0, "Renamed"));
    ASSERT_EQ(std::remove(admin.c_str()), 0);
    LogCapture log;
    EXPECT_FALSE(tm->save(camp, nullptr, false));
    EXPECT_TRUE(log.contains("could not be read again"));
    // The absent file must not be created by the failed save.
    EXPECT_FALSE(std::ifstream(admin).good());
}

TEST_F(TablesManagerTest, PlayerSaveRenewsTheStampOnlyWhenAsked) {
    tm->setPlayerFile(player);
    int32_t pilot = openPilot();
    tm->setLong(pilot, 1, 0, 13);
    ASSERT_TRUE(tm->save(pilot, nullptr, false));
    // The content changed and the save was told not to stamp, so the file must not pass as
    // stamped.
    EXPECT_FALSE(verifyStamp(player));
    tm->setLong(pilot, 1, 0, 14);
    ASSERT_TRUE(tm->save(pilot, nullptr, true));
    EXPECT_TRUE(verifyStamp(player));
    std::string stamped = slurp(player);
    EXPECT_NE(stamped.find("Record00=Smith|14|1|0.75\r\n"), std::string::npos);

    // A stamped file loads as before: the trailer after the last line ends no list early.
    TablesDB::instance().releaseGroup("Player");
    EXPECT_TRUE(tm->loadData(player));
    EXPECT_EQ(TablesDB::instance().lookupTable("Wingman")->recordCount(), 2);
    // Content and stamp are one replacement: no moment with new content and an old stamp.
    ReplacementWatch watch(std::filesystem::path(player).parent_path().string());
    tm->setLong(pilot, 1, 0, 16);
    ASSERT_TRUE(tm->save(pilot, nullptr, true));
    EXPECT_TRUE(verifyStamp(player));
    EXPECT_EQ(watch.counts()["player.ini"], 1);
    // Saving again writes the file anew and stamps it once.
    tm->setLong(pilot, 1, 0, 15);
    ASSERT_TRUE(tm->save(pilot, nullptr, true));
    EXPECT_TRUE(verifyStamp(player));
    // The counts 14 and 15 have the same number of digits, so the sizes match only if the old
    // trailer was replaced. A second one appended would make the file longer.
    EXPECT_EQ(slurp(player).size(), stamped.size());
}

// A file read for one group (a mission file) that also names a table of another group: that
// table keeps its records and its own data file, so saving its group writes nothing foreign.
TEST_F(TablesManagerTest, AFileReadForOneGroupLeavesOtherGroupsTablesAlone) {
    const std::string before = slurp(admin);
    spit(dir.file("m.ini"), crlf({"[Tables]", "Table00=Wingman", "Table01=Campaign", header("Wingman"),
                                  "Group=Player", "Column0Prop=Leader,Pilot:Name,New pilot,1,0,?",
                                  "Column1Prop=Position,int,1,1,0,?", "Key=0|1|", "Record00=Smith|3",
                                  header("Campaign"), "Group=Admin", "Column0Prop=Name,string,Untitled,1,0,?",
                                  "Column1Prop=Missions,int,0,1,0,?", "Key=0|", "Record00=Evil|9"}));
    // The group is named in lower case and still matches "Player". The call returns false although
    // Wingman was read, so a false result does not mean that nothing was loaded.
    EXPECT_FALSE(tm->loadGroupData(dir.file("m.ini"), "player"));
    EXPECT_NE(tm->loadProblem().find("not read cleanly"), std::string::npos);

    const int32_t campaign = open("Campaign", {"Name", "Missions"});
    EXPECT_EQ(tm->recordCount(campaign), 3);
    const int32_t wingman = open("Wingman", {"Leader", "Position"});
    // The file's one record is added to the two already loaded, which makes 3. Loading does not
    // clear the group first.
    EXPECT_EQ(tm->recordCount(wingman), 3);  // the file's own group is read

    ASSERT_TRUE(tm->setLongByName(campaign, "Missions", 0, 5));
    ASSERT_TRUE(tm->save(campaign, nullptr, false));
    const std::string after = slurp(admin);
    // The change to Missions must have reached admin.ini, which shows that Campaign still saves to
    // its own file. The checks below look for mixing in both directions: "Evil" in admin.ini and
    // "Future" in m.ini.
    EXPECT_NE(after, before);
    EXPECT_EQ(after.find("Evil"), std::string::npos);
    EXPECT_EQ(slurp(dir.file("m.ini")).find("Future"), std::string::npos);
}
