// The quick mission generator and the loadout manager over the project's own sample tables
// and settings: settings, flights, the build, random missions, the fly-now choice, the
// generator's file read back by the mission loader, and the loadouts of a generated flight.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/MCockpit.h"
#include "kernel/EntityDescriptor.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionTestFixture.h"
#include "mission/QuickMissionGenerator.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "support/KillWhileWriting.h"
#include "tables/TablesManager.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary, so "\r\n" pairs stay as they are and two files can be compared byte for byte. A
// file that can't be opened gives an empty string, not an error.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture for tests that need the sample tables. A test calls startWithSampleData() before it uses
// g or the helpers below, because g is null until then. The helpers read the loader's own
// TablesManager, so they see the generator's edits in memory before a save.
class QuickMissionTest : public MissionTest {
protected:
    // The sample tables and settings of the project, with a test's changes on top.
    void startWithSampleData(const std::map<std::string, std::string>& changes = {}) {
        const fs::path data = fs::path(VEXA_SOURCE_DIR) / "data";
        for (const auto& e : fs::recursive_directory_iterator(data / "tables")) {
            if (!e.is_regular_file() || e.path().extension() != ".tsv") continue;
            // The key is the path below data/tables without its extension and with forward
            // slashes: tables/admin/QmeObjects.tsv becomes "admin/QmeObjects". The keys in changes
            // must have the same form, or they add a new table instead of replacing a sample one.
            std::string rel = fs::relative(e.path(), data / "tables").replace_extension("").generic_string();
            tree.tables[rel] = readText(e.path());
        }
        // Applied after the sample tables are read, so a test's text wins over the sample table of
        // the same key.
        for (const auto& [k, v] : changes) tree.tables[k] = v;
        tree.settings = readText(data / "settings" / "sim.ibx");
        start();
        g = loader->quickMissionGenerator();
        // A fatal assertion in a helper returns from the helper alone. The calling test goes on
        // after a failure here, with g already set.
        ASSERT_TRUE(g->openMissionFile("QmeDefault.pms"));
    }
    TablesManager& t() { return *loader->tables(); }
    int32_t h(const char* table) { return t().findTable(table); }
    // The lookup's result is ignored. s starts empty, so a read that stores nothing comes back as
    // an empty string, and comparing with a non-empty text then fails the test.
    std::string text(const char* table, const char* column, int32_t r) {
        std::string s;
        t().getStringByName(h(table), column, r, s);
        return s;
    }
    // Starts from 0 for the same reason as text(), so an expected value of 0 could not be told
    // from a read that stored nothing. The tests compare with non-zero numbers.
    float real(const char* table, const char* column, int32_t r) {
        float v = 0;
        t().getFloatByName(h(table), column, r, v);
        return v;
    }
    // Linear search that returns the first record whose text matches exactly, case included, or
    // -1. Record numbers move when records are deleted or rewritten, so look a record up again
    // after a write instead of keeping its number.
    int32_t find(const char* table, const char* column, const std::string& value) {
        for (int32_t i = 0; i < t().recordCount(h(table)); ++i)
            if (text(table, column, i) == value) return i;
        return -1;
    }
    // Returns the column in record order, so comparing it with a vector checks the order of the
    // records as well as their names.
    std::vector<std::string> names(const char* table, const char* column = "Name") {
        std::vector<std::string> out;
        for (int32_t i = 0; i < t().recordCount(h(table)); ++i) out.push_back(text(table, column, i));
        return out;
    }
    // Starts from the settings stored in the open mission and overrides five fields, so the site
    // counts and flags keep whatever was written before. The start time is in seconds after
    // midnight: 43200 / 3600 = 12, noon, which selects the day base template.
    QuickMissionSettings settings(const std::string& terrain = "LasVegas") {
        QuickMissionSettings s;
        EXPECT_TRUE(g->readSettings(s));
        s.terrain = terrain;
        s.startTime = 43200;
        s.missionVar1 = 5;
        s.kind = 4;
        return s;
    }
    // The side follows from the callsign, which the generator decides: AUSTIN and BUICK are blue
    // here, CORVETTE red. The altitude is in feet, and an altitude of 0 puts the flight on the
    // ground when the mission is built.
    QuickFlight flight(const char* callsign, int count, const char* aircraft = "F16", const char* type = "CAP",
                       float feet = 5000) {
        QuickFlight f;
        f.callsign = callsign;
        f.planeCount = count;
        f.aircraft = aircraft;
        f.missionType = type;
        f.altitudeFeet = feet;
        f.isBlue = g->isBlueCallsign(callsign);
        return f;
    }

    // Borrowed from the loader and not deleted here.
    QuickMissionGenerator* g = nullptr;
};

TEST_F(QuickMissionTest, SamAndAaaSitesAreWrittenAndASecondWriteReplacesThem) {
    startWithSampleData();
    plat::crt::srand(11);
    QuickMissionSettings s = settings();
    s.samSites = 2;
    s.aaaSites = 3;
    s.weaponReload = true;
    ASSERT_TRUE(g->writeSettings(s));
    // The first pass checks the write above. It then writes back what it read, so the second pass
    // checks that a full read and write round trip changes neither the sites nor the settings.
    for (int pass = 0; pass < 2; ++pass) {
        std::set<std::string> sites;
        int launchers = 0;
        for (const std::string& n : names("Entity")) {
            // A SAM site may or may not get a launcher, depending on the random numbers, so
            // launchers are counted apart and held to at most one for each of the two sites. The
            // size test comes first because size() - 4 would wrap round for a name shorter than
            // four characters.
            if (n.size() > 4 && n.substr(n.size() - 4) == "_SA6") ++launchers;
            else sites.insert(n);
        }
        EXPECT_EQ(sites, (std::set<std::string>{"SAM_1", "SAM_2", "AAA_1", "AAA_2", "AAA_3"})) << pass;
        EXPECT_LE(launchers, 2);
        QuickMissionSettings back;
        ASSERT_TRUE(g->readSettings(back));
        EXPECT_EQ(back.samSites, 2);
        EXPECT_EQ(back.aaaSites, 3);
        EXPECT_TRUE(back.weaponReload) << "the stored flag survives the read";
        EXPECT_EQ(back.kind, 4);
        ASSERT_TRUE(g->writeSettings(back));
    }
    EXPECT_EQ(text("Mission", "CampaignPtr", 0), "QME");
    EXPECT_EQ(real("Mission", "MissionID", 0), 10000.0f);
    // kind 2 is neither air-to-air nor air-to-ground, and reads back as 2.
    s.kind = 2;
    ASSERT_TRUE(g->writeSettings(s));
    QuickMissionSettings back;
    g->readSettings(back);
    EXPECT_EQ(back.kind, 2);
    // Closed, the write is refused; the next read reopens the last file.
    g->closeMissionFile();
    EXPECT_FALSE(g->writeSettings(s));
    EXPECT_TRUE(g->readSettings(back));
    EXPECT_TRUE(g->isOpen());
}

// Both limits are exclusive. 19 * 3600 = 68400 is still day and one second later is night; 5 *
// 3600 = 18000 is already day and one second earlier is night.
TEST(QuickMissionRules, NightStartsAfterSevenAndBeforeFive) {
    const std::pair<float, bool> cases[] = {{68400, false}, {68401, true}, {18000, false}, {17999, true}, {43200, false}};
    for (auto [time, night] : cases) EXPECT_EQ(QuickMissionGenerator::isNight(time), night) << time;
    EXPECT_EQ(QuickMissionGenerator::baseTemplates("LasVegas", true), std::vector<std::string>{"BMNellisAFB_N.pms"});
    EXPECT_EQ(QuickMissionGenerator::baseTemplates("Germany", false),
              (std::vector<std::string>{"BMLandsberg.pms", "BMErdingRed.pms"}));
    // An unknown theatre gives an empty list, so a caller can't count on a first element.
    EXPECT_TRUE(QuickMissionGenerator::baseTemplates("Mars", false).empty());
}

// The key is the upper-cased name without a leading "QME_", a trailing ".pms" and one trailing
// theatre name. "QME_SAMLasVegasLasVegas.pms" loses just the last "LasVegas" and becomes
// "SAMLASVEGAS". A name with none of these parts is only upper-cased, and an empty name stays
// empty.
TEST(QuickMissionRules, TemplateKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"QME_RADARIraq.pms", "RADAR"}, {"BMNellisAFB.pms", "BMNELLISAFB"}, {"convoy", "CONVOY"},
        {"QME_SAMLasVegasLasVegas.pms", "SAMLASVEGAS"}, {"", ""}, {"radar", "RADAR"}};
    for (auto [in, out] : cases) EXPECT_EQ(templateKey(in), out) << in;
    // No 128-character buffer: a long name keeps all of it.
    EXPECT_EQ(templateKey(std::string(300, 'a')), std::string(300, 'A'));
}

// Bearings run clockwise from +Y, with +X at 90, and agree with atan2(x, y) in degrees. Directions
// to the west are negative: (-100, 0) is -90, not 270. Straight back is +180.
TEST(QuickMissionRules, BearingsPointTheWayOfEachDirection) {
    const struct {
        Vec3 to;
        float degrees;
    } cases[] = {{{0, 100, 0}, 0}, {{100, 0, 0}, 90}, {{0, -100, 0}, 180}, {{-100, 0, 0}, -90}, {{100, 100, 0}, 45},
                 {{-100, -100, 0}, -135}};
    for (const auto& c : cases) EXPECT_NEAR(bearingDegrees(Vec3(0, 0, 0), c.to), c.degrees, 1e-3) << c.to.x << "," << c.to.y;
}

TEST_F(QuickMissionTest, TargetTemplatesAreAddedOnceRemovedAndListedByKey) {
    startWithSampleData();
    ASSERT_TRUE(g->writeSettings(settings()));
    EXPECT_TRUE(g->addTargetTemplate("RADAR"));
    // Keys are compared without regard to case, so this call succeeds without adding a second
    // record. The record takes the later spelling, as the check for "radar" in row 1 shows.
    EXPECT_TRUE(g->addTargetTemplate("radar"));
    std::string list[4];
    // The count goes in as the room in the list and comes out as the number of templates. With
    // room for one the call fails but still reports 2, the base template plus the radar, so a
    // caller can ask again with enough room.
    int n = 1;
    EXPECT_FALSE(g->listTargetTemplates(list, n));
    EXPECT_EQ(n, 2);
    n = 4;
    ASSERT_TRUE(g->listTargetTemplates(list, n));
    EXPECT_EQ(n, 2);
    // The base template takes the first row because writeSettings() put it there before the target
    // was added. The list gives keys, while the table holds the full file name.
    EXPECT_EQ(list[0], "BMNELLISAFB");
    EXPECT_EQ(list[1], "RADAR");
    EXPECT_EQ(text("TemplateMission", "TemplateMissionName", 1), "radar");
    EXPECT_TRUE(g->removeTargetTemplate("Radar"));
    EXPECT_FALSE(g->removeTargetTemplate("CONVOY"));
    // A night write swaps the theatre's base for its night variant and keeps the day one.
    QuickMissionSettings s = settings();
    // 79200 / 3600 = 22 o'clock, well inside the night.
    s.startTime = 79200;
    ASSERT_TRUE(g->writeSettings(s));
    EXPECT_EQ(names("TemplateMission", "TemplateMissionName"),
              (std::vector<std::string>{"BMNellisAFB.pms", "BMNellisAFB_N.pms"}));
}

TEST_F(QuickMissionTest, FlightsAreWrittenAndReadBack) {
    startWithSampleData();
    ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 2)));
    // The records are linked by names built from the callsign: the formation is the callsign
    // itself, its path is "AUSTIN_path", and its aircraft are "Plane_AUSTIN_1", "Plane_AUSTIN_2"
    // and so on, counted from 1.
    const int32_t f = find("Formation", "Name", "AUSTIN");
    ASSERT_GE(f, 0);
    EXPECT_EQ(text("Formation", "PathPtr", f), "AUSTIN_path");
    EXPECT_EQ(text("Formation", "PathColorPtr", f), "Blue");
    const int32_t lead = find("Entity", "Name", "Plane_AUSTIN_1");
    ASSERT_GE(lead, 0);
    EXPECT_GE(find("Entity", "Name", "Plane_AUSTIN_2"), 0);
    // The table holds metres although the flight is given in feet: 5000 / 3.281 = 1523.93.
    EXPECT_NEAR(real("Entity", "AGL", lead), 1523.93f, 0.01f);
    EXPECT_EQ(text("Entity", "BrainPtr", lead), "CAP");
    const int32_t m = find("FormationMember", "EntityNamePtr", "Plane_AUSTIN_2");
    EXPECT_EQ(real("FormationMember", "Position", m), 2.0f);
    // A blue wingman must not be given the player's aircraft as a target, unlike the red flight
    // below, which gets exactly that.
    EXPECT_NE(text("FormationMember", "Target1Ptr", m), "Plane_AUSTIN_1");
    // The player's lead starts for the blue side, the callsign compared without regard to case.
    EXPECT_EQ(text("MissionSide", "AircraftToStart", find("MissionSide", "Side", "Blue")), "Plane_AUSTIN_1");
    // The callsign is the key by which readFlight() finds the flight; the other fields come out of
    // the tables.
    QuickFlight back;
    back.callsign = "AUSTIN";
    ASSERT_TRUE(g->readFlight(back));
    EXPECT_EQ(back.planeCount, 2);
    EXPECT_EQ(back.aircraft, "F16");
    EXPECT_EQ(back.missionType, "CAP");
    EXPECT_NEAR(back.altitudeFeet, 5000.0f, 0.01f);
    EXPECT_TRUE(back.isBlue);

    // A red flight targets the player; its lead starts for red, the side record made when missing.
    while (find("MissionSide", "Side", "Red") >= 0) t().deleteRecord(h("MissionSide"), find("MissionSide", "Side", "Red"));
    ASSERT_TRUE(g->writeFlight(flight("CORVETTE", 3, "MiG29")));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(text("FormationMember", "Target1Ptr",
                       find("FormationMember", "EntityNamePtr", "Plane_CORVETTE_" + std::to_string(n))),
                  "Plane_AUSTIN_1");
    EXPECT_EQ(text("MissionSide", "AircraftToStart", find("MissionSide", "Side", "Red")), "Plane_CORVETTE_1");
    EXPECT_EQ(text("Formation", "PathColorPtr", find("Formation", "Name", "CORVETTE")), "Red");
    // A smaller count removes the surplus aircraft; none removes the flight.
    ASSERT_TRUE(g->writeFlight(flight("CORVETTE", 1, "MiG29")));
    EXPECT_LT(find("Entity", "Name", "Plane_CORVETTE_2"), 0);
    ASSERT_TRUE(g->writeFlight(flight("CORVETTE", 0, "MiG29")));
    EXPECT_LT(find("Formation", "Name", "CORVETTE"), 0);
    EXPECT_LT(find("Entity", "Name", "Plane_CORVETTE_1"), 0);
}

// The checks further down use fixed record numbers, so the order of the writes matters: AUSTIN,
// BUICK and CORVETTE become Entity records 0, 1 and 2, and the sites follow at 3 and 4.
TEST_F(QuickMissionTest, BuildPlacesSitesAircraftAndFlightPlans) {
    startWithSampleData();
    QuickMissionSettings s = settings();
    s.aaaSites = 0;
    ASSERT_TRUE(g->writeSettings(s));
    ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 1)));
    // The three flights cover three starts: AUSTIN in the air, BUICK on the ground at altitude 0,
    // and CORVETTE at 1000 feet, about 305 m, which is below the 1500 m limit for red aircraft.
    ASSERT_TRUE(g->writeFlight(flight("BUICK", 1, "F16", "CAS", 0)));
    ASSERT_TRUE(g->writeFlight(flight("CORVETTE", 1, "MiG29", "CAP", 1000)));
    // Two SAM sites at records 3 and 4 (a seed whose coins give neither a launcher).
    s.samSites = 2;
    // Each write replaces the sites of the last one, so seeds can be tried in turn. Three aircraft
    // and two sites make five records; a launcher would make it six or more. If no seed below 100
    // gives five, the assertion on the names stops the test.
    for (unsigned seed = 1; seed < 100 && t().recordCount(h("Entity")) != 5; ++seed) {
        plat::crt::srand(seed);
        ASSERT_TRUE(g->writeSettings(s));
    }
    ASSERT_EQ(names("Entity"),
              (std::vector<std::string>{"Plane_AUSTIN_1", "Plane_BUICK_1", "Plane_CORVETTE_1", "SAM_1", "SAM_2"}));
    ASSERT_TRUE(g->addTargetTemplate("CONVOY"));
    ASSERT_TRUE(g->buildMission("QuickMission.pms"));
    EXPECT_TRUE(g->isOpen());

    // The bare kind "CONVOY" has been turned into a file name: "QME_", the key, the theatre and
    // ".pms". The base template keeps its place in front.
    EXPECT_EQ(names("TemplateMission", "TemplateMissionName"),
              (std::vector<std::string>{"BMNellisAFB.pms", "QME_CONVOYLasVegas.pms"}));
    // The convoy's first truck is the reference point and the blue flights' first target.
    const Vec3 ref(152000, 145000, 600);
    // Sites are spread by record number to keep them apart: record 3 stands 300 from the reference
    // point on both axes, at 152300 and 145300, and record 4 stands 400 from it.
    for (int i : {3, 4}) {
        EXPECT_FLOAT_EQ(real("Entity", "X", i), ref.x + 100.0f * float(i));
        EXPECT_FLOAT_EQ(real("Entity", "Y", i), ref.y + 100.0f * float(i));
    }
    EXPECT_EQ(text("FormationMember", "Target1Ptr", find("FormationMember", "EntityNamePtr", "Plane_AUSTIN_1")),
              "ConvoyTruck1");
    EXPECT_EQ(text("FormationMember", "Target2Ptr", find("FormationMember", "EntityNamePtr", "Plane_AUSTIN_1")),
              "Plane_CORVETTE_1");
    // Airborne: 100 per record above the line-up height plus the AGL; on the ground: hangar 0.
    EXPECT_NEAR(real("Entity", "Z", 0), 600.0f + 1523.93f, 0.01f);
    // BUICK starts on the ground, so it takes the hangar's position and heading as they are,
    // without the offset per record that airborne aircraft get.
    EXPECT_EQ(real("Entity", "X", 1), 110300.0f);
    EXPECT_EQ(real("Entity", "Heading", 1), 270.0f);
    // A red aircraft below 1500 m starts 2000 m up, its AGL column unchanged, and must be
    // destroyed... unless a target template exists.
    EXPECT_NEAR(real("Entity", "Z", 2), 200.0f + 600.0f + 2000.0f, 0.01f);
    EXPECT_NEAR(real("Entity", "AGL", 2), 304.78f, 0.01f);
    EXPECT_EQ(text("Entity", "PassFailTerms", 2), "Don't Care");
    EXPECT_EQ(text("Entity", "LoadoutPtr", 0), "F16");
    // Blue heading towards the target area (heading choices both false: away from it).
    const float towards = bearingDegrees(Vec3(110300, 113700, 0), ref);
    // Turning round adds 180 degrees, and the result is brought back to the range that
    // bearingDegrees() uses. From the hangar to the convoy the bearing is about 53.11; 53.11 + 180
    // = 233.11, which is above 180 and becomes -126.89.
    float away = towards + 180.0f;
    if (away > 180.0f) away -= 360.0f;
    EXPECT_NEAR(real("Entity", "Heading", 0), away, 0.01f);

    int bluePoints = 0, redPoints = 0;
    for (int32_t i = 0; i < t().recordCount(h("Waypoint")); ++i) {
        const std::string p = text("Waypoint", "PathPtr", i);
        bluePoints += p == "AUSTIN_path";
        redPoints += p == "CORVETTE_path";
        // Attack points lie at 5000 feet, 1523.93 m, whichever path they belong to, so the
        // flight's own altitude doesn't carry over to them.
        if (text("Waypoint", "Stage", i) == "Attack") {
            EXPECT_NEAR(real("Waypoint", "Z", i), 5000.0f / 3.281f, 0.01f);
        }
    }
    // The points are counted by path because all flights share one Waypoint table. The totals are
    // for Las Vegas; a theatre without an airbase tower gets fewer, as the Germany test shows.
    EXPECT_EQ(bluePoints, 5);
    EXPECT_EQ(redPoints, 6);
    EXPECT_EQ(names("Path"), (std::vector<std::string>{"AUSTIN_path", "BUICK_path", "CORVETTE_path"}));
}

TEST_F(QuickMissionTest, UnknownTargetKindBecomesTheTheatresTemplateName) {
    startWithSampleData();
    ASSERT_TRUE(g->writeSettings(settings("Germany")));
    ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 1)));
    ASSERT_TRUE(g->addTargetTemplate("CONVOY"));
    ASSERT_TRUE(g->buildMission("QuickMission.pms"));
    // The sample has no airbase tower in Germany: the flight plan goes without its approach.
    EXPECT_EQ(names("Waypoint", "Stage"), (std::vector<std::string>{"TakeOff", "General", "Attack", "Landing"}));
    // The template name is then looked for in the file on disk, which shows that buildMission()
    // saved the completed name and did not just change the tables in memory.
    g->closeMissionFile();
    const std::string saved = readText(fs::path(tree.run) / "QuickMission.pms");
    EXPECT_NE(saved.find("QME_CONVOYGermany.pms"), std::string::npos);
}

TEST_F(QuickMissionTest, TemplateNamesStayInsideTheMissionsFolder) {
    startWithSampleData();
    ASSERT_TRUE(g->writeSettings(settings()));
    // In C++ source each pair of backslashes stands for one, so the name is ..\..\sim.ibx, a path
    // out of the folder to a file that does exist. The expected record keeps the whole text,
    // upper-cased, between "QME_" and the theatre.
    ASSERT_TRUE(g->addTargetTemplate("..\\..\\sim.ibx"));
    ASSERT_TRUE(g->buildMission("QuickMission.pms"));
    // The name was never looked up outside: it took the generated form.
    EXPECT_GE(find("TemplateMission", "TemplateMissionName", "QME_..\\..\\SIM.IBXLasVegas.pms"), 0);
}

TEST_F(QuickMissionTest, AFailedSaveIsReported) {
    startWithSampleData();
    ASSERT_TRUE(g->writeSettings(settings()));
    ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 1)));
    // A folder that is not there cannot take the file.
    EXPECT_FALSE(g->buildMission("NoSuchFolder/QuickMission.pms"));
    // Building doesn't create the missing folder on the way, so a mistyped path leaves nothing
    // behind.
    EXPECT_FALSE(fs::exists(fs::path(tree.run) / "NoSuchFolder"));
    EXPECT_GE(find("Entity", "Name", "Plane_AUSTIN_1"), 0) << "the edits stay when the file could not be written";
    EXPECT_FALSE(g->saveMissionFile("NoSuchFolder/QuickMission.pms"));
    // Saved under another name with nothing changed since, the file is written all the same.
    EXPECT_TRUE(g->saveMissionFile("First.pms"));
    // The first save leaves no pending edits, so a save that skipped unchanged tables would
    // produce no second file. Comparing the two files shows that the content is complete as well.
    EXPECT_TRUE(g->saveMissionFile("Second.pms"));
    EXPECT_EQ(readText(fs::path(tree.run) / "Second.pms"), readText(fs::path(tree.run) / "First.pms"));
}

TEST_F(QuickMissionTest, RandomMissionsKeepTheirRules) {
    startWithSampleData();
    // Collects the size of the player's flight over twenty seeds. Each size must lie between 1 and
    // 4, and more than one size must turn up, or the seed would have no effect on the draw.
    std::set<int> counts;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        plat::crt::srand(seed);
        ASSERT_TRUE(g->randomizeMission(false, 4));
        QuickFlight austin;
        austin.callsign = "AUSTIN";
        g->readFlight(austin);
        // Other flights may be drawn with no aircraft at all, but AUSTIN holds the player and
        // needs at least one.
        EXPECT_GE(austin.planeCount, 1);
        EXPECT_LE(austin.planeCount, 4);
        counts.insert(austin.planeCount);
        QuickMissionSettings s;
        g->readSettings(s);
        EXPECT_EQ(s.name, "Random");
        QuickFlight ford;
        ford.callsign = "FORD";
        g->readFlight(ford);
        // FORD comes after the four flights asked for and was never written, so it still reads as
        // empty.
        EXPECT_EQ(ford.planeCount, 0) << "flights past the count are left alone";
    }
    EXPECT_GT(counts.size(), 1u);
    // Keeping the terrain keeps it and a start time already set.
    QuickMissionSettings s = settings("Germany");
    // 30000 seconds is 8:20 in the morning, different from the noon that settings() gives, so a
    // start time that was reset would show.
    s.startTime = 30000;
    ASSERT_TRUE(g->writeSettings(s));
    ASSERT_TRUE(g->randomizeMission(true, 4));
    g->readSettings(s);
    EXPECT_EQ(s.terrain, "Germany");
    EXPECT_EQ(s.startTime, 30000.0f);
}

TEST_F(QuickMissionTest, ARandomFlightWithoutAnObjectOfItsSideKeepsItsAircraft) {
    // MiG29 is marked red but has IsControled 0, so it isn't a candidate and the red side has
    // nothing to draw. F16 is the single candidate for blue.
    startWithSampleData({{"admin/QmeObjects", rows({"ObjectPtr|IsBlueForce|IsRedForce|IsControled", "F16|1|0|1",
                                                    "MiG29|0|1|0"})}});
    for (unsigned seed = 1; seed <= 10; ++seed) {
        plat::crt::srand(seed);
        QuickFlight f;
        f.callsign = "CORVETTE";
        f.aircraft = "MiG21";
        g->randomizeFlight(f);
        // With no candidate the aircraft already in the flight must stay, and not be blanked or
        // taken from the other side.
        EXPECT_EQ(f.aircraft, "MiG21");
    }
    QuickFlight blue;
    blue.callsign = "BUICK";
    // A random flight may come out with no aircraft, so the draw is repeated until there is at
    // least one. Its type must then be the only blue candidate.
    plat::crt::srand(2);
    do g->randomizeFlight(blue); while (blue.planeCount == 0);
    EXPECT_EQ(blue.aircraft, "F16");
}

TEST_F(QuickMissionTest, HostileQuickMissionTablesGiveAnswersNotCrashes) {
    std::string many = "ObjectPtr|IsBlueForce|IsRedForce|IsControled";
    std::vector<const char*> lines;
    std::vector<std::string> store{many};
    for (int i = 0; i < 200; ++i) store.push_back("Obj" + std::to_string(i) + "|1|1|1");
    for (const std::string& l : store) lines.push_back(l.c_str());
    // The changes hold a table's raw text, so the header and the 200 rows are joined with tabs
    // between columns and a newline after each row.
    std::string qme;
    for (const std::string& l : store) {
        std::string s = l;
        for (char& c : s)
            if (c == '|') c = '\t';
        qme += s + "\n";
    }
    const std::string longName(300, 'N');
    // Besides the long object table, Mission and UserMissionExt have a header and no records, so
    // code that goes straight to record 0 would find nothing there.
    startWithSampleData({{"admin/QmeObjects", qme},
                         {"missions/QmeDefault/Mission", "Name\n"},
                         {"missions/QmeDefault/UserMissionExt", "IsAirToAir\n"}});
    // 200 offered objects are more than the editor holds: the first 100 are offered.
    std::vector<QmeObjectInfo> objects(QuickMissionGenerator::kMaxQmeObjects);
    int n = 0;
    // A null list with a count of 0 asks how many there are. The call fails but sets n to the
    // limit, not to the 200 rows, and that n then serves as the room for the second call.
    EXPECT_FALSE(g->listQmeObjects(nullptr, n));
    EXPECT_EQ(n, QuickMissionGenerator::kMaxQmeObjects);
    EXPECT_TRUE(g->listQmeObjects(objects.data(), n));
    EXPECT_EQ(n, QuickMissionGenerator::kMaxQmeObjects);
    EXPECT_EQ(objects.back().objectName, "Obj99");
    // A random flight draws its aircraft from them.
    QuickFlight drawn;
    drawn.callsign = "AUSTIN";
    drawn.aircraft = "none";
    plat::crt::srand(3);
    g->randomizeFlight(drawn);
    // rfind with position 0 tests whether the text starts with "Obj". The starting value "none"
    // fails it, so the aircraft must really have been drawn.
    EXPECT_EQ(drawn.aircraft.rfind("Obj", 0), 0u) << drawn.aircraft;
    // The empty Mission and extension tables get their record on the first read.
    QuickMissionSettings s;
    ASSERT_TRUE(g->readSettings(s));
    EXPECT_EQ(t().recordCount(h("Mission")), 1);
    EXPECT_EQ(t().recordCount(h("UserMissionExt")), 1);
    // From here on a 300-character name goes through the mission name, the callsign, the aircraft
    // and the template. The checks ask that each step finishes and reports success; the stored
    // text isn't compared.
    s.name = longName;
    s.terrain = "LasVegas";
    ASSERT_TRUE(g->writeSettings(s));
    QuickFlight f;
    f.callsign = longName;
    f.planeCount = 9;
    f.aircraft = longName;
    ASSERT_TRUE(g->writeFlight(f));
    g->randomizeFlight(f);
    EXPECT_TRUE(g->randomizeMission(false, 4));
    ASSERT_TRUE(g->addTargetTemplate(longName));
    EXPECT_TRUE(g->buildMission("QuickMission.pms"));
}

TEST_F(QuickMissionTest, FlyNowMissionsComeFromTheSettings) {
    startWithSampleData();
    const std::string sim = tree.run + "/sim.ibx";
    // Changes a setting as a running program would see it. The file is written first, then the
    // cached file and the SimSettings object are dropped, so the next question reads the new
    // value. Without these two steps the generator could answer from values read earlier.
    auto set = [&](const char* key, const char* value) {
        plat::ini::writeString("FlyNow", key, value, sim.c_str());
        plat::ini::clearCache();
        SimSettings::destroy();
    };
    set("MissionCount", nullptr);
    const std::set<std::string> four = {"FlyNowNellis", "FlyNowVietnam", "FlyNowIraq", "FlyNowGermany"};
    // The choice is random, so each of the eight draws is checked for being one of the known names
    // and not for a particular one.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(four.count(g->flyNowMissionName()), 1u);
    set("MissionName0", nullptr);
    set("MissionCount", "2");
    EXPECT_EQ(g->flyNowMissionName(), "FlyNowNellis");
    // A count of zero or below gives an empty name. Callers have to be ready for it.
    for (const char* none : {"0", "-2"}) {
        set("MissionCount", none);
        EXPECT_EQ(g->flyNowMissionName(), "") << none;
    }
}

TEST_F(QuickMissionTest, AGeneratedMissionLoadsWithItsFlightsSitesAndPlayer) {
    startWithSampleData();
    plat::crt::srand(7);
    ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 2)));
    ASSERT_TRUE(g->writeFlight(flight("CORVETTE", 2, "MiG29", "CAP", 5000)));
    QuickMissionSettings s = settings();
    s.samSites = 2;
    s.aaaSites = 3;
    ASSERT_TRUE(g->writeSettings(s));
    ASSERT_TRUE(g->addTargetTemplate("CONVOY"));
    ASSERT_TRUE(g->buildMission("QuickMission.pms"));
    // The generator and the loader work on the same TablesManager. Closing here makes the load
    // below depend on the saved file and not on records the generator still has in memory.
    ASSERT_TRUE(g->closeMissionFile());

    loader->scenarioManager().selectMissionFile("QuickMission.pms");
    const std::vector<int> progress = loadAll(10000);
    ASSERT_EQ(progress.back(), 100) << log;
    EXPECT_EQ(loader->missionTablesProblem(), "");
    EXPECT_EQ(loader->missionId(), 10000);
    // The aircraft and sites were written by the generator, but the truck and the tower were not:
    // finding them shows that the records of the mission's templates are loaded as well.
    for (const char* name : {"Plane_AUSTIN_1", "Plane_AUSTIN_2", "Plane_CORVETTE_1", "SAM_1", "SAM_2", "AAA_1",
                             "AAA_2", "AAA_3", "ConvoyTruck1", "NellisTower"})
        EXPECT_NE(EntityRegistry::findByName(name), nullptr) << name;
    ASSERT_NE(playerEntity, nullptr);
    // This is the aircraft that writeFlight() entered as AircraftToStart for the blue side, so the
    // choice made in the editor reaches the loaded game.
    EXPECT_STREQ(playerEntity->descriptor()->name(), "Plane_AUSTIN_1");
    ASSERT_NE(theFormationsManager, nullptr);
    int flights = 0;
    // The numbers given to the flights aren't known beforehand, so the whole range is searched,
    // with the last number included.
    for (int n = 0; n <= FormationsManager::kMaxFormationNumber; ++n)
        if (theFormationsManager->hasFormation(n)) {
            ++flights;
            EXPECT_GE(theFormationsManager->getFormation(n)->getWaypointCount(), 5);
        }
    EXPECT_EQ(flights, 2);
    // The quick mission's loadout row: both kinds allowed, the plain F16 row.
    EXPECT_GT(playerEntity->cockpit()->loadedStation(0).quantity, 0);
    // With a mission loaded the generator's close leaves the tables alone.
    ASSERT_TRUE(g->openMissionFile("QmeDefault.pms"));
}

// --- Loadouts of a generated four-ship ------------------------------------------------------------

class LoadoutTest : public QuickMissionTest {
protected:
    // Builds a mission with one flight of four F16s, loads it and makes that flight current in the
    // loadout manager. The order is fixed: the file must be saved and closed before it is
    // selected, and the formation must exist before selectFlight() can be given its number.
    void loadFourShip(const std::map<std::string, std::string>& changes = {}) {
        startWithSampleData(changes);
        fs::create_directories(tree.run + "/Resource/Loadouts/F16");
        plat::crt::srand(5);
        ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 4)));
        ASSERT_TRUE(g->writeSettings(settings()));
        ASSERT_TRUE(g->buildMission("QuickMission.pms"));
        g->closeMissionFile();
        loader->scenarioManager().selectMissionFile("QuickMission.pms");
        ASSERT_EQ(loadAll(10000).back(), 100) << log;
        for (int n = 0; n <= FormationsManager::kMaxFormationNumber; ++n)
            if (theFormationsManager->hasFormation(n)) number = n;
        ASSERT_GE(number, 0);
        lm = &loader->loadoutManager();
        ASSERT_TRUE(lm->selectFlight(number));
    }
    // Members count from 0 while the aircraft names count from 1, so member(0) is the leader,
    // Plane_AUSTIN_1.
    CEntity* member(int m) { return theFormationsManager->getFormation(number)->getMember(m); }
    // Each call overwrites the same T.ldt. The ini cache has to be cleared each time, or a load
    // could still see the previous body under that path.
    std::string ldt(const std::string& body) {
        const std::string path = tree.run + "/Resource/Loadouts/F16/T.ldt";
        tree.write(path, body);
        plat::ini::clearCache();
        return path;
    }

    // Borrowed from the loader, and null until loadFourShip() has run.
    LoadoutManager* lm = nullptr;
    // Stays -1 when the loaded mission has no formation, which loadFourShip() checks for.
    int number = -1;
};

TEST_F(LoadoutTest, SavedFilesHoldElevenStationsAndReadBack) {
    loadFourShip();
    // The arguments are station, quantity and weapon, in that order.
    ASSERT_TRUE(lm->setStation(2, 2, "MK82"));
    const std::string path = tree.run + "/Resource/Loadouts/F16/Test.ldt";
    ASSERT_TRUE(lm->saveFile(path));
    const std::string text = readText(path);
    for (const char* section : {"[Weapons]", "[Quantity]"}) {
        const size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        // A section runs to the next '[' or, for the last one, to the end of the file. Limiting
        // the text this way keeps the keys of one section from being counted in the other.
        const size_t end = text.find('[', at + 1);
        const std::string body = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int keys = 0;
        for (size_t p = body.find("hardpoint"); p != std::string::npos; p = body.find("hardpoint", p + 1)) ++keys;
        // A file has keys for stations 0 to 10 in both sections, although this aircraft has nine
        // stations.
        EXPECT_EQ(keys, 11) << section;
        EXPECT_NE(body.find("hardpoint10="), std::string::npos);
    }
    // Read back onto a cleared station and saved again: the same bytes.
    ASSERT_TRUE(lm->setStation(2, 0, "none"));
    ASSERT_TRUE(lm->loadFile(path));
    EXPECT_EQ(lm->current()->stations[0][2].weapon, "MK82");
    EXPECT_EQ(lm->current()->stations[0][2].quantity, 2);
    const std::string again = tree.run + "/Resource/Loadouts/F16/Again.ldt";
    ASSERT_TRUE(lm->saveFile(again));
    // Saving what was just loaded must give identical bytes, so nothing is lost or reformatted on
    // the way through the manager.
    EXPECT_EQ(readText(again), text);
    // Back to the mission's own loadout (the leader's row through its LoadoutPtr).
    ASSERT_TRUE(lm->setStation(0, 0, "none"));
    ASSERT_TRUE(lm->resetToDefault());
    EXPECT_EQ(lm->current()->stations[0][0].weapon, "AIM9M");
    EXPECT_EQ(lm->current()->stations[0][0].quantity, 1);
    // The sample files load.
    EXPECT_TRUE(lm->loadFile(ldt(readText(fs::path(VEXA_SOURCE_DIR) / "data/loadouts/F16/AG.ldt"))));
    EXPECT_EQ(lm->current()->stations[0][3].weapon, "MK82");
}

TEST_F(LoadoutTest, BadLoadoutFilesAreRefused) {
    loadFourShip();
    std::string good = "[Plane]\r\nName=F16\r\n[Weapons]\r\n";
    for (int s = 0; s < 11; ++s) good += "hardpoint" + std::to_string(s) + "=" + (s == 0 ? "AIM9M" : "none") + "\r\n";
    std::string quantities = "[Quantity]\r\n";
    for (int s = 0; s < 11; ++s) quantities += "hardpoint" + std::to_string(s) + "=" + (s == 0 ? "1" : "0") + "\r\n";
    // Makes a full file with the quantity of one station changed. An empty value removes the key
    // and leaves a blank line. The '=' belongs to the search key so that station 1 doesn't match
    // "hardpoint10=".
    auto withQuantity = [&](int station, const std::string& value) {
        std::string q = quantities;
        const std::string key = "hardpoint" + std::to_string(station) + "=";
        const size_t at = q.find(key);
        q.replace(at, q.find("\r\n", at) - at, value.empty() ? "" : key + value);
        return good + q;
    };
    struct Case {
        const char* what;
        std::string body;
    };
    // These bodies are refused before a station is touched. The leader's first station holds one
    // missile from the mission, so a quantity still at 1 shows that nothing was taken over.
    const Case cases[] = {
        {"another plane", "[Plane]\r\nName=MiG29\r\n" + good.substr(good.find("[Weapons]")) + quantities},
        {"quantity nan", withQuantity(0, "nan")},
        {"huge quantity", withQuantity(0, "99999999999")},
        {"a name of 41 characters", "[Plane]\r\nName=" + std::string(41, 'F') + "\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(lm->loadFile(ldt(c.body))) << c.what;
        EXPECT_EQ(lm->current()->stations[0][0].quantity, 1) << c.what << ": the stations stay as they were";
    }
    // Station 5 has no quantity: stations 0 to 4 are set, and the read fails.
    ASSERT_TRUE(lm->setStation(0, 0, "none"));
    // This failure differs from the cases above: station 0 was emptied and now holds AIM9M again
    // although the load returned false. A caller can't take false to mean that the loadout is
    // unchanged.
    EXPECT_FALSE(lm->loadFile(ldt(withQuantity(5, ""))));
    EXPECT_EQ(lm->current()->stations[0][0].weapon, "AIM9M");
    EXPECT_FALSE(lm->loadFile(tree.run + "/Resource/Loadouts/F16/missing.ldt"));
}

TEST_F(LoadoutTest, StationsTakeNoMoreThanTheirLimitOrTheStock) {
    loadFourShip();
    CampaignResourceManager& stock = loader->resourceManager();
    stock.setManaged(true);
    stock.addResource("MK82", "AG", 10, 10);
    // The manager works on a scratch copy of the stock. After the stock changes, it must be reset
    // and the flight selected again, or the limits below would come from the old copy.
    lm->reset();
    ASSERT_TRUE(lm->selectFlight(number));
    EXPECT_EQ(lm->maxQuantityOnStation(2, "MK82"), 2);
    EXPECT_FALSE(lm->setStation(2, 99, "MK82"));
    // Three is one above the station's limit of two, while the stock of ten would allow it, so the
    // station's limit is what refuses it.
    EXPECT_FALSE(lm->setStation(2, 3, "MK82"));
    EXPECT_EQ(lm->scratch()->getQuantity("MK82"), 10) << "a refused edit leaves the stock";
    EXPECT_TRUE(lm->setStation(2, 2, "MK82"));
    // An accepted edit is taken from the scratch stock at once: 10 - 2 = 8.
    EXPECT_EQ(lm->scratch()->getQuantity("MK82"), 8);
    EXPECT_FALSE(lm->setStation(0, 1, "MK82")) << "station 1 carries no bombs";
    EXPECT_TRUE(lm->setStation(0, 0, "MK82")) << "emptying needs no configuration";
    stock.setQuantity("MK82", 1);
    lm->reset();
    ASSERT_TRUE(lm->selectFlight(number));
    EXPECT_FALSE(lm->setStation(2, 2, "MK82")) << "the campaign has one bomb";
    // Another machine edits the flight only as the host or its owner.
    ASSERT_FALSE(lm->current()->changed[1]);
    // The last argument is the player the message comes from. Here 5 is a stranger to the flight
    // and 1 is the host; leaving it out means a call on this machine.
    lm->applyStationMessage(number, 1, 1, "AIM9M", 5);
    EXPECT_FALSE(lm->current()->changed[1]) << "player 5 neither hosts nor flies the flight";
    lm->applyStationMessage(number, 1, 1, "AIM9M", 1);
    EXPECT_TRUE(lm->current()->changed[1]) << "the host";
    lm->applyStationMessage(number, 0, 0, "none");
    EXPECT_TRUE(lm->current()->changed[0]) << "a local call";
}

TEST_F(LoadoutTest, AFourShipsEditZeroesTheWingmenAndApplyRefillsThemFromTheLeader) {
    loadFourShip();
    // The last wingman starts with a loaded station 3, so the zeros found below come from the edit
    // and not from an empty start.
    ASSERT_GT(member(3)->cockpit()->loadedStation(3).quantity, 0);
    ASSERT_TRUE(lm->setStation(3, 2, "MK82"));
    // current() is the plan being edited, while cockpit() shows what an aircraft carries. The edit
    // sets the wingmen's planned quantity to 0, and applyFlight() then gives them the leader's
    // load.
    for (int m = 1; m < 4; ++m) EXPECT_EQ(lm->current()->stations[size_t(m)][3].quantity, 0) << m;
    ASSERT_TRUE(lm->applyFlight(number));
    EXPECT_EQ(lm->current(), nullptr);
    EXPECT_FALSE(lm->setStation(3, 0, "none")) << "no current flight after the apply";
    for (int m = 0; m < 4; ++m) {
        const StationRecord s = member(m)->cockpit()->loadedStation(3);
        EXPECT_EQ(s.weaponName, "MK82") << m;
        EXPECT_EQ(s.quantity, 2) << m;
    }
}

TEST_F(LoadoutTest, PlanningListsStationsOptionsAndBalance) {
    loadFourShip();
    std::vector<LoadoutManager::WeaponOption> options(11);
    // Room for ten is one short of the eleven stations: the call fails and reports the number
    // needed.
    int n = 10;
    EXPECT_FALSE(lm->currentStations(options.data(), n));
    EXPECT_EQ(n, 11);
    n = 11;
    ASSERT_TRUE(lm->currentStations(options.data(), n));
    EXPECT_EQ(options[0].name, "AIM9M");
    EXPECT_EQ(options[10].station, 10);
    n = 0;
    EXPECT_FALSE(lm->stationOptions(3, nullptr, n));
    EXPECT_EQ(n, 2);  // MK82 and GBU12
    int32_t limits[11] = {};
    n = 11;
    ASSERT_TRUE(lm->stationLimitsOf("MK82", limits, n));
    EXPECT_EQ(limits[2], 2);
    // A weapon that fits none of the stations makes the call fail, instead of returning a list of
    // zeros.
    EXPECT_FALSE(lm->stationLimitsOf("SA8Missile", limits, n));
    n = 0;
    lm->allOptions(nullptr, n);
    EXPECT_EQ(n, 5);  // AIM9M, AIM120, MK82, GBU12, FLIRPOD
    // Nine stations: 0 to 3 left, 5 to 8 right, 4 in neither.
    for (int s = 0; s < 11; ++s) lm->setStation(s, 0, "none");
    // Measured after the stations are cleared, so the bombs' share can be checked as a difference:
    // one GBU12 at 225 on each side adds 450.
    const float empty = lm->totalWeight();
    EXPECT_NEAR(empty, 8600.0f + member(0)->cockpit()->engine().getCachedLevel(), 0.5f);
    ASSERT_TRUE(lm->setStation(3, 1, "GBU12"));
    ASSERT_TRUE(lm->setStation(5, 1, "GBU12"));
    EXPECT_EQ(lm->leftWeight(), 225.0f);
    EXPECT_EQ(lm->rightWeight(), 225.0f);
    EXPECT_EQ(lm->totalWeight(), empty + 450.0f);
    LoadoutManager::LoadoutSummary sum;
    EXPECT_TRUE(lm->summary(sum));
    // The summary counts the nine stations of the aircraft, while currentStations() lists all
    // eleven slots.
    EXPECT_EQ(sum.stationCount, 9);
    EXPECT_EQ(sum.formation, "AUSTIN");
    lm->reset();
    // After a reset there is no current flight. The weight is then 0 and the summary fails, so 0
    // here doesn't mean an empty aircraft.
    EXPECT_EQ(lm->totalWeight(), 0.0f);
    EXPECT_FALSE(lm->summary(sum));
}

}  // namespace

// --- Saves killed at random moments -----------------------------------------------------------

namespace {
void expectOldOrNew(const KillOutcome& o) {
    // A negative number isn't a count of torn files, so the check stops at once and prints the
    // text in firstTorn.
    ASSERT_GE(o.torn, 0) << o.firstTorn;
    EXPECT_EQ(o.torn, 0) << "first torn file: " << o.firstTorn;
    // Both the old and the new content must have been seen. If the interruptions had all come
    // before or all after the file changed, finding no torn file would prove little.
    EXPECT_GT(o.seen[0], 0);
    EXPECT_GT(o.seen[1], 0);
    std::printf("%d moments (%d kills, the others stops), %d/%d old/new, %d torn; a save takes %ld us\n", o.rounds,
                o.kills, o.seen[0], o.seen[1], o.torn, o.writeUs);
}
}  // namespace

TEST_F(QuickMissionTest, AQuickMissionSaveKilledLeavesTheOldFileOrTheNew) {
    startWithSampleData();
    ASSERT_TRUE(g->writeFlight(flight("AUSTIN", 1)));
    const std::string path = tree.run + "/Killed.pms";
    // Writes one of two versions that differ in start time and missionVar1. Both times, 6:00 and
    // 12:00, are daytime, so the base template is the same in each. The settings must go into the
    // tables before the file is saved.
    auto save = [&](int v) {
        QuickMissionSettings s = settings();
        s.startTime = v ? 43200 : 21600;
        s.missionVar1 = v ? 5 : 9;
        return g->writeSettings(s) && g->saveMissionFile(path);
    };
    expectOldOrNew(killWhileWriting(path, save, 1000, 3.0, 5));
    // One more complete save must also clear away temporary files that the interrupted saves left
    // behind.
    EXPECT_EQ(temporariesAfterTheNextSave(path, save), 0);
}

TEST_F(LoadoutTest, ALoadoutSaveKilledLeavesTheOldFileOrTheNew) {
    loadFourShip();
    const std::string path = tree.run + "/Resource/Loadouts/F16/Killed.ldt";
    // The two versions differ in the quantity on station 2. Both 1 and 2 are within its limit for
    // MK82, so a refused edit doesn't get in the way of the save.
    auto save = [&](int v) { return lm->setStation(2, v ? 2 : 1, "MK82") && lm->saveFile(path); };
    expectOldOrNew(killWhileWriting(path, save, 1000, 3.0, 9));
    EXPECT_EQ(temporariesAfterTheNextSave(path, save), 0);
}
