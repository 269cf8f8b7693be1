// The shell facades over the real game-database objects of a generated run tree, with the
// multiplayer game manager recording what the front end asked it to send.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimUnit/GameEvent.h"
#include "SimUnit/ScaledSimulationClock.h"
#include "SimUnit/SimulationClock.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/RealTimeClock.h"
#include "app/ShellFacadeAliases.h"
#include "app/ShellFacades.h"
#include "app/SimSession.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "mission/MissionTestFixture.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/TablesManager.h"

namespace {

// Lets the tables below be written with visible separators: "1|M1" becomes "1", a tab, "M1" and a
// newline. Each '|' is replaced, so a cell cannot contain one.
std::string tabbed(std::vector<std::string> lines) {
    std::string text;
    for (std::string l : lines) {
        for (char& c : l)
            if (c == '|') c = '\t';
        text += l + "\n";
    }
    return text;
}

// The array is a buffer with room to spare and count says how much of it is filled, so the size of
// rows is not used. The caller must have checked that count does not exceed it.
std::vector<std::string> names(const std::vector<MissionListRow>& rows, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(rows[size_t(i)].name);
    return out;
}

// Fixture with one small set of missions for all the facade tests. The tables are put into the
// tree before start(); the session flag belongs to a global manager, so TearDown clears it before
// the base class takes its turn.
class Facades : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["admin/Campaign"] = tabbed({"Name|Type", "Single Missions|Single", "QME|QME", "UME|UME",
                                                "Future - Germany|Future"});
        // The first two literals have no comma between them and join into one header row; a comma
        // there would split it in two. G2 requires G1 and G4 requires G3, S1 and S2 differ in
        // their plane counts, and WS and AS carry one supply flag each. The tests below rest on
        // these values.
        tree.tables["admin/MissionList"] = tabbed({
            "MissionID|Name|MissionFileName|CampaignPtr|RequiredPrevMissionPtr|IsWeaponSupplyMission|"
            "IsAircraftSupplyMission|NumberOfBlueControllablePlanes|NumberOfRedControllablePlanes",
            "1|M1|M1.pms|none|none|0|0|4|2",
            "3|S1|M1.pms|Single Missions|none|0|0|4|3",
            "5|S2|M1.pms|Single Missions|none|0|0|8|0",
            "20|G1|M1.pms|Future - Germany|none|0|0|1|0",
            "21|G2|M1.pms|Future - Germany|G1|0|0|1|0",
            "22|G3|M1.pms|Future - Germany|none|0|0|1|0",
            "23|G4|M1.pms|Future - Germany|G3|0|0|1|0",
            "60|WS|M1.pms|none|none|1|0|1|0",
            "61|AS|M1.pms|none|none|0|1|1|0",
        });
        start();
    }
    void TearDown() override {
        // The check for null matters when SetUp did not get as far as creating the manager.
        if (theMultiplayerGameManager) theMultiplayerGameManager->setInSession(false);
        MissionTest::TearDown();
    }
    ScenarioManager& sm() { return loader->scenarioManager(); }
    // Records a mission as played or passed, linked by its name and not by its ID. Each call adds
    // a record instead of updating one, so call it once for a mission. The test that uses it opens
    // the databases first.
    void setMissionData(const std::string& name, int played, bool passed) {
        TablesManager& t = *loader->tables();
        const int32_t data = t.findTable("MissionData");
        const int32_t r = t.addRecord(data);
        t.setStringByName(data, "MissionPtr", r, name);
        t.setLongByName(data, "MissionPlayed", r, played);
        t.setBoolByName(data, "MissionPassed", r, passed);
    }
    void joinSession(bool host) {
        // An ASSERT in a helper returns from the helper only; the calling test would run on after
        // the failure.
        ASSERT_NE(theMultiplayerGameManager, nullptr);
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setHost(host);
    }
};

TEST_F(Facades, TheMissionListKeepsOnlyAvailableRowsInOrderAndNeverReadsPastTheCallersArray) {
    // A count query leaves the rows alone and gives the manager's number.
    int count = 0;
    // With no array the call returns false and still sets count. The 4 includes G2 and G4, which
    // the filtered call below leaves out.
    EXPECT_FALSE(getMissionList(nullptr, count, "Future - Germany"));
    EXPECT_EQ(count, 4);

    // G2 and G4 wait for a mission before them: the two others remain, in their order.
    std::vector<MissionListRow> rows(6);
    // A marker in the last row: the capacity is 6 but the category has 4 missions, so nothing may
    // write here.
    rows[5].name = "beyond";
    count = 6;
    EXPECT_TRUE(getMissionList(rows.data(), count, "Future - Germany"));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names(rows, count), (std::vector<std::string>{"G1", "G3"}));
    EXPECT_EQ(rows[0].missionId, 20);
    EXPECT_EQ(rows[1].missionId, 22);
    EXPECT_TRUE(rows[1].available);
    EXPECT_EQ(rows[5].name, "beyond");
    // Rows past the count stay as the manager wrote them, the moved ones too.
    EXPECT_EQ(rows[2].name, "G3");
    EXPECT_EQ(rows[3].name, "G4");

    // Passed missions are listed behind the single ones and may number more than the capacity:
    // the manager reports 4 for an array of 3, and only the 3 rows there are walked (the
    // sanitizer stops a read of a fourth).
    sm().openDatabases();
    // With G1 and G3 passed, the two single missions and the two passed ones make the 4 that do
    // not fit into the array of 3.
    setMissionData("G1", 1, true);
    setMissionData("G3", 1, true);
    std::vector<MissionListRow> three(3);
    count = 3;
    EXPECT_TRUE(getMissionList(three.data(), count, "Single Missions"));
    // This must be an assertion that stops the test, because the loop below indexes three with
    // count. The lower bound covers S1 and S2; whether the third row stays is left open.
    ASSERT_LE(count, 3);
    ASSERT_GE(count, 2);
    EXPECT_EQ(three[0].name, "S1");
    EXPECT_EQ(three[1].name, "S2");
    for (int i = 0; i < count; ++i) EXPECT_TRUE(three[size_t(i)].available);
}

TEST_F(Facades, ACategoryWithoutAnAvailableMissionGivesNoRowsAndTheManagersResult) {
    // Eight players in the session: S1 takes 4 + 3 and is not available, S2 takes 8.
    joinSession(true);
    theMultiplayerGameManager->setMaxPlayers(9);
    std::vector<MissionListRow> rows(4);
    int count = 4;
    // An empty result shows in count alone: the return value is still true, unlike that of the
    // count query without an array.
    EXPECT_TRUE(getMissionList(rows.data(), count, "Single Missions - Single"));
    EXPECT_EQ(count, 0);
}

TEST_F(Facades, TheHostSendsTheSelectionAfterASuccessAndAClientNever) {
    joinSession(false);
    EXPECT_TRUE(selectMission("M1"));
    EXPECT_TRUE(theMultiplayerGameManager->sentMissions().empty());
    // Puts M1 away again. While it is loaded a further selection is refused, as the end of this
    // test shows, and the host's part would fail for that reason.
    EXPECT_TRUE(abortMission());

    theMultiplayerGameManager->setHost(true);
    // An unknown name leaves by an exception and the list of sent missions stays empty: the other
    // players hear of a mission only once it has been selected here.
    EXPECT_THROW(selectMission("Nope"), MissionNameInvalid);
    EXPECT_TRUE(theMultiplayerGameManager->sentMissions().empty());
    EXPECT_TRUE(selectMission("M1"));
    ASSERT_EQ(theMultiplayerGameManager->sentMissions().size(), 1u);
    EXPECT_EQ(theMultiplayerGameManager->sentMissions()[0].value, "M1");
    EXPECT_EQ(theMultiplayerGameManager->sentMissions()[0].address, MultiplayerGameManager::kEveryPlayer);
    // A second selection while M1 loads is refused, and nothing more is sent.
    EXPECT_FALSE(selectMission("M1"));
    EXPECT_EQ(theMultiplayerGameManager->sentMissions().size(), 1u);
}

TEST_F(Facades, SideAndAircraftChoicesGoToTheGameManagerWithTheirEntry) {
    // The side request goes out in or out of a session; the answer is the scenario manager's.
    EXPECT_EQ(selectPlayerSide("S1", "Red"), sm().setPlayerSide("Red"));
    ASSERT_EQ(theMultiplayerGameManager->sideRequests().size(), 1u);
    EXPECT_EQ(theMultiplayerGameManager->sideRequests()[0].entry, "S1");
    EXPECT_EQ(theMultiplayerGameManager->sideRequests()[0].value, "Red");
    EXPECT_EQ(sm().sideName(), "Red");

    // In a session the aircraft request is the answer, whatever becomes of it.
    joinSession(false);
    // The name is not checked in a session: true means that the request was made, not that the
    // aircraft exists.
    EXPECT_TRUE(selectPlayerAircraft("S1", "No such plane"));
    ASSERT_EQ(theMultiplayerGameManager->aircraftRequests().size(), 1u);
    EXPECT_EQ(theMultiplayerGameManager->aircraftRequests()[0].value, "No such plane");
    theMultiplayerGameManager->setInSession(false);
    EXPECT_EQ(selectPlayerAircraft("S1", "No such plane"), sm().setPlayerAircraft("No such plane"));
    // Still the one request from the session. Outside a session the aircraft choice goes to the
    // scenario manager alone, whereas the side request above went out without a session.
    EXPECT_EQ(theMultiplayerGameManager->aircraftRequests().size(), 1u);
}

TEST_F(Facades, SideLimitsComeFromTheMissionAndTheHostsMissionNameWinsInASession) {
    sm().openDatabases();
    EXPECT_TRUE(applyMissionSideLimits("M1"));
    // M1's row has 4 blue and 2 red controllable planes; the red number is the one that arrives as
    // the green limit.
    EXPECT_EQ(theMultiplayerGameManager->blueLimit(), 4);
    EXPECT_EQ(theMultiplayerGameManager->greenLimit(), 2);
    // An unknown mission also returns true and leaves both limits as they were, so the return
    // value does not tell whether they were applied.
    EXPECT_TRUE(applyMissionSideLimits("Nope"));
    EXPECT_EQ(theMultiplayerGameManager->blueLimit(), 4);
    EXPECT_EQ(theMultiplayerGameManager->greenLimit(), 2);

    EXPECT_TRUE(selectMission("S2"));
    std::string name;
    joinSession(false);
    // In a session in which the host has named no mission yet, the answer falls back to the
    // mission selected locally.
    EXPECT_TRUE(getActiveMissionName(name));
    EXPECT_EQ(name, "S2");
    theMultiplayerGameManager->onHostMission("G1");
    EXPECT_TRUE(getPlannedMissionName(name));
    EXPECT_EQ(name, "G1");
    // Leaving the session forgets the host's mission.
    theMultiplayerGameManager->setInSession(false);
    joinSession(false);
    EXPECT_TRUE(getActiveMissionName(name));
    EXPECT_EQ(name, "S2");
}

TEST_F(Facades, ASupplyMissionIsEitherKind) {
    // WS has only the weapon flag, AS only the aircraft flag and M1 neither, so a test of just one
    // of the two flags would fail on one of the rows.
    for (const auto& [mission, expected] : std::vector<std::pair<std::string, bool>>{{"WS", true}, {"AS", true}, {"M1", false}}) {
        ASSERT_TRUE(selectMission(mission));
        EXPECT_EQ(isSupplyMission(), expected) << mission;
        // Each mission is put away before the next is selected, since a selection on top of a
        // loaded mission is refused.
        EXPECT_TRUE(abortMission());
    }
}

TEST_F(Facades, PauseIsRefusedInASessionAndEndingAloneOutsideOne) {
    joinSession(true);
    // Events may have been posted before this point; only those after this mark are compared.
    const size_t before = session->postedEvents().size();
    EXPECT_FALSE(pauseSimulation());
    EXPECT_EQ(session->postedEvents().size(), before);
    theMultiplayerGameManager->setInSession(false);
    EXPECT_TRUE(pauseSimulation());
    EXPECT_TRUE(resumeSimulation());
    EXPECT_TRUE(endMission());
    // The exact list shows that each of the three calls posted one event, in the order of the
    // calls, and that the refused pause left none behind.
    const std::vector<int> posted(session->postedEvents().begin() + long(before), session->postedEvents().end());
    EXPECT_EQ(posted, (std::vector<int>{GameEvent::PauseSimulation, GameEvent::ResumeSimulation, GameEvent::MissionEnd}));
}

TEST_F(Facades, UnknownEntitiesMissingFilesAndTheSampleChartGiveTheirNeutralAnswers) {
    EXPECT_FALSE(viewFromAircraft(0x7fffffffu));
    EXPECT_FALSE(viewEntityExternal(0x7fffffffu));
    // The answer for a missing file is -1 and not 0, which keeps it apart from an empty file.
    EXPECT_EQ(getFileLengthOf(tree.run + "/no such file"), -1);

    // One point fewer than the chart has. The call then reports the 5 it needs and writes no point
    // at all, rather than the first four; the -1 in each element would show a partial write.
    std::vector<ChartPoint> four(4, ChartPoint{-1, -1.0f});
    int count = 4;
    EXPECT_TRUE(getSampleChartPoints(four.data(), count));
    EXPECT_EQ(count, 5);
    for (const ChartPoint& p : four) EXPECT_EQ(p.x, -1);
    std::vector<ChartPoint> five(5);
    // The count of 5 from the call before is passed back in as the capacity, which is how a caller
    // is meant to size its array and ask again.
    EXPECT_TRUE(getSampleChartPoints(five.data(), count));
    EXPECT_EQ(five[2].x, 35);
    EXPECT_FLOAT_EQ(five[2].y, 3.4f);
    EXPECT_EQ(five[4].x, 50);
}

// The time scale against the scaled clock (which refuses 16 and more) and the speech manager.
TEST(TimeScale, TheSoundFollowsTheScaleTheClockTook) {
    RealTimeClock realTime;
    ScaledSimulationClock clock(&realTime);
    SpeechManager speech(nullptr);
    // The facade works on the global clock and speech manager, so both are pointed at local
    // objects and put back at the end. Use only EXPECT_ checks in between: an ASSERT_ would return
    // early and leave the globals pointing at destroyed objects.
    SimulationClock* const oldClock = theSimulationClock;
    SpeechManager* const oldSpeech = theSpeechManager;
    theSimulationClock = &clock;
    theSpeechManager = &speech;
    auto mutedGroups = [&] {
        int n = 0;
        for (int g = 0; g < SpeechManager::kGroupCount; ++g) n += speech.isGroupMuted(g);
        return n;
    };
    // The steps build on each other: the clock and the muting carry over from one to the next, so
    // the expected values hold only in this order.
    struct Step {
        float scale;
        double expectedScale;
        int expectedMuted;
    };
    // 20 is refused at 1.0 and leaves the sound alone; 4 mutes the four groups once, 8 keeps
    // them, 1 gives them back.
    for (const Step& s : {Step{20.0f, 1.0, 0}, Step{4.0f, 4.0, 4}, Step{8.0f, 8.0, 4}, Step{1.0f, 1.0, 0}}) {
        // The call returns true even for the refused 20, so the scale has to be read back from the
        // clock. There it is still 1.0 and no group is muted: the sound goes by the scale the
        // clock took, not by the one asked for.
        EXPECT_TRUE(setTimeScale(s.scale));
        EXPECT_DOUBLE_EQ(clock.getScale(), s.expectedScale) << s.scale;
        EXPECT_EQ(mutedGroups(), s.expectedMuted) << s.scale;
    }
    EXPECT_FALSE(speech.isGroupMuted(4));
    theSimulationClock = oldClock;
    theSpeechManager = oldSpeech;
}

// Every name the screens call resolves to a function (a link failure shows a missing one).
TEST(FacadeNames, EveryScreenNameLinks) {
    // Taking an address makes the linker look for the definition without running the function, so
    // no game state is needed. Each name must stand for a single function, since the cast cannot
    // choose between overloads.
    const std::vector<const void*> addresses = {
        reinterpret_cast<const void*>(&canRequestSupply), reinterpret_cast<const void*>(&canRequestDeploy),
        reinterpret_cast<const void*>(&countSupplyMissionsPlayed), reinterpret_cast<const void*>(&getWeaponSupplyMission),
        reinterpret_cast<const void*>(&getAircraftSupplyMission), reinterpret_cast<const void*>(&getLoadedMissionFileName),
        reinterpret_cast<const void*>(&getPlannedMissionName), reinterpret_cast<const void*>(&listPilots),
        reinterpret_cast<const void*>(&selectPilot), reinterpret_cast<const void*>(&updateCurrentPilot),
        reinterpret_cast<const void*>(&applyDefaultLoadout), reinterpret_cast<const void*>(&setLoadoutStation),
        reinterpret_cast<const void*>(&getLoadoutStations), reinterpret_cast<const void*>(&getLoadoutWeapons),
        reinterpret_cast<const void*>(&getStationCapacities), reinterpret_cast<const void*>(&loadLoadoutFile),
        reinterpret_cast<const void*>(&saveLoadoutFile), reinterpret_cast<const void*>(&releaseLoadoutWork),
        reinterpret_cast<const void*>(&currentSimulationTime), reinterpret_cast<const void*>(&setPlaybackSpeed),
        reinterpret_cast<const void*>(&hasKatmaiCpu), reinterpret_cast<const void*>(&visitEntity),
        reinterpret_cast<const void*>(&visitEntityCockpit), reinterpret_cast<const void*>(&visitPlayer),
        reinterpret_cast<const void*>(&formationHasMembers), reinterpret_cast<const void*>(&getFormationLabel),
        reinterpret_cast<const void*>(&setSwitchTargetFormation), reinterpret_cast<const void*>(&getRecordingEvents),
        reinterpret_cast<const void*>(&recorderPause), reinterpret_cast<const void*>(&recorderPlayForward),
        reinterpret_cast<const void*>(&seekRecording), reinterpret_cast<const void*>(&getAllOutWarScores),
        reinterpret_cast<const void*>(&getDebriefAnnouncements), reinterpret_cast<const void*>(&getMissionAircraftStats),
        reinterpret_cast<const void*>(&getMissionFlightTotals), reinterpret_cast<const void*>(&getMissionKills),
        reinterpret_cast<const void*>(&getMissionLosses), reinterpret_cast<const void*>(&getMissionKillScores),
        reinterpret_cast<const void*>(&getMissionLossScores), reinterpret_cast<const void*>(&getMissionLog),
        reinterpret_cast<const void*>(&getMissionLossCauses), reinterpret_cast<const void*>(&getMissionSummary),
        reinterpret_cast<const void*>(&getMissionSummaryLines), reinterpret_cast<const void*>(&getCareerAircraftStats),
        reinterpret_cast<const void*>(&getCareerFlightTotals), reinterpret_cast<const void*>(&getCareerKills),
        reinterpret_cast<const void*>(&getCareerLosses), reinterpret_cast<const void*>(&getCareerKillScores),
        reinterpret_cast<const void*>(&getCareerLossScores), reinterpret_cast<const void*>(&getCareerRanks),
        reinterpret_cast<const void*>(&getCareerRatioHistory), reinterpret_cast<const void*>(&getCareerLossCauses),
        reinterpret_cast<const void*>(&getMainMenuStatistics), reinterpret_cast<const void*>(&getMissionCategoryStats),
        reinterpret_cast<const void*>(&getMissionResults),
        // The recorder and map calls that only the screens name.
        reinterpret_cast<const void*>(&recorderPlayReverse), reinterpret_cast<const void*>(&recorderStartCameraRecording),
        reinterpret_cast<const void*>(&recorderStopCameraRecording), reinterpret_cast<const void*>(&recordingLength),
        reinterpret_cast<const void*>(&saveRecordingAs), reinterpret_cast<const void*>(&isLastMissionRecorded),
        reinterpret_cast<const void*>(&isReplayingRecording), reinterpret_cast<const void*>(&getMapEntities),
        reinterpret_cast<const void*>(&getPlayerAircraftSlots), reinterpret_cast<const void*>(&getFormationMemberInfo),
        reinterpret_cast<const void*>(&getFormationWaypoints), reinterpret_cast<const void*>(&canChangeLoadout),
        reinterpret_cast<const void*>(&getLoadoutAircraftInfo), reinterpret_cast<const void*>(&reselectMission),
        reinterpret_cast<const void*>(&lookupMissionEntryName), reinterpret_cast<const void*>(&quitCampaign),
    };
    // The real check is over once the program has linked; this loop gives the test something to
    // run and makes use of the list. A new screen call is covered only when its name is added
    // above.
    for (const void* a : addresses) EXPECT_NE(a, nullptr);
}

}  // namespace
