/*
 * The tests here drive the mission loader over a generated tree of tables and check the state it
 * leaves behind. A test sets tree.tables, tree.settings or tree.files first, because start()
 * brings the tree and the loader up from them; files changed after that are written straight into
 * tree.run. loadTo runs a load as far as a given step and loadAll to its end, and the checks then
 * read the loader's catalogues, globals such as playerEntity and theFormationsManager, and the log
 * through logCount. A test that needs other settings calls stop() and then start() again. The
 * derived fixtures add weather tables, a memory-size parameter, or a richer set of base objects
 * and weapons for the mission content tests.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "kernel/FileStamp.h"
#include "platform/sys.h"

#include "gamedb/UtExceptionBase.h"

#include "CEntity/CollisionManager.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/DamageScaling.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/ScenarioSensor.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "MStatus/StatusComponents.h"
#include "MCockpit/MCockpit.h"
#include "MShape/MShape.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/MWeaponHandler.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioEvent.h"
#include "mission/EntityDescription.h"
#include "platform/crt.h"
#include "MMotion/Path.h"
#include "MStatus/AutoRevival.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "app/ShellNotificationReceiver.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "mission/MissionTableHandles.h"
#include "TablesLib/TablesDB/Record.h"
#include "TablesLib/TablesDB/Table.h"
#include "TablesLib/TablesDB/TablesDB.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/ScenarioEventMessage.h"
#include "mission/MissionTestFixture.h"
#include "platform/time.h"
#include "radio/TowersManager.h"
#include "tables/TablesManager.h"

namespace {

using Calls = std::vector<int>;

// loadAll gives back the progress of every call, so the list pins the number of calls as well as
// the percentages. Progress may stand still while steps go on (5 comes twice, 75 three times), so
// a repeated value does not mean a stuck load. Adding, splitting or joining a load step changes
// this list and the call count in the selectMission test.
TEST_F(MissionTest, ThreeModelsLoadInEighteenCallsAndAgainInSixteen) {
    start();
    EXPECT_EQ(loadAll(1), (Calls{5, 5, 10, 31, 42, 75, 75, 75, 77, 81, 83, 84, 90, 92, 94, 96, 98, 100}));
    EXPECT_TRUE(loader->isMissionReady());
    EXPECT_EQ(loader->missionName(), "M1");
    EXPECT_EQ(loader->terrainName(), "LasVegas");
    EXPECT_EQ(loader->missionTimeOfDay(), 36000.0);
    // The models stay loaded for the next load of a mission that uses them.
    EXPECT_EQ(loadAll(1).size(), 16u);
}

// Both missions name the same file, so only the id differs. The call for mission 2 must not go on
// to step 8 of mission 1: it drops what was loaded, runs the first step of a new load, and so
// returns 5 with loadStep at 1.
TEST_F(MissionTest, AnotherMissionIdDiscardsThePartialLoad) {
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName", "1|M1|M1.pms", "2|M2|M1.pms"});
    start();
    loadTo(1, 7);
    ASSERT_EQ(loader->loadStep(), 7);
    EXPECT_EQ(loader->loadMission(2, "Blue"), 5);
    EXPECT_EQ(loader->missionId(), 2);
    EXPECT_EQ(loader->loadStep(), 1);
}

// The tree gets a path with two waypoints so that the path catalogue holds something before the
// unload; the sizes asserted first show that the later emptiness comes from unloadMission. The
// idle state is id -1, step 0 and progress 0, and a second unload must leave it just so.
TEST_F(MissionTest, UnloadEmptiesTheCataloguesAndASecondUnloadIsHarmless) {
    tree.tables["missions/M1/Path"] = rows({"Name", "P"});
    tree.tables["missions/M1/Waypoint"] = rows({"PathPtr|Index|X|Y|Speed", "P|0|0|0|10", "P|1|100|0|20"});
    start();
    loadAll(1);
    ASSERT_EQ(loader->paths().size(), 1u);
    ASSERT_EQ(loader->baseObjects().size(), 1u);
    loader->unloadMission();
    EXPECT_TRUE(loader->paths().empty());
    EXPECT_TRUE(loader->baseObjects().empty());
    EXPECT_TRUE(loader->graphicReps().empty());
    EXPECT_EQ(loader->missionId(), -1);
    EXPECT_FALSE(loader->isMissionReady());
    loader->unloadMission();
    EXPECT_EQ(loader->missionId(), -1);
    EXPECT_EQ(loader->loadStep(), 0);
    EXPECT_EQ(loader->progress(), 0);
}

// Step 2 registers the one row whose IsHardcodedLoading is 1, "Fixed". Step 3 adds RepA, RepB and
// RepC, which makes four, while "Unused" stays out because nothing refers to it. A row in
// GraphicRep alone therefore does not give a model an id.
TEST_F(MissionTest, OnlyHardcodedModelsRegisterBeforeTheEntitiesAsk) {
    tree.tables["simulation/GraphicRep"] = rows({"Name|3DFileName|IsHardcodedLoading", "RepA|a.p3d|0", "RepB|b.p3d|0",
                                                 "RepC|c.p3d|0", "Fixed|fixed.p3d|1", "Unused|unused.p3d|0"});
    start();
    loadTo(1, 2);
    EXPECT_EQ(loader->graphicReps().size(), 1u);
    EXPECT_EQ(loader->graphicReps().count("Fixed"), 1u);
    loadTo(1, 3);
    EXPECT_EQ(loader->graphicReps().size(), 4u);
    EXPECT_EQ(loader->graphicReps().count("Unused"), 0u);
    EXPECT_GE(loader->graphicReps().at("RepA"), 20);
}

// All four rows name RepA, yet Flare, Chaff and GunBullet end up with the fixed ids 30014, 30015
// and 30007. The bomb shows the ordinary case: its model is the id that RepA received, and its
// subtype code is 500.
TEST_F(MissionTest, WeaponExtensionsTakeTheBuiltInModelsOfTheirSubtype) {
    tree.tables["simulation/WeaponExt"] = rows({"Name|SubType|NormalGraphicRepPtr|Weight", "Flare|Flare|RepA|0.5",
                                                "Chaff|Chaff|RepA|0.5", "Gun|GunBullet|RepA|0.1", "Bomb|Bomb|RepA|240"});
    tree.tables["simulation/WeaponConfiguration"] = rows({"CarrierPtr|Name|WeaponPtr", "Thing|C1|Bomb"});
    start();
    loadAll(1);
    const auto& w = loader->weaponExtensions();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w.at("Flare")->graphicRep, 30014);
    EXPECT_EQ(w.at("Chaff")->graphicRep, 30015);
    EXPECT_EQ(w.at("Gun")->graphicRep, 30007);
    EXPECT_EQ(w.at("Bomb")->graphicRep, loader->graphicReps().at("RepA"));
    EXPECT_EQ(w.at("Bomb")->subType, 500);
    EXPECT_FLOAT_EQ(w.at("Bomb")->weight, 240.0f);
    // The key is in lower case although the tables write "Thing", so this lookup also relies on
    // base object names comparing without regard to case.
    EXPECT_EQ(loader->baseObjects().at("thing").objectType, 12);
}

// Two ways to lack a model are covered: SecondGraphicRepPtr names a representation that is in no
// table, and the destroyed representation has no column at all. Both must end as kDefaultModelId,
// so a model id can be used without a test for absence.
TEST_F(MissionTest, BaseObjectsKeepTheirDescriptionAndUnknownRepresentationsGetTheDefault) {
    tree.tables["simulation/BaseObject"] =
        rows({"Name|ObjectType|ObjectSubType|NormalGraphicRepPtr|SecondGraphicRepPtr|RcsValue|DisplayName|DustLevel",
              "Thing|Building|SubBuilding|RepA|NoSuchRep|12|Hangar|Heavy Dust"});
    start();
    loadAll(1);
    const MissionLoader::BaseObjectDescription& b = loader->baseObjects().at("Thing");
    EXPECT_EQ(b.normalGraphicRep, loader->graphicReps().at("RepA"));
    EXPECT_EQ(b.secondGraphicRep, MissionLoader::kDefaultModelId);
    EXPECT_EQ(b.destroyedGraphicRep, MissionLoader::kDefaultModelId);
    EXPECT_EQ(b.one, 1);
    EXPECT_EQ(b.minusOne, -1);
    EXPECT_EQ(b.rcsValue(), 12);
    EXPECT_EQ(b.displayName(), "Hangar");
    EXPECT_EQ(b.dustLevel(), "Heavy Dust");
}

// Only the last part of the program path is cut off and the slash stays, so a caller can append a
// relative name directly. The override outlives the loader calls, which is why it is cleared at
// the end.
TEST(MissionLoaderFolder, TheProgramFolderEndsWithItsSeparator) {
    plat::sys::setProgramPathOverride("/opt/games/sim/vexa");
    EXPECT_EQ(MissionLoader::programFolder(), "/opt/games/sim/");
    plat::sys::setProgramPathOverride("");
}

// The codes sit at the edges of the ranges, so a shifted bound shows up: 565 still gives type 23
// while 570 gives 24, and 655 gives 25 while 660 gives 26. Codes that belong to no range give 0,
// both in a gap (530) and past the end (705).
TEST(WeaponObjectType, BySubtypeCode) {
    const std::pair<unsigned, int> cases[] = {{500, 22}, {520, 22}, {530, 0}, {540, 23}, {565, 23}, {570, 24},
                                              {635, 24}, {640, 25}, {655, 25}, {660, 26}, {700, 26}, {705, 0}};
    for (auto [code, type] : cases) EXPECT_EQ(weaponObjectTypeForCode(code), type) << code;
}

// A bare entity with just a descriptor and a motion, enough for startPathMotion to place it on a
// path without loading an entity row. The first number of the EntityId is the object type, the
// second the sequence within it.
class PathEntity : public CEntity {
public:
    PathEntity() {
        _descriptor = new EntityDescriptor(this, EntityId(6, 77));
        _motion = new MMotion(this, 1);
    }
    // The components are allocated in this class's constructor, so its destructor releases them
    // through deleteComponents.
    ~PathEntity() override { deleteComponents(); }
};

// Three paths probe the limits: "One" has a single waypoint and is dropped, "Big" has 1001 and is
// dropped with a log line, and "Two" is kept. The speed of a path is that of its first waypoint,
// so "Two" runs at 10 although its second waypoint says 99.
TEST_F(MissionTest, PathsNeedTwoWaypointsAndTakeTheFirstSpeed) {
    tree.tables["missions/M1/Path"] = rows({"Name", "One", "Two", "Big"});
    std::string waypoints = "PathPtr|Index|X|Y|Z|Speed\n";
    waypoints += "One|0|0|0|0|10\nTwo|0|0|0|100|10\nTwo|1|0|500|100|99\n";
    for (int i = 0; i < 1001; ++i) waypoints += "Big|" + std::to_string(i) + "|" + std::to_string(i * 10) + "|0|0|5\n";
    // Table text is separated by tabs. These rows are built in a loop with bars for legibility and
    // converted in one go, so no value in them may contain a bar itself.
    for (char& c : waypoints)
        if (c == '|') c = '\t';
    tree.tables["missions/M1/Waypoint"] = waypoints;
    start();
    loadAll(1);
    EXPECT_EQ(loader->findPath("One"), nullptr);
    EXPECT_EQ(loader->findPath("Big"), nullptr);
    EXPECT_EQ(logCount("path Big has 1001 waypoints"), 1);
    // The table spells it "Two"; finding it as "two" shows that path names are matched without
    // regard to case.
    Path* two = loader->findPath("two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->vertexCount(), 2);
    EXPECT_FLOAT_EQ(two->speed(), 10.0f);
    // The waypoints are (0, 0, 100) and (0, 500, 100), so only y differs and the length is 500.
    EXPECT_FLOAT_EQ(two->lengthBetween(0, 1), 500.0f);

    // A mission-controlled entity whose brain names the path joins it where it is nearest.
    PathEntity e;
    // The path runs along x = 0 from y = 0 to y = 500, so the nearest point to (3, 200, 0) has x =
    // 0 and y = 200. The entity must join there and not at the first waypoint.
    e.motion()->setPose(Pose(Vec3(3, 200, 0), EulerAngles()));
    // An unknown path name must leave the entity in the motion it had, type 1; the type becomes 14
    // only once a path is found.
    status_components::startPathMotion(&e, "missing", 5.0);
    EXPECT_EQ(e.motion()->currentMotionType(), 1);
    status_components::startPathMotion(&e, "Two", 5.0);
    ASSERT_EQ(e.motion()->currentMotionType(), 14);
    const Vec3 joined = e.motion()->getLocation(SimTime(9.0)).position;
    EXPECT_FLOAT_EQ(joined.x, 0.0f);
    EXPECT_FLOAT_EQ(joined.y, 200.0f);
}

// The renderer's profile for the low-memory rule.
class ProfileRenderer : public CLTgenAPI {
public:
    explicit ProfileRenderer(int mb) : _mb(mb) {}
    // Only the memory size is filled in, as that is what the choice of template depends on; the
    // true result tells the caller that the profile may be used.
    bool getSystemProfile(SystemProfile& out) override {
        out.systemMemoryMB = _mb;
        return true;
    }

private:
    int _mb;
};

// Asks whether a row of that name is in the loaded Entity table, which is not the same as the
// entity having been created. It goes through the global theMissionLoader and needs the mission
// files to have been read, which step 1 does. A negative index means that there is no such row.
bool entityListed(const std::string& name) {
    TablesManager* t = theMissionLoader->tables();
    return theMissionLoader->findRecordIndexInTable(t->findTable("Entity"), t->getColumnIndexInTable("Entity", "Name"),
                                                    name) >= 0;
}

class TemplateTest : public MissionTest, public ::testing::WithParamInterface<int> {};

// Mission M1 names the template "Base", whose file is Base.pms, and LowresBaseNames pairs that
// file with BaseLow.pms. With 63 MB the entity "Low" must be in the table and "High" not; with 64
// MB it is the reverse. E1 is M1's own row and must be there both times, since a template adds to
// the mission's rows and does not replace them.
TEST_P(TemplateTest, LowResolutionTemplatesBelow64Megabytes) {
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName", "1|M1|M1.pms", "5|Base|Base.pms"});
    tree.tables["admin/LowresBaseNames"] = rows({"HiresFileName|LowresFileName", "Base.pms|BaseLow.pms"});
    tree.tables["missions/M1/TemplateMission"] = rows({"TemplateMissionName", "Base"});
    tree.tables["missions/Base/Entity"] = rows({"Name|BaseObjectPtr", "High|Thing"});
    tree.tables["missions/BaseLow/Entity"] = rows({"Name|BaseObjectPtr", "Low|Thing"});
    start();
    ProfileRenderer renderer(GetParam());
    CLTgenAPI* old = theCLTgenAPI;
    // The profile is put in place before the first load step, because that step already picks
    // which template file to read.
    theCLTgenAPI = &renderer;
    loadTo(1, 1);
    EXPECT_EQ(entityListed("Low"), GetParam() < 64);
    EXPECT_EQ(entityListed("High"), GetParam() >= 64);
    EXPECT_TRUE(entityListed("E1"));
    // The renderer is a local object, so the global must stop pointing at it before the function
    // returns. The checks above are EXPECTs, which do not leave the function early, so this line
    // is reached even when one of them fails.
    theCLTgenAPI = old;
}
// 63 and 64 are the two values on either side of the limit: 64 itself already counts as enough
// memory.
INSTANTIATE_TEST_SUITE_P(Memory, TemplateTest, ::testing::Values(63, 64));

// With MISSION=0 the first step reads no mission file, so the name is empty and E1 is not listed,
// although mission 1 was asked for. With any other number, here 7, the id passed to loadMission
// decides and mission 1 is read.
TEST_F(MissionTest, MissionSettingZeroSkipsTheMissionFilesAndAnotherIdStillReadsTheGivenOne) {
    const std::string base = tree.settings;
    // The section header is cut from the front of the default settings and written again with
    // MISSION below it, so the key joins the one [Scenario] section instead of opening a second.
    // This relies on the defaults starting with exactly that header line.
    tree.settings = "[Scenario]\r\nMISSION=0\r\n" + base.substr(std::string("[Scenario]\r\n").size());
    start();
    loadTo(1, 1);
    EXPECT_EQ(loader->missionName(), "");
    EXPECT_FALSE(entityListed("E1"));
    stop();
    tree.settings = "[Scenario]\r\nMISSION=7\r\n" + base.substr(std::string("[Scenario]\r\n").size());
    start();
    loadTo(1, 1);
    EXPECT_EQ(loader->missionName(), "M1");
    EXPECT_TRUE(entityListed("E1"));
}

// The list has table0 and table2 but no table1. Reading ends at the gap, so GraphicRep is filled
// with its three records while BaseObject is not known, for which recordCount gives -1. Table
// numbers in a list must therefore run on without a hole.
TEST_F(MissionTest, TableListStopsAtTheFirstGap) {
    tree.files["Resource/Simulation/Gap.ibx"] =
        "[StandardLoad]\r\ntable0=GraphicRep\r\ntable2=BaseObject\r\n[GraphicRep]\r\nfield0=Name\r\n"
        "[BaseObject]\r\nfield0=Name\r\n";
    tree.settings = "[Scenario]\r\nMissionsDirectory=Resource\\Missions\r\nTableIniFile=Resource\\Simulation\\Gap.ibx\r\n";
    start();
    loader->openDatabases();
    TablesManager* t = loader->tables();
    EXPECT_EQ(t->recordCount(t->findTable("GraphicRep")), 3);
    EXPECT_EQ(t->recordCount(t->findTable("BaseObject")), -1);
}

// The list is kept from load to load; rewritten, it is read again at the next load.
TEST_F(MissionTest, AChangedTableListIsReadAgain) {
    start();
    loadAll(1);
    TablesManager* t = loader->tables();
    // The table is looked up by name at each use, so that no index obtained before the list was
    // read again is carried over to the new set of tables.
    auto entityColumn = [&](const char* name) { return t->getColumnIndex(t->findTable("Entity"), name); };
    EXPECT_GE(entityColumn("BaseObjectPtr"), 0);
    loadAll(1);
    EXPECT_GE(entityColumn("BaseObjectPtr"), 0);

    // The tree has already been generated, so the new list goes directly into the run folder. It
    // keeps only Mission and Entity, and Entity loses its BaseObjectPtr field, which is what the
    // checks below look for; the load must still reach 100 without that column.
    tree.write(tree.run + "/Resource/Simulation/TableLIST.ibx",
               "[StandardLoad]\r\ntable0=Mission\r\ntable1=Entity\r\n[Mission]\r\nfield0=Name\r\nfield1=TerrainPtr\r\n"
               "[Entity]\r\nfield0=Name\r\n");
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_GE(entityColumn("Name"), 0);
    EXPECT_EQ(entityColumn("BaseObjectPtr"), -1);
}

// The handles are a global that each load fills again. Were the columns appended instead of
// replaced, the second load would leave 22 weapon columns rather than 11. The last check makes
// sure that the final entry, index 13, refers to a real column and is not just padding.
TEST_F(MissionTest, StationColumnListsKeepTheirLengthsAcrossReads) {
    start();
    loadAll(1);
    loadAll(1);
    const MissionTableHandles& h = missionTableHandles;
    EXPECT_EQ(h.loadoutWeaponColumns.size(), 11u);
    EXPECT_EQ(h.loadoutQuantityColumns.size(), 14u);
    EXPECT_EQ(h.configurationStationColumns.size(), 11u);
    EXPECT_EQ(h.loadoutStoreQuantityColumns.size(), 14u);
    EXPECT_EQ(h.loadoutStoreColumns.size(), 14u);
    EXPECT_GE(h.loadoutStoreColumns[13], 0);
}

// Supplies a mission row with weather and a revival setting. The tests differ in gameplay option
// 11, which decides whether that weather is applied.
class WeatherTest : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["missions/M1/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID|CloudsType|CloudsHeight|RainLevel|"
                                                   "WindDirection|WindSpeed",
                                                   "M1|LasVegas|36000|1|CLOUDY|0|50|270|12"});
        tree.tables["missions/M1/UserMissionExt"] = rows({"revivalCount|RevivalDelay|creatorCallsign", "3|20|x"});
    }
    // The gameplay options are one shared instance, so a flag that a test changed would carry over
    // into later tests unless it is reset here.
    void TearDown() override {
        GameplayOptions::instance().resetToDefaults();
        MissionTest::TearDown();
    }
};

// The raw values are converted on the way in: rain 50 becomes 0.5, and a wind direction of 270
// degrees becomes -pi/2, the same angle brought below zero. A clouds height of 0 does not stay 0
// but becomes 6500 for CLOUDY. The wind speed goes to two places, the effect manager and the
// towers.
TEST_F(WeatherTest, MissionWeatherAppliesWhenOptionElevenIsClear) {
    start();
    // The option reads 1 after start(), as the next test asserts, so it has to be cleared after
    // start() and before the load.
    GameplayOptions::instance().setFlag(11, 0);
    // The revival count reaches the controlled aircraft registered by then; the unload deletes it.
    auto* aircraft = new ControlledAircraft(EntityId(28, 5));
    loadAll(1);
    ASSERT_TRUE(theSimEffectManager->weatherSet());
    EXPECT_EQ(theSimEffectManager->cloudsType(), 3);
    EXPECT_FLOAT_EQ(theSimEffectManager->cloudsHeight(), 6500.0f);
    EXPECT_FLOAT_EQ(theSimEffectManager->rainLevel(), 0.5f);
    EXPECT_FLOAT_EQ(theSimEffectManager->windDirection(), -1.5707964f);
    EXPECT_FLOAT_EQ(theSimEffectManager->windSpeed(), 12.0f);
    EXPECT_EQ(theTowersManager->windSpeed(), 12);
    EXPECT_TRUE(isRevivalEnabled());
    EXPECT_EQ(revivalsLeft(aircraft), 3);
    EXPECT_FLOAT_EQ(revivalDelay(), 20.0f);
}

// Same tables as above with the option left at 1: the effect manager must report no weather set,
// and the towers must not receive the wind of 12 either.
TEST_F(WeatherTest, OptionElevenSetKeepsTheMissionWeatherOff) {
    start();
    ASSERT_EQ(GameplayOptions::instance().getFlag(11), 1);
    loadAll(1);
    EXPECT_FALSE(theSimEffectManager->weatherSet());
    EXPECT_EQ(theTowersManager->windSpeed(), 0);
}

// "nan" can be read as a valid floating-point number, so a check that the text is numeric would
// not stop it. The load has to finish, and both the time of day and the wind must hold finite
// values, since a NaN would spread through whatever is computed from them.
TEST_F(WeatherTest, NonFiniteTimeAndWindAreRefused) {
    tree.tables["missions/M1/Mission"] =
        rows({"Name|TerrainPtr|SimTime|MissionID|WindDirection", "M1|LasVegas|nan|1|nan"});
    start();
    GameplayOptions::instance().setFlag(11, 0);
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_TRUE(std::isfinite(loader->missionTimeOfDay()));
    EXPECT_TRUE(std::isfinite(theSimEffectManager->windDirection()));
}

// The side passed to the load picks the MissionSide row, and its AircraftToStart is matched by
// name against an aircraft that is already registered. For Blue that is "Lead", which must be set
// consistently in all three globals: the entity, its cockpit and its id.
TEST_F(MissionTest, PlayerAircraftOfTheSide) {
    tree.tables["missions/M1/MissionSide"] = rows({"Side|AircraftToStart", "Blue|Lead", "Red|Other"});
    start();
    auto* lead = new ControlledAircraft(EntityId(28, 1));
    lead->descriptor()->setName("Lead", 4);
    loadAll(1, "Blue");
    EXPECT_EQ(playerEntity, lead);
    EXPECT_EQ(playerCockpit, lead->cockpit());
    EXPECT_EQ(playerEntityId, EntityId(28, 1));
}

// Missions directory, pilot files and the mission library.

TEST_F(MissionTest, MissionsDirectoryFromTheSetting) {
    // Without a setting the folder is "missions" under the working folder. A configured folder is
    // taken as it is, and the closing separator is added if it lacks one: D:\M becomes D:\M\. Code
    // that appends a file name depends on that separator.
    tree.settings = "";
    start();
    EXPECT_EQ(loader->missionsDirectory(), plat::sys::workingDir() + "\\missions\\");
    stop();
    tree.settings = "[Scenario]\r\nMissionsDirectory=D:\\M\r\n";
    start();
    EXPECT_EQ(loader->missionsDirectory(), "D:\\M\\");
}

// Records the codes sent to the shell in the order they come, so a test can tell a silent pilot
// load from one that raised a notice, and how many were raised.
class Receiver : public ShellNotificationReceiver {
public:
    bool notify(int code, void*) override {
        codes.push_back(code);
        return true;
    }
    std::vector<int> codes;
};

// A pilot without a file of his own gets a copy of the master. The copy is compared byte for byte
// in binary mode, so a cut at some buffer size or a changed line ending would show. The unstamped
// master raises one notice, code 28, but does not stop the load.
TEST_F(MissionTest, NewPilotCopiesTheWholeMasterAndHostileNamesAreRefused) {
    start();
    // An unstamped master of 40 KB.
    std::string master(40 * 1024, 'p');
    // A newline at every 97th byte breaks the text into lines, so the copy is tested on many short
    // lines as well as on the total of 40960 bytes.
    for (size_t i = 0; i < master.size(); i += 97) master[i] = '\n';
    tree.write(tree.run + "/Pilots/Master/Player.ini", master);
    Receiver receiver;
    ShellNotifier& shell = SimGlobals::instance().shellNotifier();
    // setReceiver hands back the previous receiver. It has to be kept and put back at the end,
    // because the new one lives on this function's stack.
    ShellNotificationReceiver* old = shell.setReceiver(&receiver);
    EXPECT_TRUE(loader->loadPilot("Maverick"));
    std::ifstream in(tree.run + "/Pilots/Maverick.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), master);
    EXPECT_EQ(receiver.codes, (std::vector<int>{28}));
    EXPECT_EQ(loader->pilotName(), "Maverick");
    // Names with a path separator or a colon, an empty name and a blank one are all refused, and a
    // refusal must leave the current pilot as he was.
    for (const char* bad : {"..\\x", "../x", "a:b", "", " "}) {
        EXPECT_FALSE(loader->loadPilot(bad)) << bad;
    }
    EXPECT_EQ(loader->pilotName(), "Maverick");
    // Had "../x" been accepted, Pilots/../x.ini would have created this very file in the run
    // folder.
    EXPECT_FALSE(std::filesystem::exists(tree.run + "/x.ini"));
    shell.setReceiver(old);
}

// A pilot file is read into the Player tables only: one that names an Admin table (here the
// mission list) adds nothing to it, by the loader's reading or by the pilot log-in.
TEST_F(MissionTest, APilotFileFillsOnlyThePlayerTables) {
    // The hand-written file carries no stamp: with the check off it is read as it is.
    tree.settings += "[Debug]\r\nCheckVersion=0\r\n";
    start();
    tree.write(tree.run + "/Pilots/Evil.ini",
               "[Tables]\r\nTable00=MissionList\r\n[MissionList]\r\nGroup=Admin\r\n"
               "Column0Prop=MissionID,int,0,1,0,?\r\nColumn1Prop=Name,string,Untitled,1,0,?\r\n"
               "Column2Prop=MissionFileName,string,none,1,0,?\r\nKey=0|\r\nRecord00=99|Injected|Injected.pms\r\n");
    // Stamped as the program would have saved it, so the file is read and not refused as damaged.
    ASSERT_TRUE(stampFile(tree.run + "/Pilots/Evil.ini"));
    // Reads the mission names through the loader's own tables and finds the table again on each
    // call, so the same check serves after openDatabases and after the log-in.
    auto missionNames = [&] {
        std::vector<std::string> names;
        TablesManager& t = *loader->tables();
        const int32_t list = t.findTable("MissionList");
        for (int32_t r = 0; r < t.recordCount(list); ++r) {
            std::string name;
            t.getStringByName(list, "Name", r, name);
            names.push_back(name);
        }
        return names;
    };
    // Both routes are asserted to succeed. If the file were simply turned away, the mission list
    // would stay unchanged too, and the test would pass without having tried anything.
    ASSERT_TRUE(loader->loadPilot("Evil"));
    loader->openDatabases();
    EXPECT_EQ(missionNames(), std::vector<std::string>{"M1"});
    ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("Evil"));
    EXPECT_EQ(missionNames(), std::vector<std::string>{"M1"});
}

// A pilot's own file that fails its stamp is kept beside as .bad, whole; with the check on
// (the box then ends the program) he is not loaded, with it off he is read as he is.
TEST_F(MissionTest, ADamagedPilotFileIsKeptBesideAndNotLoadedUnderTheCheck) {
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "check on" : "check off");
        // The setting is appended before start(), so the first pass runs with the check on and the
        // second with it off.
        if (!check) tree.settings += "[Debug]\r\nCheckVersion=0\r\n";
        start();
        const std::string file = tree.run + "/Pilots/Demo.ini";
        std::string damaged;
        {
            std::ifstream in(file, std::ios::binary);
            damaged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Cutting the stamped file in half leaves contents that no longer agree with its stamp.
        // The halved text is kept here because both the .bad copy and the pilot file itself are
        // compared with it later.
        damaged.resize(damaged.size() / 2);
        tree.write(file, damaged);
        Receiver receiver;
        ShellNotifier& shell = SimGlobals::instance().shellNotifier();
        ShellNotificationReceiver* old = shell.setReceiver(&receiver);
        // This is the one result that depends on the setting. The notice, the .bad copy and the
        // untouched pilot file are expected in both passes.
        EXPECT_EQ(loader->loadPilot("Demo"), !check);
        shell.setReceiver(old);
        EXPECT_EQ(receiver.codes, std::vector<int>{28});
        std::ifstream bad(file + ".bad", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), std::istreambuf_iterator<char>()), damaged);
        std::ifstream now(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), std::istreambuf_iterator<char>()), damaged);
        stop();
    }
}

// The counterpart to the damaged and unstamped files: the Demo pilot that comes with the tree
// carries a valid stamp, so no code at all may be sent.
TEST_F(MissionTest, StampedPilotFileIsAcceptedSilently) {
    start();
    Receiver receiver;
    ShellNotifier& shell = SimGlobals::instance().shellNotifier();
    ShellNotificationReceiver* old = shell.setReceiver(&receiver);
    EXPECT_TRUE(loader->loadPilot("Demo"));
    EXPECT_TRUE(receiver.codes.empty());
    shell.setReceiver(old);
}

// The library's file name is taken from the Name in the Mission table. Three runs cover a name
// with a path in it, a plain name with no such file, and a file that cannot be loaded as a
// library. Each has its own log text, and each load still reaches 100.
TEST_F(MissionTest, MissionLibraryOnlyByAPlainNameAndItsFailureIsLogged) {
    tree.tables["missions/M1/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID", "..\\..\\evil|LasVegas|36000|1"});
    start();
    loader->setMissionLibraryEnabled(true);
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(logCount("names no library file"), 1);
    EXPECT_EQ(loader->globalCharacter(), nullptr);
    loader->unloadMission();
    stop();
    tree.tables["missions/M1/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID", "M1|LasVegas|36000|1"});
    start();
    loader->setMissionLibraryEnabled(true);
    // A missing library file loads the mission without its AI, and the log says so once.
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(logCount("mission library Resource\\Missions\\Dlls\\M1.dll not found"), 1);
    // Counting the shorter text as well shows that the "not found" line is the only one about the
    // library, so the failure is not reported a second time under other words.
    EXPECT_EQ(logCount("mission library"), 1);
    loader->unloadMission();
    stop();
    // A file that is no library is.
    tree.files["Resource/Missions/Dlls/M1.so"] = "not a library";
    start();
    loader->setMissionLibraryEnabled(true);
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(logCount("mission library Resource\\Missions\\Dlls\\M1.dll not loaded"), 1);
}

// The two steps upwards in MissionFileName lead out of the mission folders, so the file is refused
// with one log line. The mission then loads empty: progress reaches 100, but the mission name
// stays blank.
TEST_F(MissionTest, MissionFilesOutsideTheMissionFoldersAreRefused) {
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName", "1|M1|..\\..\\M1.pms"});
    start();
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(logCount("lies outside the mission folders"), 1);
    EXPECT_EQ(loader->missionName(), "");
}

// Three faults in the data, each with its own log line: a listed file that does not exist, an id
// that is not in the list, and an entity with an unknown base object. They run one after another
// on the same loader, so a failed load must also leave it fit for the next.
TEST_F(MissionTest, BadInputStillLoadsToTheEnd) {
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName", "1|M1|M1.pms", "2|Gone|Gone.pms"});
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing", "E2|NoSuchObject"});
    start();
    EXPECT_EQ(loadAll(2).back(), 100);
    EXPECT_EQ(logCount("data file \"Gone.pms\" not found"), 1);
    EXPECT_EQ(loadAll(77).back(), 100);
    EXPECT_EQ(logCount("mission 77 is not in the mission list"), 1);
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(logCount("unknown base object \"NoSuchObject\"; not created"), 1);
}

// An unknown name throws and does not return false. A known one is turned into its id, and
// selectMission itself runs the first load step, which is why step and progress already read 1 and
// 5.
TEST_F(MissionTest, SelectMissionStoresTheIdAndRunsTheFirstStep) {
    start();
    EXPECT_THROW(loader->scenarioManager().selectMission("Nope"), MissionNameInvalid);
    EXPECT_TRUE(loader->scenarioManager().selectMission("M1"));
    EXPECT_EQ(loader->scenarioManager().missionId(), 1);
    EXPECT_EQ(loader->loadStep(), 1);
    EXPECT_EQ(loader->progress(), 5);
    // Starts at 1 for the step that selectMission has run; with the 17 that follow it gives the
    // same 18 calls as a first load through loadMission.
    int calls = 1;
    while (loader->loadInProgress() && loader->scenarioManager().continueLoading()) ++calls;
    EXPECT_TRUE(loader->isMissionReady());
    EXPECT_EQ(calls, 18);
}

// The Admin records as the tables library holds them, by table.
std::map<std::string, std::vector<std::string>> adminRecords() {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& t : TablesDB::instance().tablesList)
        if (t->group == "Admin")
            for (int r = 0; r < t->recordCount(); ++r) out[t->name].push_back(t->record(r)->toString());
    return out;
}

// Once a mission has loaded, the library has let go of its Admin records; saving one Admin table
// still writes every table of the group back whole, as it was read.
TEST_F(MissionTest, AdminSaveAfterAMissionLoadKeepsEveryTableOfTheGroup) {
    tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName|CampaignPtr|RequiredRank",
                                             "1|M1|M1.pms|Red Flag|Major", "2|M2|M2.pms|Red Flag|2nd Lt"});
    tree.tables["admin/Campaign"] = rows({"Name|Type", "Red Flag|Future", "Blue Sky|Past"});
    tree.tables["admin/RankEnum"] = rows({"Name|Score", "2nd Lt|0", "Major|500"});
    tree.tables["admin/NameEnum"] = rows({"Name|ShortName", "Alpha|A", "Bravo|B"});
    tree.tables["admin/PlayerData"] = rows({"PilotName|BestScore|RankPtr", "Ace|42|Major", "Rookie|1|2nd Lt"});
    tree.tables["admin/LowresBaseNames"] = rows({"HiresFileName|LowresFileName", "hi.p3d|lo.p3d"});
    tree.tables["admin/ColorEnum"] = rows({"Name|RGB", "Red|255", "Green|65280"});
    tree.tables["admin/DebriefEvent"] = rows({"Name|Description", "Gone|Lost"});
    tree.tables["admin/ResourceNameEnum"] = rows({"Name|DisplayName", "Fuel|Fuel"});
    start();
    const std::string missions = tree.run + "/Resource/Missions/";
    std::map<std::string, std::vector<std::string>> expected;
    {
        // The expected records come from a separate manager reading the same admin.ini before any
        // mission load. It lives only in this block, so it is gone before the loader opens the
        // tables itself.
        TablesManager fresh(missions + "TablesStruct.ini");
        ASSERT_TRUE(fresh.loadData(missions + "admin.ini"));
        expected = adminRecords();
    }
    // adminRecords adds a table only when it meets a record in it, so nine entries mean that each
    // of the nine Admin tables filled above was read with content.
    ASSERT_EQ(expected.size(), 9u);
    for (const auto& [table, records] : expected) ASSERT_FALSE(records.empty()) << table;
    std::string& renamed = expected["MissionList"][1];
    // The bars around the name keep the match off "M2.pms" in the next column. The search covers
    // four characters, hence the 4 in the replacement, and the rename is then the single
    // difference expected after the save.
    const size_t at = renamed.find("|M2|");
    ASSERT_NE(at, std::string::npos);
    renamed.replace(at, 4, "|M2 renamed|");

    loadAll(1);
    ASSERT_TRUE(loader->isMissionReady());
    ASSERT_TRUE(TablesManager::isMissionAdminDirty());
    TablesManager& tables = *loader->tables();
    const int32_t list = tables.findTable("MissionList");
    ASSERT_TRUE(tables.setStringByName(list, "Name", 1, "M2 renamed"));
    ASSERT_TRUE(tables.save(list, nullptr, false));

    // The group is released first, so that the records compared below come from the file just
    // written and not from what was still in memory.
    TablesDB::instance().releaseGroup("Admin");
    ASSERT_TRUE(tables.loadData(missions + "admin.ini"));
    EXPECT_EQ(adminRecords(), expected);
}

// --- Mission content: entities, formations, reaction events, equipment ---

class ContentTest : public MissionTest {
protected:
    // The base objects are chosen for their odd values: "Thing" has no size and no fuel, "Ghost"
    // is not collidable, "Jet" has 8000 fuel and "Gunner" is a gun position. The checks in the
    // tests below rest on these numbers, so a change here reaches several of them.
    void SetUp() override {
        tree.tables["simulation/BaseObject"] =
            rows({"Name|ObjectType|ObjectSubType|NormalGraphicRepPtr|BoundingCubeLength|Fuel|Collidable|Vulnerability",
                  "Thing|Building|SubBuilding|RepA|0|0|1|7", "Jet|ControlledAircraft|F16|RepB|15|8000|1|3",
                  "Ghost|Building|SubBuilding|RepA|10|0|0|1", "Gunner|AAA|Manual|RepC|8|0|1|2"});
        tree.tables["simulation/WeaponExt"] = rows({"Name|SubType|Weight", "M61|GunBullet|0.1", "AIM9M|HeatMissile|86",
                                                    "Shell|Shell|0.2", "SAM|SAMMissile|100", "Bomb|Bomb|240"});
    }
    // Gives null when no entity of that name is registered, which the tests use to tell that a row
    // was not created.
    CEntity* entity(const char* name) const { return EntityRegistry::findByName(name); }
};

// Five rows yield three entities: the second "E1" is refused as a repeated name, and "Nobody"
// because its base object is unknown. Each refusal is logged once, and the rows around them are
// created as usual.
TEST_F(ContentTest, EntitiesTakeTheirRowAndBaseObject) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|X|Y|Z|Heading|Side|BrainControlled|PlayerControllable",
                                              "E1|Thing|100|200|0|270|Red|1|0", "Lead|Jet|1000|2000|3000|0|Blue|0|1",
                                              "Wall|Ghost|0|0|0|0|Blue|0|0", "E1|Jet|0|0|0|0|Blue|0|1",
                                              "Nobody|NoSuchObject|0|0|0|0|Blue|0|0"});
    start();
    // The count is taken before the load because the check further down looks at the increase, not
    // at the total.
    const int before = theCollisionManager->registeredCount();
    loadAll(1);
    CEntity* e1 = entity("E1");
    ASSERT_NE(e1, nullptr);
    // The id is made of the object type, 12 for a building, and the row's place in the table,
    // counted from 0. "Lead" in the second row is therefore (28, 1).
    EXPECT_EQ(e1->descriptor()->id, EntityId(12, 0));
    EXPECT_EQ(e1->descriptor()->side, 2);
    EXPECT_EQ(e1->descriptor()->typeCode, 400);
    // BoundingCubeLength is 0 for "Thing", and the shape then gets a radius of 2.5 rather than
    // none.
    EXPECT_FLOAT_EQ(e1->shape()->radius(), 2.5f);
    EXPECT_FLOAT_EQ(e1->motion()->getLocation(SimTime(0.0)).angles.yaw.value(), -1.5707964f);
    EXPECT_EQ(e1->status()->controlStatus(), MStatus::BRAIN_CONTROLLED);
    EXPECT_FLOAT_EQ(e1->damageScaling()->capacity(), 7.0f);
    CEntity* lead = entity("Lead");
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->status()->controlStatus(), MStatus::MISSION_CONTROLLED);
    EXPECT_EQ(playerEntity, lead);
    EXPECT_EQ(playerEntityId, EntityId(28, 1));
    // Collidable 0 keeps the wall out of the collision manager.
    EXPECT_EQ(theCollisionManager->registeredCount() - before, 2);
    EXPECT_EQ(loader->missionEntities().size(), 3u);
    EXPECT_EQ(logCount("repeats the name \"E1\""), 1);
    EXPECT_EQ(logCount("unknown base object \"NoSuchObject\"; not created"), 1);

    // After loading, identities come from the entity counter.
    EntityDescription d;
    d.baseObjectName = "Thing";
    d.name = "Crater1";
    // Read before the call, since the new entity takes the counter's present value as its sequence
    // number.
    const int counter = loader->entityCounter();
    CEntity* late = loader->createEntity(d);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->descriptor()->id, EntityId(12, counter));
}

// Finding the player's aircraft (a multiplayer mission, the session) registers it for
// collision with its contacts switched on: it meets other aircraft and the ground.
TEST_F(ContentTest, TheFoundPlayerAircraftCollides) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "Wing|Jet", "Lead|Jet"});
    start();
    loadAll(1);
    // The load has already chosen a player. Clearing the global makes resetMissionState search for
    // one again, which is the path under test.
    playerEntity = nullptr;
    loader->resetMissionState();
    CEntity* player = playerEntity;
    // Either jet may be chosen, as nothing in the tables marks one of them, so the checks follow
    // whichever it is and use the other for comparison.
    ASSERT_TRUE(player == entity("Wing") || player == entity("Lead"));
    EXPECT_EQ(playerEntityId, player->descriptor()->id);
    EXPECT_EQ(player->collision()->enabled(), 1);
    EXPECT_EQ(player->collision()->collisionMask(), 27u);
    EXPECT_GE(theCollisionManager->objectOf(player), 0);
    CEntity* other = player == entity("Wing") ? entity("Lead") : entity("Wing");
    EXPECT_EQ(other->collision()->collisionMask(), 0u) << "the others keep their own registration";
}

// A description that carries a packed id is created only if sender and slot agree and are not
// zero: 3 for slot 4 is refused, 0 for slot 0 as well, and 4 for slot 4 passes. The entity then
// keeps the id it was sent with, (28, 900), and takes none from the local counter.
TEST_F(ContentTest, RemoteCreationIsRefusedForAnotherPlayersSlot) {
    start();
    loadAll(1);
    EntityDescription d;
    d.baseObjectName = "Jet";
    d.name = "Remote";
    d.packedId = EntityId(28, 900).packed();
    d.sender = 3;
    d.playerSlot = 4;
    EXPECT_EQ(loader->createEntity(d), nullptr);
    d.sender = 0;
    d.playerSlot = 0;
    EXPECT_EQ(loader->createEntity(d), nullptr);
    d.sender = d.playerSlot = 4;
    CEntity* e = loader->createEntity(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->descriptor()->id, EntityId(28, 900));
    EXPECT_EQ(logCount("may not create it"), 2);
}

// Every row uses up one random number, even those at 100 and 0 percent whose outcome is certain.
// Skipping the draw for such rows would shift the sequence for all rows after them, and the same
// seed would give another set of entities.
TEST_F(ContentTest, AppearanceDrawsOncePerRowAtItsPercentage) {
    std::string entities = "Name|BaseObjectPtr|AppearencePrecentage\nAlways|Thing|100\nNever|Thing|0\n";
    for (int i = 0; i < 300; ++i) entities += "H" + std::to_string(i) + "|Thing|50\n";
    for (char& c : entities)
        if (c == '|') c = '\t';
    tree.tables["missions/M1/Entity"] = entities;
    start();
    loader->setEntitySeed(1234);
    loadTo(1, 11);
    // Replays the sequence the load used. The first two numbers belong to "Always" and "Never" and
    // are thrown away, so the loop below starts at the draw for H0.
    plat::crt::srand(1234);
    plat::crt::rand();
    plat::crt::rand();
    EXPECT_NE(entity("Always"), nullptr);
    EXPECT_EQ(entity("Never"), nullptr);
    int expected = 0;
    for (int i = 0; i < 300; ++i) {
        // A draw lies between 1 and 100, and a row at 50 percent appears for 51 to 100.
        const bool appears = plat::crt::rand() % 100 + 1 > 50;
        expected += appears;
        EXPECT_EQ(entity(("H" + std::to_string(i)).c_str()) != nullptr, appears) << i;
    }
    // Of 300 rows about half should appear. The wide bounds only make sure that the seed gives a
    // real mixture, as the comparison would prove little if all or none appeared.
    EXPECT_GT(expected, 100);
    EXPECT_LT(expected, 200);
}

// Sequence numbers run from 0 to 1023, so of 1030 rows the first 1024 are created and R1024 to
// R1029 are refused, one log line each. The load goes on past them to 100.
TEST_F(ContentTest, RowsPastTheLastSequenceAreRefused) {
    std::string entities = "Name|BaseObjectPtr\n";
    for (int i = 0; i < 1030; ++i) entities += "R" + std::to_string(i) + "|Ghost\n";
    for (char& c : entities)
        if (c == '|') c = '\t';
    tree.tables["missions/M1/Entity"] = entities;
    start();
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(loader->missionEntities().size(), 1024u);
    EXPECT_EQ(logCount("is past the last sequence number"), 6);
}

TEST_F(ContentTest, FormationsPlacesCallsignsAndVoices) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "A1|Jet", "A3|Jet", "B1|Jet", "B2|Jet", "X1|Jet"});
    tree.tables["missions/M1/Formation"] = rows({"Name|PathPtr", "Alpha|P", "Bravo|P", "Gang|P", "..\\x|P"});
    tree.tables["missions/M1/FormationMember"] =
        rows({"FormationNamePtr|Position|EntityNamePtr", "Alpha|1|A1", "Alpha|3|A3", "Alpha|16|X1", "Bravo|1|B1",
              "Bravo|2|B2", "Gang|1|X1", "..\\x|1|X1"});
    tree.tables["missions/M1/Path"] = rows({"Name", "P"});
    tree.tables["missions/M1/Waypoint"] =
        rows({"PathPtr|Index|X|Y|Stage|Speed", "P|0|0|0|TakeOff|100", "P|1|1000|0|Landing|100"});
    start();
    loadAll(1);
    ASSERT_NE(theFormationsManager, nullptr);
    Formation* alpha = theFormationsManager->getFormation(1);
    ASSERT_NE(alpha, nullptr);
    // Position counts from 1 in the table and from 0 in the formation, so A3 at position 3 is
    // member 2. Position 2 has no row and stays a null id; later members do not move up to fill
    // the gap. Position 16 is refused with a log line.
    EXPECT_EQ(alpha->getMemberId(0), entity("A1")->descriptor()->id);
    EXPECT_EQ(alpha->getMemberId(1), nullEntityId);
    EXPECT_EQ(alpha->getMemberId(2), entity("A3")->descriptor()->id);
    EXPECT_EQ(entity("A3")->descriptor()->formation->position, 2);
    EXPECT_EQ(alpha->getWaypointCount(), 2);
    EXPECT_EQ(alpha->getWaypoint(1).stage, 7);
    EXPECT_EQ(logCount("has position 16"), 1);
    Formation* bravo = theFormationsManager->getFormation(2);
    // "Bravo" is none of the flight names: the formation is callsign 8 whatever the dictionary
    // says, while its voices follow the dictionary's callsign.
    EXPECT_EQ(bravo->getCallsign(), 8);
    EXPECT_TRUE(bravo->hasCallsignFlag());
    // The first member speaks with the flight's own voice folder, while the second gets a folder
    // by his place in the formation, without the flight's name.
    EXPECT_EQ(entity("B1")->engineSound()->voicePrefix(), "Stitched\\Bravo\\pb_");
    EXPECT_EQ(entity("B2")->engineSound()->voicePrefix(), "Stitched\\Wingman_2\\p2_");
    EXPECT_EQ(theFormationsManager->getFormation(3)->getCallsign(), 8);
    EXPECT_FALSE(theFormationsManager->getFormation(3)->hasCallsignFlag());
    // X1 leads "Gang" and "..\x". Neither name may turn into a voice folder, so the prefix stays
    // empty, and the second would otherwise have put a path into it.
    EXPECT_EQ(entity("X1")->engineSound()->voicePrefix(), "");
}

TEST_F(ContentTest, ReactionEventsMessagesAndScriptEntries) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "E1|Thing", "E2|Thing", "E3|Thing"});
    tree.tables["missions/M1/Msg"] = rows({"Name|AudioFileName|Text", "Hello|hello|Hi", "hello|other|Second"});
    tree.tables["missions/M1/TriggerScript"] =
        rows({"OwnerEntityPtr|Name|Type", "E1|T1|WAIT", "E2|X|WAIT", "E1|T2|WAIT", "E1|T3|MISSIONPASSED"});
    tree.tables["missions/M1/ReactionEvent"] =
        rows({"Name|MsgPtr|MaxExecutions|DebriefEventPtr", "Boom|HELLO|2|Gone", "Quiet|Nope|1|none"});
    tree.tables["admin/DebriefEvent"] = rows({"Name", "First", "Gone"});
    tree.tables["missions/M1/InfluencedEntity"] =
        rows({"ReactionEventPtr|Name|EntityPtr|TriggerScriptEntryPtr", "Boom|I1|E1|T3", "Boom|I2|E2|none",
              "Boom|I3|E3|none"});
    start();
    loadAll(1);
    // "Hello" and "hello" count as the same name and the first row wins, hence "Hi". An unknown
    // message is answered with id -1, not with an error.
    EXPECT_EQ(loader->findMessage("HELLO").text, "Hi");
    EXPECT_EQ(loader->findMessage("nobody").id, -1);
    ASSERT_EQ(loader->scenarioEvents().size(), 2u);
    ScenarioEvent* boom = loader->scenarioEvents().at(0);
    EXPECT_EQ(boom->messageId, 0);
    // Debrief events are numbered from 1 in table order, so "Gone" in the second row is 2, which
    // leaves 0 free to mean none, as "Quiet" shows below.
    EXPECT_EQ(boom->debriefEvent, 2);
    EXPECT_EQ(boom->influencedCount, 3);
    ASSERT_EQ(boom->targets.size(), 3u);
    // Script entries are counted per owner, from 1: T3 is the fourth row of the table but the
    // third that belongs to E1. An influenced entity without an entry gets 0.
    EXPECT_EQ(boom->targets[0].triggerScriptEntry, 3);
    EXPECT_EQ(boom->targets[1].triggerScriptEntry, 0);
    ScenarioEvent* quiet = loader->scenarioEvents().at(1);
    // "Nope" is in no message row. The event is still created, with message id -1 and an empty
    // text.
    EXPECT_EQ(quiet->messageId, -1);
    EXPECT_EQ(quiet->messageText, "");
    EXPECT_EQ(quiet->debriefEvent, 0);
    EXPECT_EQ(entity("E1")->scenarioSensor()->destroyEvent(), -1);
}

// A reaction event raised on the host runs on the other machines: what the host's message writes
// is what the handler reads, and every run through it counts the event's executions down.
TEST_F(ContentTest, ReactionEventFromTheHostRunsThroughItsMessage) {
    tree.tables["missions/M1/ReactionEvent"] = rows({"Name|MsgPtr|MaxExecutions|DebriefEventPtr", "Boom|none|2|none"});
    start();
    loadAll(1);
    ASSERT_EQ(loader->scenarioEvents().size(), 1u);
    ScenarioEvent* boom = loader->scenarioEvents().begin()->second;
    ASSERT_EQ(boom->executionsLeft, 2);
    const int host = MultiplayerGameManager::kHostPlayer;
    // One round trip: the message is written as the host would send it, read back once to check
    // that the event id survives, and then given to the handler with the host as sender.
    auto receive = [&] {
        ScenarioEventMessage sent(boom->id);
        sent.setSender(host);
        BitPackBuffer wire;
        sent.write(wire);
        ScenarioEventMessage read;
        wire.rewind();
        EXPECT_TRUE(read.read(wire));
        EXPECT_EQ(read.eventId(), boom->id);
        return theSimGameEventHandler->handleSimMessage(wire, host);
    };
    EXPECT_EQ(receive(), 1);
    EXPECT_EQ(boom->executionsLeft, 1);
    receive();
    EXPECT_EQ(boom->executionsLeft, 0);
    // A third message comes after both executions are used up, and the count must stay at 0
    // instead of going to -1.
    receive();
    EXPECT_EQ(boom->executionsLeft, 0);
}

TEST_F(ContentTest, EquipmentFuelAndStations) {
    tree.tables["missions/M1/Entity"] =
        rows({"Name|BaseObjectPtr", "Half|Jet", "Empty|Jet", "Lonely|Thing", "Gun|Gunner"});
    tree.tables["missions/M1/Loadout"] = rows(
        {"EntityName|Fuel|S1WeaponPtr|S1Quantity|S2WeaponPtr|S2Quantity|S3WeaponPtr|S3Quantity|GunPtr|GunQuantity",
         "Half|5000|AIM9M|2|Bomb|0|NoSuchWeapon|1|M61|500", "Empty|0|none|0|none|0|none|0|none|0",
         "Gun|0|Shell|100|SAM|4|Bomb|2|none|0"});
    // Without this record the mission would be gun-only.
    tree.tables["missions/M1/UserMissionExt"] = rows({"IsAirToAir|IsAirToGround|creatorCallsign", "1|1|x"});
    start();
    loadAll(1);
    MCockpit* half = entity("Half")->cockpit();
    // The loadout row sets the fuel on board, 5000, while the capacity still comes from the base
    // object, 8000.
    EXPECT_FLOAT_EQ(half->engine().getCachedLevel(), 5000.0f);
    EXPECT_FLOAT_EQ(half->engine().capacity(), 8000.0f);
    EXPECT_EQ(half->loadedStation(0).quantity, 2);
    EXPECT_EQ(half->loadedStation(0).objectType, 24);
    EXPECT_EQ(half->loadedStation(1).quantity, 0);
    // The gun has a fixed place at station index 11, apart from the numbered S stations, which
    // start at index 0. Its subtype code is 565.
    EXPECT_EQ(half->loadedStation(11).subType, 565);
    EXPECT_EQ(logCount("unknown weapon \"NoSuchWeapon\""), 1);
    // A fuel of 0 in the loadout means that none was given, so the aircraft starts with the 8000
    // of its base object.
    EXPECT_FLOAT_EQ(entity("Empty")->cockpit()->engine().getCachedLevel(), 8000.0f);
    const MWeaponHandler* guns = entity("Gun")->weaponHandler();
    // Of the three weapons loaded on the gun position only the shell and the SAM get a station;
    // the bomb gets none.
    ASSERT_EQ(guns->stationsBuilt(), 2);
    EXPECT_STREQ(guns->station(0)->at(0)->descriptor()->name(), "Shell");
    EXPECT_STREQ(guns->station(1)->at(0)->descriptor()->name(), "SAM");
}

// With both IsAirToAir and IsAirToGround at 0 the mission is gun-only: the two missiles are left
// off station 0 while the gun keeps its 500 rounds. Aircraft B has no loadout and its base object
// gives 0 fuel, in which case the level is 10000.
TEST_F(ContentTest, GunOnlyMissionsAndEmptyBaseFuel) {
    tree.tables["simulation/BaseObject"] =
        rows({"Name|ObjectType|NormalGraphicRepPtr|Fuel", "Jet|ControlledAircraft|RepA|0"});
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "A|Jet", "B|Jet"});
    tree.tables["missions/M1/Loadout"] =
        rows({"EntityName|S1WeaponPtr|S1Quantity|GunPtr|GunQuantity", "A|AIM9M|2|M61|500"});
    tree.tables["missions/M1/UserMissionExt"] = rows({"IsAirToAir|IsAirToGround|creatorCallsign", "0|0|x"});
    start();
    loadAll(1);
    MCockpit* a = entity("A")->cockpit();
    EXPECT_EQ(a->loadedStation(0).quantity, 0);
    EXPECT_EQ(a->loadedStation(11).quantity, 500);
    EXPECT_FLOAT_EQ(entity("B")->cockpit()->engine().getCachedLevel(), 10000.0f);
}

// IsValidWithoutDll=1 switches the library mode on from the settings, without a call to
// setMissionLibraryEnabled. The Action and ReactionEvent rows are then left unbuilt, while
// entities and formations are still created from their tables.
TEST_F(ContentTest, MissionLibraryModeBuildsNoActionsOrEvents) {
    tree.settings = "[Scenario]\r\nMissionsDirectory=Resource\\Missions\r\nTableIniFile=Resource\\Simulation\\TableLIST.ibx\r\n"
                    "[Debug]\r\nIsValidWithoutDll=1\r\n";
    tree.tables["simulation/Action"] = rows({"Name|Type", "Go|STRAIGHT"});
    tree.tables["missions/M1/ReactionEvent"] = rows({"Name|MaxExecutions", "Boom|1"});
    tree.tables["missions/M1/Formation"] = rows({"Name", "Alpha"});
    tree.tables["missions/M1/FormationMember"] = rows({"FormationNamePtr|Position|EntityNamePtr", "Alpha|1|E1"});
    start();
    EXPECT_TRUE(loader->missionLibraryEnabled());
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_TRUE(loader->actions().empty());
    EXPECT_TRUE(loader->scenarioEvents().empty());
    EXPECT_NE(entity("E1"), nullptr);
    EXPECT_NE(theFormationsManager->getFormation(1), nullptr);
}

}  // namespace
