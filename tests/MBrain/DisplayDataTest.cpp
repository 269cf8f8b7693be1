/*
 * Checks the cockpit display's data and the multiplayer score list by feeding them small inputs
 * and reading the results back through their accessors. The display tests fill one data object
 * with stations, waypoints or threats and look at what is kept, cut off or left at its default;
 * they also step the range scale round its cycle. The score tests change kills and deaths and
 * compare the resulting order of the names. Each test builds its own objects, so no state passes
 * from one to the next.
 */
#include <vector>

#include <gtest/gtest.h>

#include "MBrain/CockpitDisplayData.h"
#include "MBrain/Formation.h"
#include "MBrain/PlayerScoreList.h"

namespace {

// Low stations take slots upwards from 0 and high ones downwards from 8 in station order, so 9
// gets 8 and 10 gets 7, while 10 alone gets 8. Stations 2, 3 and 5 go to slot 4, and 11 and 13 get
// no slot, shown as -1.
TEST(DisplayData, StationDisplaySlotsFillFromBothSides) {
    struct Case {
        std::vector<int> loaded;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {{0, 1, 9, 10}, {0, 1, 8, 7}},
        {{0, 5, 10}, {0, 4, 8}},
        {{3}, {4}},
        {{2, 11, 13}, {4, -1, -1}},
    };
    for (const Case& c : cases) {
        CockpitDisplayData data;
        CockpitDisplayData::StationSource stations[CockpitDisplayData::kStationCount];
        for (int s : c.loaded) stations[s] = {true, 580, 2, "AIM9M_WITH_A_LONG_NAME_TOO"};
        data.setStations(stations, CockpitDisplayData::kStationCount);
        for (size_t i = 0; i < c.loaded.size(); ++i) EXPECT_EQ(data.station(c.loaded[i]).displaySlot, c.slots[i]) << i;
        // The 26 characters given are cut to the first 20.
        EXPECT_STREQ(data.station(c.loaded[0]).name, "AIM9M_WITH_A_LONG_NA");
        EXPECT_EQ(data.station(c.loaded[0]).quantity, 2);
        // No case loads station 12, so it must still show the values of an empty station.
        EXPECT_EQ(data.station(12).displaySlot, -1);
        EXPECT_EQ(data.station(12).typeCode, 0);
    }
}

TEST(DisplayData, WaypointsBeyondFiftyAreCountedButNotHeld) {
    Formation f(1, 1, "Austin");
    for (int i = 0; i < 60; ++i) f.addWaypoint(1000.0f * float(i), 0.0f, 0.0f, 0.0, 0, "WAYPOINT_NAME_LONG", -1);
    CockpitDisplayData data;
    EXPECT_EQ(data.setNavigation(&f, 0.0f, 0.0f, 0.0f), 60);
    EXPECT_EQ(data.waypointCount(), 60);
    EXPECT_EQ(data.waypointsHeld(), 50);
    EXPECT_FLOAT_EQ(data.waypoint(0).bearing, 0.0f);
    // Waypoint 1 lies on the positive x axis and has bearing pi/2, so bearings are measured from
    // the positive y axis towards x.
    EXPECT_FLOAT_EQ(data.waypoint(1).bearing, float(M_PI / 2));
    EXPECT_FLOAT_EQ(data.waypoint(49).distance, 49000.0f);
    // A null formation also empties what the earlier call stored, so no old waypoints stay on the
    // display.
    EXPECT_EQ(data.setNavigation(nullptr, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(data.waypointsHeld(), 0);
}

// The threat table holds the first count entries given, never more than ten, and no more is
// read than that: a two-entry table is copied whole, a full one cut to its count.
TEST(DisplayData, ThreatsTakeTheirCountOnly) {
    CockpitDisplayData data;
    CockpitDisplayData::Threat two[2];
    two[0].used = two[1].used = true;
    two[1].typeCode = 7;
    data.setThreats(two, 2);
    EXPECT_EQ(data.threatCount(), 2);
    EXPECT_EQ(data.threats()[1].typeCode, 7);
    EXPECT_FALSE(data.threats()[2].used);
    // All 20 entries are marked used, so an unused entry 3 after a count of 3 can only come from
    // the cut.
    std::vector<CockpitDisplayData::Threat> many(20);
    for (auto& t : many) t.used = true;
    data.setThreats(many.data(), 3);
    EXPECT_EQ(data.threatCount(), 3);
    EXPECT_TRUE(data.threats()[2].used);
    EXPECT_FALSE(data.threats()[3].used);
    data.setThreats(many.data(), 20);
    EXPECT_EQ(data.threatCount(), CockpitDisplayData::kThreatCount);
    data.setThreats(nullptr, 5);
    EXPECT_EQ(data.threatCount(), 0);
}

// The scale runs through 10, 20, 40 and 80 and wraps at both ends, starting from 40.
TEST(DisplayData, RangeScaleSteps) {
    CockpitDisplayData data;
    EXPECT_EQ(data.rangeScale(), 40);
    data.nextRange();
    EXPECT_EQ(data.rangeScale(), 80);
    data.nextRange();
    EXPECT_EQ(data.rangeScale(), 10);
    data.nextRange();
    EXPECT_EQ(data.rangeScale(), 20);
    EXPECT_FLOAT_EQ(data.tsdRadius(), 25956.0f);
    data.previousRange();
    EXPECT_EQ(data.rangeScale(), 10);
    data.previousRange();
    EXPECT_EQ(data.rangeScale(), 80);
    data.previousRange();
    EXPECT_EQ(data.rangeScale(), 40);
    data.previousRange();
    EXPECT_EQ(data.rangeScale(), 20);
    // The reset is made from 20, so the 40 that follows is not simply the value already there.
    data.resetRange();
    EXPECT_EQ(data.rangeScale(), 40);
}

TEST(ScoreList, KillsMoveUpDeathsMoveDown) {
    auto names = [](const PlayerScoreList& l) {
        std::string s;
        for (const auto& e : l.entries()) s += e.name;
        return s;
    };
    PlayerScoreList list;
    list.add("A", 1);
    list.add("B", 2);
    list.setKills(1, 3);
    list.setKills(2, 1);
    EXPECT_EQ(names(list), "AB");
    // Five kills against three lift B over A.
    list.setKills(2, 5);
    EXPECT_EQ(names(list), "BA");
    list.setKills(2, 1);  // going down again is the deaths' job: B stays
    EXPECT_EQ(names(list), "BA");

    PlayerScoreList other;
    other.add("A", 1);
    other.add("B", 2);
    other.setKills(1, 3);
    other.setKills(2, 1);
    // A falls below B although it still has three kills to B's one, so deaths alone can move a
    // player down.
    other.setDeaths(1, 5);
    EXPECT_EQ(names(other), "BA");
    // Player 9 is not in the list, so the call must leave the order as it is.
    other.setDeaths(9, 1);
    other.remove(2);
    EXPECT_EQ(names(other), "A");
    EXPECT_EQ(other.find(2), -1);
    EXPECT_EQ(other.find(1), 0);
    // Names keep 19 characters; the 17th player finds no room.
    PlayerScoreList full;
    for (int p = 1; p <= 16; ++p) EXPECT_TRUE(full.add("a_name_of_twenty_five_chars", p));
    EXPECT_FALSE(full.add("late", 17));
    EXPECT_EQ(full.entries()[0].name.size(), 19u);
}

}  // namespace
