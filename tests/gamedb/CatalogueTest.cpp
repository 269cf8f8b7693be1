// The mission catalogue on a generated run tree: registration along the search path, the
// lists per category with the pilot's status, checked selection with start and abort, the
// briefing of a user-made mission, and the game-database exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/ShellNotificationReceiver.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/PlayerNotice.h"
#include "mission/MissionTableHandles.h"
#include "mission/MissionTestFixture.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/TablesManager.h"

namespace fs = std::filesystem;

namespace {

// Records what the shell would be told. The argument is read as an int if there is one, so a
// notification without an argument shows as -1.
class Receiver : public ShellNotificationReceiver {
public:
    bool notify(int code, void* argument) override {
        codes.emplace_back(code, argument ? *static_cast<int*>(argument) : -1);
        return true;
    }
    std::vector<std::pair<int, int>> codes;  // (code, word or -1)
};

// Opens in binary mode so that the CR LF pairs reach the comparison unchanged. A file that cannot
// be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One row of the mission list as a value. The defaulted comparison lets whole catalogues be
// compared, order included.
struct Record {
    int id;
    std::string name, file, campaign;
    bool operator==(const Record&) const = default;
};

// Lets the test framework print a record in a failure message. It stands in the same namespace as
// Record so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& o, const Record& r) {
    return o << r.id << "|" << r.name << "|" << r.file << "|" << r.campaign;
}

class Catalogue : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["admin/Campaign"] =
            rows({"Name|Type", "Single Missions|Single", "QME|QME", "UME|UME", "Future - Germany|Future"});
    }
    // A test's Receiver lives on the stack of the test body and has ended by now, so the notifier
    // must drop its pointer before the base class takes the rest down.
    void TearDown() override {
        SimGlobals::instance().shellNotifier().setReceiver(nullptr);
        MissionTest::TearDown();
    }
    ScenarioManager& sm() { return loader->scenarioManager(); }
    TablesManager& t() { return *loader->tables(); }
    // Moves a generated mission file into a folder below the missions folder.
    void moveMission(const std::string& file, const std::string& folder, const std::string& newName) {
        // Needs the tree that start() generates. Where the scan should meet the file in its new
        // folder, the move comes before openDatabases().
        const std::string dir = tree.run + "/Resource/Missions/" + folder;
        fs::create_directories(dir);
        fs::rename(tree.run + "/Resource/Missions/" + file, dir + "/" + newName);
    }
    // Copies the mission list in table order, not sorted by id, so tests can check the order of
    // registration. Fields that cannot be read keep their zero or empty value.
    std::vector<Record> catalogue() {
        std::vector<Record> out;
        const MissionTableHandles& h = missionTableHandles;
        for (int32_t i = 0; i < t().recordCount(h.missionList); ++i) {
            Record r{};
            t().getLong(h.missionList, h.missionListMissionId, i, r.id);
            t().getString(h.missionList, h.missionListName, i, r.name);
            t().getString(h.missionList, h.missionListMissionFileName, i, r.file);
            t().getString(h.missionList, h.missionListCampaignPtr, i, r.campaign);
            out.push_back(r);
        }
        return out;
    }
    // Adds a record without looking for one of that name. Listing missions creates such records
    // too, so the order of the two matters.
    void setMissionData(const std::string& name, int played, bool passed) {
        const int32_t data = t().findTable("MissionData");
        const int32_t r = t().addRecord(data);
        t().setStringByName(data, "MissionPtr", r, name);
        t().setLongByName(data, "MissionPlayed", r, played);
        t().setBoolByName(data, "MissionPassed", r, passed);
    }
    bool missionDataPassed(const std::string& name) {
        // The search gives a handle to a view of the matching records, hence record 0 below, and
        // the handle has to be closed again. Without a match the answer stays false.
        const int32_t view = t().findRecordStringInTable("MissionData", "MissionPtr", name);
        bool passed = false;
        t().getBoolByName(view, "MissionPassed", 0, passed);
        t().closeHandle(view);
        return passed;
    }
    // Fetches a category in one call. count goes in as the capacity and comes back as the number
    // of rows, to which the vector is then cut. The default of 50 is more than the tests' lists
    // hold.
    std::vector<MissionListRow> list(const std::string& category, int capacity = 50) {
        std::vector<MissionListRow> rows(static_cast<size_t>(capacity));
        int count = capacity;
        EXPECT_TRUE(sm().getMissionList(rows.data(), &count, category));
        rows.resize(size_t(count));
        return rows;
    }
};

TEST(GameDatabaseExceptions, AHandlerOfTheBaseGetsEachWithItsTextAndAnEmptyDetail) {
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw BufferSizeInvalid(); }, "The buffer is to small to hold the data"},
        {[] { throw CampaignNameInvalid(); }, "The campaign name is invalid"},
        {[] { throw MissionNameInvalid(); }, "The mission name is invalid"},
        {[] { throw MissionStatusInvalid(); }, "This UME mission is incomplete and cannot be loaded"},
    };
    for (const auto& [raise, text] : cases) {
        try {
            // Each case throws its own type, and the handler below catches it by reference to the
            // base, so the message must sit in the base part, where a plain copy of the base keeps
            // it.
            raise();
            ADD_FAILURE() << "nothing thrown for " << text;
        } catch (const UtExceptionBase& e) {
            EXPECT_EQ(e.message, text);
            EXPECT_EQ(e.detail, "");
            const UtExceptionBase copy = e;
            EXPECT_EQ(copy.message, text);
        }
    }
    // The constructor's argument goes into the detail, not into the message.
    EXPECT_EQ(MissionNameInvalid("x").detail, "x");
}

// The five generated files cover the cases of the scan: a new name with id 0, a file without a
// Mission table, a name already taken, a second id of 0, and a file that brings an id of its own.
TEST_F(Catalogue, TheScanRegistersEachFileOnceWithUniqueIdsAndTheSavedListReadsBack) {
    tree.tables["missions/A/Mission"] = rows({"Name|TerrainPtr|MissionID|CampaignPtr", "Alpha|LasVegas|0|UME"});
    tree.tables["missions/B/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing"});
    tree.tables["missions/C/Mission"] = rows({"Name|TerrainPtr|MissionID|CampaignPtr", "Alpha|LasVegas|0|UME"});
    tree.tables["missions/D/Mission"] = rows({"Name|TerrainPtr|MissionID|CampaignPtr", "Delta|LasVegas|0|QME"});
    tree.tables["missions/X/Mission"] = rows({"Name|TerrainPtr|MissionID", "Xray|LasVegas|7"});
    start();
    moveMission("B.pms", "qme", "b.pms");
    moveMission("C.pms", "ume", "c.pms");
    moveMission("D.pms", "ume", "d.pms");
    // The same file now lies in two folders of the search path. It must be registered once, and
    // looking it up must give the first folder.
    fs::copy_file(tree.run + "/Resource/Missions/X.pms", tree.run + "/Resource/Missions/qme/X.pms");
    tree.write(tree.run + "/Resource/Missions/ume/bad.pms", "[Mission];\r\n\x01\x02garbage\xff\r\n");
    EXPECT_TRUE(sm().openDatabases());
    // The first call does the scan and answers true; a second finds the databases open and answers
    // false.
    EXPECT_FALSE(sm().openDatabases());
    // Alpha brings id 0 and gets 10000, so Delta, also with 0, gets 10001. Xray keeps its 7. b.pms
    // has no Mission table and is listed under a made-up name with id -1. c.pms repeats the name
    // Alpha and is left out, as is the unreadable file. Delta lies in the ume folder but keeps the
    // campaign its file names.
    const std::vector<Record> expected = {
        {1, "M1", "M1.pms", "none"},        {10000, "Alpha", "A.pms", "UME"}, {7, "Xray", "X.pms", "none"},
        {-1, "DummyName3", "b.pms", ""}, {10001, "Delta", "d.pms", "QME"},
    };
    EXPECT_EQ(catalogue(), expected);
    EXPECT_EQ(logCount("mission file \"resource\\missions\\ume\\bad.pms\" does not load"), 1);
    EXPECT_EQ(logCount("names the mission \"Alpha\" of another file"), 1);
    std::string dir;
    ASSERT_TRUE(sm().findMissionDirectory("X.pms", dir));
    EXPECT_EQ(dir, "resource\\missions");
    // Registering a file again renews its record.
    EXPECT_TRUE(sm().registerMissionFile("resource\\missions\\A.pms"));
    // The size is unchanged, so registering again replaced the record of A.pms and did not add a
    // second.
    EXPECT_EQ(catalogue().size(), expected.size());
    // Every registration saved the list at once.
    const std::string admin = readAll(tree.run + "/Resource/Missions/admin.ini");
    for (const Record& r : expected) {
        EXPECT_NE(admin.find(r.name), std::string::npos) << r;
        EXPECT_NE(admin.find(r.file), std::string::npos) << r;
    }
    EXPECT_NE(admin.find("10001"), std::string::npos);
}

// An id of 0 starts the search at 10000, any other at itself, and it goes up by one past ids in
// use. With 10001 and 10000 taken, 0 becomes 10002, whatever the order of the rows. With 7 and 8
// taken, 7 becomes 9 and does not jump to 10000.
TEST_F(Catalogue, ANewIdIsTheFirstFreeOneFromItsOwnOr10000) {
    struct Case {
        const char* list;
        const char* id;
        int expected;
    };
    for (const Case& c : {Case{"10001|P|p.pms\n10000|Q|q.pms\n", "0", 10002}, Case{"", "7", 7},
                          Case{"7|P|p.pms\n8|Q|q.pms\n", "7", 9}, Case{"10000|P|p.pms\n", "0", 10001}}) {
        tree.tables["admin/MissionList"] = std::string("MissionID\tName\tMissionFileName\n") +
                                           [&] {
                                               std::string s = c.list;
                                               for (char& ch : s)
                                                   if (ch == '|') ch = '\t';
                                               return s;
                                           }();
        // Takes the fixture's own mission out of the tree, so that the ids in play are those of
        // the case.
        tree.tables.erase("missions/M1/Mission");
        tree.tables.erase("missions/M1/Entity");
        tree.tables["missions/N/Mission"] = rows({"Name|TerrainPtr|MissionID", "New|LasVegas|0"});
        std::string mission = "Name\tTerrainPtr\tMissionID\nNew\tLasVegas\t" + std::string(c.id) + "\n";
        tree.tables["missions/N/Mission"] = mission;
        start();
        sm().openDatabases();
        const int32_t view = t().findRecordStringInTable("MissionList", "Name", "New");
        // Starts at an id no case expects, so a mission that was not registered fails the
        // comparison.
        int32_t id = -1;
        t().getLongByName(view, "MissionID", 0, id);
        t().closeHandle(view);
        EXPECT_EQ(id, c.expected) << c.list << " + " << c.id;
        stop();
        // Wipes the generated tree between rounds; otherwise the files and the saved list of one
        // case would be scanned in the next.
        fs::remove_all(tree.root);
        fs::create_directories(tree.root);
    }
}

TEST_F(Catalogue, TheSearchPathSplitsAtSeparatorsAndSkipsEmptyRuns) {
    start();
    // Empty parts between separators vanish, but blanks are kept: "a ;b" gives "a " with its
    // trailing space. An empty setting gives no folder at all.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a;b", {"a", "b"}}, {";;a;;", {"a"}}, {"a ;b", {"a ", "b"}}, {"", {}}};
    for (const auto& [setting, dirs] : cases) {
        tree.write(tree.run + "/sim.ibx", tree.settings + "[ScenarioManager]\r\nMissionSearchPath=" + setting + "\r\n");
        // The settings object and the ini cache both remember what they read. Both must be dropped
        // after the file is rewritten, or the next lookup would answer with the previous case.
        SimSettings::destroy();
        plat::ini::clearCache();
        EXPECT_EQ(sm().searchDirectories(), dirs) << setting;
    }
}

class CatalogueLists : public Catalogue {
protected:
    // Builds a list of 18 missions that all share M1.pms, so one real file serves them. S2 (id 5)
    // stands before S1 (id 3) to show sorting by id, and G1, G2 and G3 each require the one
    // before.
    void SetUp() override {
        Catalogue::SetUp();
        std::vector<std::string> lines = {
            "MissionID|Name|MissionFileName|CampaignPtr|RequiredPrevMissionPtr|IsWeaponSupplyMission|"
            "NumberOfBlueControllablePlanes|NumberOfRedControllablePlanes",
            "1|M1|M1.pms|none|none|0|1|0",
            "5|S2|M1.pms|Single Missions|none|0|8|0",
            "3|S1|M1.pms|Single Missions|none|0|4|3",
            "20|G1|M1.pms|Future - Germany|none|0|1|0",
            "21|G2|M1.pms|Future - Germany|G1|0|1|0",
            "22|G3|M1.pms|Future - Germany|G2|0|1|0",
            "25|Supply|M1.pms|Future - Germany|none|1|1|0",
        };
        for (int i = 0; i < 4; ++i) lines.push_back(std::to_string(30 + i) + "|Q" + std::to_string(i) + "|M1.pms|QME|none|0|1|0");
        for (int i = 0; i < 7; ++i) lines.push_back(std::to_string(40 + i) + "|U" + std::to_string(i) + "|M1.pms|UME|none|0|1|0");
        std::string text;
        for (std::string l : lines) {
            for (char& c : l)
                if (c == '|') c = '\t';
            text += l + "\n";
        }
        tree.tables["admin/MissionList"] = text;
    }
    static std::vector<std::string> names(const std::vector<MissionListRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.name);
        return out;
    }
};

TEST_F(CatalogueLists, CategoriesGiveTheirRowsSortedByIdAndCountModeAnswersFalse) {
    start();
    int count = 0;
    // With a null buffer the call fills in the number but answers false, so the result cannot be
    // taken as a failure in this mode.
    EXPECT_FALSE(sm().getMissionList(nullptr, &count, "All Missions"));
    EXPECT_EQ(count, 18);
    count = 0;
    EXPECT_FALSE(sm().getMissionList(nullptr, &count, "Single Missions - My Missions"));
    // My Missions joins two campaigns: 4 of QME and 7 of UME make 11. The QME rows come first, so
    // the first UME row has index 4.
    EXPECT_EQ(count, 11);
    EXPECT_EQ(names(list("Single Missions - Single")), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(list("All Missions").front().name, "M1");
    EXPECT_EQ(list("Nothing here").size(), 0u);
    const auto mine = list("Single Missions - My Missions");
    ASSERT_EQ(mine.size(), 11u);
    EXPECT_EQ(mine[0].name, "Q0");
    EXPECT_EQ(mine[4].name, "U0");
    for (const auto& r : mine) EXPECT_TRUE(r.available) << r.name;
    // Listing creates the pilot's records of the missions listed.
    EXPECT_EQ(t().recordCount(t().findTable("MissionData")), 18);
}

TEST_F(CatalogueLists, FutureCampaignsUnlockInTurnAndSupplyMissionsFlyThreeTimes) {
    // Three flights are the limit in both directions. G1 flown 3 times opens G2 even though it was
    // not passed, and 2 flights do not. The supply mission can still be flown after 2 flights but
    // no longer after 3.
    struct Case {
        int g1Played, supplyPlayed;
        bool g2Available, supplyAvailable;
    };
    for (const Case& c : {Case{3, 2, true, true}, Case{2, 3, false, false}}) {
        start();
        sm().openDatabases();
        // Stored as not passed, so when G2 opens it must come from the number of flights.
        setMissionData("G1", c.g1Played, false);
        setMissionData("Supply", c.supplyPlayed, false);
        const auto rows = list("Future - Germany");
        ASSERT_EQ(names(rows), (std::vector<std::string>{"G1", "G2", "G3", "Supply"}));
        EXPECT_TRUE(rows[0].available);  // the lowest id outside a session
        EXPECT_EQ(rows[1].available, c.g2Available);
        EXPECT_FALSE(rows[2].available);  // G2 not flown yet
        EXPECT_EQ(rows[3].available, c.supplyAvailable);
        EXPECT_TRUE(rows[0].played);
        // The listing itself writes the pass into the pilot's record: it was stored as false above
        // and reads true after three flights.
        EXPECT_EQ(missionDataPassed("G1"), c.g1Played >= 3);
        // In any other campaign prerequisites do not matter.
        stop();
    }
}

TEST_F(CatalogueLists, InASessionTooFewPlanesMakeAMissionUnavailableAndNoRowIsForced) {
    start();
    theMultiplayerGameManager->setInSession(true);
    theMultiplayerGameManager->setMaxPlayers(8);
    const auto rows = list("Single Missions - Single");
    // Leaves the session before the first ASSERT, because a failed one ends the test at once and
    // the session flag would stay set.
    theMultiplayerGameManager->setInSession(false);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"S1", "S2"}));
    // S1 has 4 blue and 3 red planes, 7 for 8 players; S2 has exactly 8, which is enough. S1 also
    // has the lowest id, which outside a session would have made it available.
    EXPECT_FALSE(rows[0].available);  // 4 + 3 < 8
    EXPECT_TRUE(rows[1].available);
}

TEST_F(CatalogueLists, ATooSmallBufferThrowsWithTheNumberNeededAndNoRowBeyondIt) {
    start();
    std::vector<MissionListRow> rows(12);
    for (auto& r : rows) r.name = "untouched";
    // The buffer really has 12 rows while the call is told 10, so a write past the stated capacity
    // would land in a row that can be checked.
    int count = 10;
    EXPECT_THROW(sm().getMissionList(rows.data(), &count, "Single Missions - My Missions"), BufferSizeInvalid);
    EXPECT_EQ(count, 11);
    // The 4 QME rows fit into 10 and are written. The 7 UME rows would bring the total to 11, so
    // none of them is: the buffer is partly filled when the exception arrives.
    EXPECT_EQ(rows[3].name, "Q3");
    EXPECT_EQ(rows[4].name, "untouched");
    count = 3;
    EXPECT_THROW(sm().getMissionList(rows.data(), &count, "Future - Germany"), BufferSizeInvalid);
    EXPECT_EQ(count, 4);
    // Passed missions behind the single ones stay within the capacity.
    sm().openDatabases();
    setMissionData("G1", 1, true);
    setMissionData("Q1", 1, true);
    for (auto& r : rows) r.name = "untouched";
    // Four rows are due: S1 and S2, then the passed G1 and Q1. With room for 3 this category does
    // not throw: it answers true, sets count to 4 and writes no passed row. The caller must
    // compare count with its capacity before reading that many rows.
    count = 3;
    EXPECT_TRUE(sm().getMissionList(rows.data(), &count, "Single Missions"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(rows[2].name, "untouched");
    count = 12;
    EXPECT_TRUE(sm().getMissionList(rows.data(), &count, "Single Missions"));
    EXPECT_EQ(names({rows.begin(), rows.begin() + count}), (std::vector<std::string>{"S1", "S2", "G1", "Q1"}));
    count = 12;
    // A campaign name after the prefix narrows the list to that campaign's passed missions, so G2,
    // G3 and Supply are missing.
    EXPECT_TRUE(sm().getMissionList(rows.data(), &count, "Single Missions - Future - Germany"));
    EXPECT_EQ(names({rows.begin(), rows.begin() + count}), (std::vector<std::string>{"G1"}));
}

TEST_F(Catalogue, RemovalDeletesOnlyAFileOfTheSearchPathAndTheRecordGoesEitherWay) {
    tree.tables["admin/MissionList"] =
        rows({"MissionID|Name|MissionFileName", "1|M1|M1.pms", "2|Flynow teporary mission|FlyNowTemp.pms",
              "3|Evil|..\\victim.pms"});
    tree.files["Resource/Missions/qme/FlyNowTemp.pms"] = "x";
    start();
    tree.write(tree.root + "/victim.pms", "keep");
    int count = 0;
    // The first listing opens the databases, and that removes the temporary mission, record and
    // file. Of the three rows, M1 and Evil remain.
    sm().getMissionList(nullptr, &count, "All Missions");
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(fs::exists(tree.run + "/Resource/Missions/qme/FlyNowTemp.pms"));
    // The file name climbs out of the missions folder. The record goes, but the file stays and the
    // log says so, which keeps a mission list from deleting files elsewhere.
    sm().removeMission("Evil");
    EXPECT_TRUE(fs::exists(tree.root + "/victim.pms"));
    EXPECT_EQ(logCount("lies outside the mission search path; it is kept"), 1);
    EXPECT_EQ(catalogue().size(), 1u);
}

TEST_F(Catalogue, SelectionChecksTheNameTheFileAndTheMissionsValidity) {
    tree.tables["admin/MissionList"] =
        rows({"MissionID|Name|MissionFileName", "1|M1|M1.pms", "9|Gone|Gone.pms", "2|Bad|Bad.pms"});
    tree.tables["missions/Bad/Mission"] = rows({"Name|TerrainPtr|MissionID|IsMissionValid", "Bad|LasVegas|2|0"});
    tree.tables["missions/Bad/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing"});
    start();
    Receiver shell;
    SimGlobals::instance().shellNotifier().setReceiver(&shell);
    EXPECT_THROW(sm().selectMission("Nope"), MissionNameInvalid);
    // The name is stored before it is checked, so it stays selected even though the call threw.
    EXPECT_EQ(sm().selectedMissionName(), "Nope");
    // Gone is in the list but has no file. The call answers false, and the record is renamed to
    // the deleted mark and saved at once, so the same name is unknown on the next try and throws.
    EXPECT_FALSE(sm().selectMission("Gone"));
    EXPECT_EQ(t().recordCount(t().findRecordStringInTable("MissionList", "Name", ScenarioManager::kDeletedMission)), 1);
    EXPECT_NE(readAll(tree.run + "/Resource/Missions/admin.ini").find("$$$__DeletedMission__$$$"), std::string::npos);
    EXPECT_THROW(sm().selectMission("Gone"), MissionNameInvalid);
    EXPECT_TRUE(shell.codes.empty());

    EXPECT_THROW(sm().selectMission("Bad"), MissionStatusInvalid);
    // The validity flag is in the mission's own file, so loading has to begin before it can be
    // checked: progress 1 is reported, then code 3 as the load is given up. Afterwards no load is
    // in progress and there is nothing to abort.
    EXPECT_EQ(shell.codes, (std::vector<std::pair<int, int>>{{5, 1}, {3, -1}}));
    EXPECT_FALSE(loader->loadInProgress());
    EXPECT_FALSE(sm().abortMission());

    // With an aircraft chosen the loader is asked for Blue, whatever the side.
    sm().setPlayerSide("Red");
    shell.codes.clear();
    EXPECT_TRUE(sm().selectMission("M1", "Thing"));
    EXPECT_EQ(loader->loadArgument(), "Blue");
    // While M1 loads, a second selection is refused with false, not with an exception, and the
    // running load stays in place to be aborted below.
    EXPECT_FALSE(sm().selectMission("M1"));  // another mission loads
    EXPECT_TRUE(sm().abortMission());
    EXPECT_EQ(shell.codes, (std::vector<std::pair<int, int>>{{5, 1}, {5, 2}, {3, -1}}));
}

TEST_F(Catalogue, LoadingReportsItsProgressThenStartsOnceAndNotifiesTheStart) {
    start();
    Receiver shell;
    SimGlobals::instance().shellNotifier().setReceiver(&shell);
    ASSERT_TRUE(sm().selectMission("M1"));
    // The loop after this advances the load step by step. The limit of 200 keeps a load that never
    // ends from hanging the test.
    int calls = 0;
    while (sm().continueLoading() && calls < 200) ++calls;
    EXPECT_TRUE(loader->isMissionReady());
    ASSERT_FALSE(shell.codes.empty());
    EXPECT_EQ(shell.codes.back(), std::make_pair(4, -1));
    int starts = 0;
    for (size_t i = 0; i < shell.codes.size(); ++i) {
        const auto [code, word] = shell.codes[i];
        if (code == 4) ++starts;
        // A progress value from 91 to 99 must be followed at once by 100, with no other
        // notification in between. The bound is asserted first because the next element is read.
        if (code == 5 && word > 90 && word < 100) {
            ASSERT_LT(i + 1, shell.codes.size());
            EXPECT_EQ(shell.codes[i + 1], std::make_pair(5, 100));
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(sm().abortMission());  // loading has completed
}

TEST_F(Catalogue, AUserMissionsBriefingIsWrittenWithTheCallsignAndCRLF) {
    tree.tables["missions/M1/MissionBriefText"] =
        rows({"Title|Text", "Raid for <callsign>", "Target|Hit it, <callsign> and <callsign>."});
    // The callsign itself contains the placeholder. Text that has been put in must not be searched
    // again, or the replacement would never end.
    tree.tables["admin/PlayerData"] = rows({"PilotName|PilotCallsign", "P1|Viper<callsign>"});
    tree.settings += "[UME]\r\nHeader0={\\rtf1\r\nHeader1={\\fonttbl}\r\n";
    start();
    ASSERT_TRUE(loader->pilotManager());
    ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("P1"));
    loadTo(1, 1);
    EXPECT_EQ(sm().makeBriefingRtf("My Night Raid"), "\\Brief\\User_Created\\My_Night_Raid.rtf");
    // The header has 20 lines, each followed by a blank and CR LF. The settings give the first
    // two, so the other 18 consist of that ending alone.
    std::string expected = "{\\rtf1 \r\n{\\fonttbl} \r\n";
    for (int i = 2; i < 20; ++i) expected += " \r\n";
    expected +=
        "{\\b\\f1\\cf13\\cgrid0 Raid for Viper<callsign> \r\n\\par } "
        "{\\b\\f1\\cf13\\cgrid0 Target\r\n\\par } {\\f1\\cgrid0 Hit it, Viper<callsign> and Viper<callsign>.\r\n\\par }  "
        "\\cgrid0 \\par }";
    EXPECT_EQ(readAll(tree.run + "/Resource/Brief/User_Created/My_Night_Raid.rtf"), expected);
    // A name from a file may only name a file of the briefing folder.
    for (const char* bad : {"..", " ", ""}) {
        EXPECT_EQ(sm().makeBriefingRtf(bad), "") << bad;
    }
    // The three names give no usable file name and are logged: one for each turn of the loop.
    EXPECT_EQ(logCount("gives no briefing file name"), 3);
    // The backslashes are dropped while the dots stay, so the two pairs of dots run together
    // before evil. What is left is a plain name inside the briefing folder.
    EXPECT_EQ(sm().makeBriefingRtf("..\\..\\evil"), "\\Brief\\User_Created\\....evil.rtf");
    EXPECT_TRUE(fs::exists(tree.run + "/Resource/Brief/User_Created/....evil.rtf"));
}

TEST_F(Catalogue, ARegisteredUserMissionIsListedSelectedLoadedAndBriefed) {
    tree.tables["missions/NightRaid/Mission"] =
        rows({"Name|TerrainPtr|MissionID|CampaignPtr|SimTime", "Night Raid|LasVegas|0|UME|36000"});
    tree.tables["missions/NightRaid/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing"});
    // The side names no briefing file, so asking for one later makes the loader's mission text
    // into a written briefing.
    tree.tables["missions/NightRaid/MissionSide"] = rows({"Side|BriefFileName", "Blue|none"});
    tree.tables["missions/NightRaid/MissionBriefText"] = rows({"Title|Text", "Night Raid", "Go|Now"});
    start();
    moveMission("NightRaid.pms", "Ume", "NightRaid.pms");
    const auto mine = list("Single Missions - My Missions");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].name, "Night Raid");
    EXPECT_EQ(mine[0].missionId, 10000);
    // Selects by file name, where other tests use the mission's name. The id 10000 shows that the
    // right record was found: the file itself brought 0.
    EXPECT_TRUE(sm().selectMissionFile("NightRaid.pms"));
    EXPECT_EQ(sm().missionId(), 10000);
    EXPECT_TRUE(sm().isUserCreatedMission());
    int calls = 0;
    while (sm().continueLoading() && calls < 200) ++calls;
    EXPECT_TRUE(loader->isMissionReady());
    std::string brief;
    EXPECT_TRUE(sm().getSideBriefFile(brief));
    EXPECT_EQ(brief, "\\Brief\\User_Created\\Night_Raid.rtf");
    EXPECT_TRUE(fs::exists(tree.run + "/Resource/Brief/User_Created/Night_Raid.rtf"));
    EXPECT_FALSE(sm().isGunsOnlyMission());
}

// A user-made mission whose file is given the received mission's name in the missions folder.
class ReceivedMission : public Catalogue {
protected:
    void SetUp() override {
        Catalogue::SetUp();
        tree.tables["missions/HostRaid/Mission"] =
            rows({"Name|TerrainPtr|MissionID|CampaignPtr|SimTime", "Host Raid|LasVegas|0|UME|36000"});
        tree.tables["missions/HostRaid/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing"});
        tree.tables["missions/HostRaid/MissionSide"] = rows({"Side|BriefFileName", "Blue|none"});
        tree.tables["missions/HostRaid/MissionBriefText"] = rows({"Title|Text", "Host Raid", "Go|Now"});
    }
    std::string received() const { return tree.run + "/Resource/Missions/tmp$$file.pms"; }
    // Generates the tree; the mission's file becomes the received one.
    void startReceived() {
        // The file can be renamed only after start() has written it. What results is a complete
        // mission under the name used for received files.
        start();
        fs::rename(tree.run + "/Resource/Missions/HostRaid.pms", received());
    }
    // Compares with both the name and the file column, because a received mission must not turn up
    // under either.
    bool listed(const std::string& text) {
        for (const Record& r : catalogue())
            if (r.name == text || r.file == text) return true;
        return false;
    }
};

TEST_F(ReceivedMission, TheUserMissionFliesTheReceivedFileAndStaysOutOfTheCatalogue) {
    startReceived();
    sm().openDatabases();  // the search path holds the missions folder: the scan passes the file by
    const std::vector<Record> before = catalogue();
    EXPECT_FALSE(listed("tmp$$file.pms"));
    EXPECT_FALSE(listed("Host Raid"));
    ASSERT_TRUE(sm().selectMission(ScenarioManager::kUserMission));
    EXPECT_EQ(sm().selectedMissionName(), "User$Mission");
    EXPECT_EQ(sm().selectedMissionFile(), "tmp$$file.pms");
    // The override sends the loader to the received file, since the selected name stands in no
    // list record that could lead to one.
    EXPECT_EQ(loader->missionFileOverride(), "tmp$$file.pms");
    EXPECT_TRUE(sm().isUserCreatedMission());
    int calls = 0;
    while (sm().continueLoading() && calls < 200) ++calls;
    ASSERT_TRUE(loader->isMissionReady());
    // The selection keeps the fixed name, while the loader takes the mission's real name from the
    // file.
    EXPECT_EQ(loader->missionName(), "Host Raid");
    // A user-made mission is briefed under its own name.
    std::string brief;
    EXPECT_TRUE(sm().getSideBriefFile(brief));
    EXPECT_EQ(brief, "\\Brief\\User_Created\\Host_Raid.rtf");
    // Compared after selecting, loading and briefing: none of the three may add the mission to the
    // list in memory, nor, as the next checks show, to the saved one.
    EXPECT_EQ(catalogue(), before);
    const std::string saved = readAll(tree.run + "/Resource/Missions/admin.ini");
    EXPECT_EQ(saved.find("tmp$$file"), std::string::npos);
    EXPECT_EQ(saved.find("Host Raid"), std::string::npos);
    EXPECT_EQ(saved.find("User$Mission"), std::string::npos);

    // Its recording keeps the received file and gives it back to fly under the same name.
    const std::string content = readAll(received());
    // Recording needs the received mission to be the selected one, so this part relies on the
    // selection above.
    MissionRecorder& recorder = *theSimGameEventHandler->missionRecorder();
    const std::string recording = tree.run + "/host_raid.rec";
    recorder.setRecordNextMission(true);
    ASSERT_TRUE(recorder.startRecording(recording));
    recorder.writeMarker(0);
    ASSERT_TRUE(recorder.stop());
    // With the file gone, the comparison below can succeed only if opening the recording writes it
    // again from its own copy.
    fs::remove(received());
    std::string flown;
    ASSERT_TRUE(recorder.openRecording(recording, flown));
    EXPECT_EQ(recorder.header().userMission, 1);
    EXPECT_EQ(flown, "User$Mission");
    EXPECT_EQ(readAll(received()), content);
    ASSERT_TRUE(recorder.stop());

    // A mission of the list afterwards loads its own file again.
    ASSERT_TRUE(sm().selectMission("M1"));
    // Selecting a listed mission must clear the override; if it stayed, M1 would load the received
    // file.
    EXPECT_EQ(loader->missionFileOverride(), "");
    for (calls = 0; sm().continueLoading() && calls < 200;) ++calls;
    EXPECT_EQ(loader->missionName(), "M1");
}

TEST_F(ReceivedMission, WithoutAFileOrAMissionInItTheUserMissionIsRefusedAndNoOtherNameReachesTheFile) {
    start();
    fs::remove(tree.run + "/Resource/Missions/HostRaid.pms");
    Receiver shell;
    SimGlobals::instance().shellNotifier().setReceiver(&shell);
    std::vector<std::string> notices;
    // The listener writes to a local vector by reference, so it is taken off again before the
    // assertions, which may end the test early.
    setPlayerNoticeListener([&](const std::string& text) { notices.push_back(text); });
    EXPECT_FALSE(sm().selectMission(ScenarioManager::kUserMission));
    // Now the file exists but has no Mission section. The refusal is the same false as for a
    // missing file, with a notice of its own.
    tree.write(received(), "[Nothing]\r\n");
    EXPECT_FALSE(sm().selectMission(ScenarioManager::kUserMission));
    setPlayerNoticeListener({});
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("no mission has been received"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("the received mission file holds no mission"), std::string::npos) << notices[1];
    EXPECT_FALSE(loader->loadInProgress());
    EXPECT_TRUE(shell.codes.empty());  // no loading was begun

    // Only the exact name is the received mission; the others are names of the list.
    for (const char* name : {"user$mission", "User$Mission ", " User$Mission", "User$Mission\\..", "tmp$$file.pms",
                             "..\\Resource\\Missions\\tmp$$file.pms", "Host Raid"}) {
        EXPECT_THROW(sm().selectMission(name), MissionNameInvalid) << name;
        EXPECT_EQ(loader->missionFileOverride(), "") << name;
    }
}

TEST_F(ReceivedMission, AMissionFileReceivedFromTheHostIsSelectedAndLoads) {
    start();
    std::string content = readAll(tree.run + "/Resource/Missions/HostRaid.pms");
    fs::remove(tree.run + "/Resource/Missions/HostRaid.pms");
    ASSERT_GT(content.size(), 118u);
    MultiplayerGameManager& game = *theMultiplayerGameManager;
    game.setInSession(true);
    game.setLocalPlayer(2);
    // The host's messages as the client's manager reads them off the wire.
    auto fromHost = [&](int kind, const std::string& text, int index) {
        GameTextMessage m(kind, 2, text, index);
        m.setSender(1);
        BitPackBuffer b;
        m.write(b);
        b.rewind();
        return game.receive(b, GameTextMessage::kTypeId, 1);
    };
    // Chunk 0 carries the file name; the content follows from index 1 in pieces of at most 118
    // bytes. Content of 300 bytes would go as 118, 118 and 64 with the indexes 1, 2 and 3.
    ASSERT_TRUE(fromHost(GameTextMessage::kMissionChunk, "HostRaid.pms", 0));
    int index = 1;
    for (size_t at = 0; at < content.size(); at += 118)
        ASSERT_TRUE(fromHost(GameTextMessage::kMissionChunk, content.substr(at, 118), index++));
    // The closing message gives the mission's name, and its index field holds the total size in
    // bytes, not a chunk number.
    ASSERT_TRUE(fromHost(GameTextMessage::kMissionEnd, "Host Raid", int(content.size())));
    EXPECT_EQ(readAll(received()), content);
    EXPECT_EQ(sm().selectedMissionName(), "User$Mission");
    // No selectMission() was called here: the closing message itself selected the mission and
    // began the load.
    ASSERT_TRUE(loader->loadInProgress());
    int calls = 0;
    while (sm().continueLoading() && calls < 200) ++calls;
    EXPECT_TRUE(loader->isMissionReady());
    EXPECT_EQ(loader->missionName(), "Host Raid");
    EXPECT_FALSE(listed("Host Raid"));
    game.setInSession(false);
}

TEST_F(Catalogue, ChangeablePlanesFillTheCapacityAndReportHowManyThereAre) {
    tree.tables["simulation/BaseObject"] =
        rows({"Name|ObjectType|NormalGraphicRepPtr|SecondGraphicRepPtr|DestroyedGraphicRepPtr|DisplayName|2DPictureFileName",
              "Thing|Building|RepA|RepB|RepC|Thing|thing.bmp", "F16|Building|RepA|RepB|RepC|F-16C|f16.bmp",
              "F15|Building|RepA|RepB|RepC|F-15C|f15.bmp"});
    // Two of the five names have no BaseObject record, yet they are part of the total reported
    // below.
    tree.tables["missions/M1/ChangeablePlanes"] = rows({"Name", "F16", "F15", "Thing", "F16b", "F15b"});
    start();
    sm().openDatabases();
    std::vector<PlaneChoice> planes(4);
    planes[2].displayName = "untouched";
    // The buffer has 4 entries but the call is told 2, so the third shows whether the capacity is
    // kept. Unlike getMissionList(), a short buffer is no error here: the call answers true and
    // sets count to the full 5.
    int count = 2;
    EXPECT_TRUE(sm().getChangeablePlanes("M1", planes.data(), &count));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(planes[0].displayName, "F-16C");
    EXPECT_EQ(planes[1].pictureFile, "f15.bmp");
    EXPECT_EQ(planes[2].displayName, "untouched");
    count = 0;
    EXPECT_TRUE(sm().getChangeablePlanes("M1", nullptr, &count));
    EXPECT_EQ(count, 5);
    // The look leaves no mission tables behind.
    EXPECT_LE(t().recordCount(t().findTable("ChangeablePlanes")), 0);
    // An unknown mission name is answered with false, where selecting one throws.
    EXPECT_FALSE(sm().isAllOutWarMission("Nope"));
}

}  // namespace
