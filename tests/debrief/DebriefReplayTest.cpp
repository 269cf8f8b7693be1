// The replay at unload: event lines, kill and loss counters, weapons, the score; the
// debriefing's texts.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MStatus/MStatus.h"
#include "debrief/DebriefFixture.h"
#include "debrief/DebriefingStrings.h"
#include "debrief/EjectMessage.h"
#include "debrief/MissionEndMessage.h"
#include "debrief/MissionStartMessage.h"
#include "debrief/StatusMessages.h"
#include "debrief/WeaponFiredMessage.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/FileHelpers.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"

// Writes a flight's message log by hand and then ends the mission, which makes the debrief replay
// that log. The records, lines and scores are read after the unload, since the debrief manager
// outlives the mission.
class ReplayTest : public DebriefTest {
public:
    // The player's id and the gameplay options are global, so they are put back here or the next
    // test would start with them.
    void TearDown() override {
        playerEntityId = nullEntityId;
        GameplayOptions::instance().resetToDefaults();
        DebriefTest::TearDown();
    }
    // The weapon entity the messages name; its name is what they keep.
    CEntity* weapon(const char* name) {
        // One entity serves for all weapons and is renamed on each call. The pointer is kept
        // because the rename takes away the name W it was looked up by.
        if (!_weapon) _weapon = entity("W");
        _weapon->descriptor()->setName(name, int(std::strlen(name)));
        return _weapon;
    }
    // Sets the global player id and logs the change of control, since the replay learns from the
    // message when control began. Taking a second aircraft ends the control time of the first.
    void takeControl(const char* name) {
        playerEntityId = entity(name)->descriptor()->id;
        post(new PlayerControlMessage(entity(name), 0));
    }
    // Posts n messages, not n rounds: a record's shotsPerMessage tells how many rounds one message
    // stands for. The mode flag has to be set before the message goes into the log.
    void fired(const char* gun, int n, bool airToGround = false) {
        for (int i = 0; i < n; ++i) {
            auto* m = new WeaponFiredMessage(weapon(gun), 1);
            m->airToGround = airToGround;
            post(m);
        }
    }
    // The mission ends and unloads as game event 127 has it.
    void endAndUnload() {
        // The extra second puts the end of the mission after the last message posted by the test.
        runTo(now() + 1.0);
        theSimGameEventHandler->postGameEvent(127, nullptr);
    }
    // Keys are base object names such as Jet, not entity names, so aircraft of one type share a
    // record. A key that was not booked makes at() throw.
    const DebriefObjectRecord& object(const char* key) { return debrief().objectRecords().at(key); }
    const DebriefWeaponRecord& weaponRecord(const char* key) { return debrief().weaponRecords().at(key); }
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> out;
        for (const auto& l : loader->debriefManager()->eventLines()) out.push_back(l.text());
        return out;
    }

    // Belongs to the loaded mission, so a test that loads another one must set it back to null
    // first.
    CEntity* _weapon = nullptr;
};

TEST_F(ReplayTest, KillLinesFollowTheSidesAndKinds) {
    fly();
    struct Row {
        const char *shooter, *victim, *gun, *text;
        int tone;
    } const table[] = {
        {"Blue1", "Red1", "AIM9M", "Viper 1 shot down enemy Fulcrum 1 using AIM-9M.", 2},
        {"Blue1", "Barn", "M61", "Viper 1 destroyed friendly Shelter using M61 Vulcan.", 1},
        {"Grey1", "Red1", "AIM9M", "Enemy Grey 1 shot down enemy Fulcrum 1 using AIM-9M.", 2},
        {"Stone", "Blue2", "AIM9M", "Viper 2 was shot down by Stone.", 1},
        {"Blue1", "Tgt", "MK82 AG Mode", "Viper 1 destroyed enemy Bunker using MK82.", 2},
        {"Red1", "Tgt", "PGU28", "Enemy Fulcrum 1 destroyed enemy Bunker using PGU28.", 2},
    };
    // Each message is put straight into a line, with no log or replay. The victim decides the
    // tone: 2 when Red loses something, 1 when Blue does. Aircraft are "shot down" and buildings
    // "destroyed". Barn falls back to its base object's name Shelter, PGU28 to its own name
    // because its display name is [None], and the suffix "AG Mode" is left out of the text.
    for (const Row& r : table) {
        SplashMessage m(entity(r.shooter), entity(r.victim), weapon(r.gun));
        DebriefEventLine line;
        line.setKill(m);
        EXPECT_EQ(line.text(), r.text);
        EXPECT_EQ(line.tone(), r.tone) << r.text;
    }

    // In a session, the local player on the Red side.
    MultiplayerGameManager& mp = *theMultiplayerGameManager;
    // In a session the result names the winning side and the tone follows the local player. For a
    // player on Red, a passed mission is Blue's win with tone 1, and a failed one is Red's win
    // with tone 2.
    mp.setInSession(true);
    mp.setLocalPlayer(2);
    mp.setPlayerSide(2, 2);
    mp.setSideChosen(true);
    DebriefEventLine passed, failed;
    passed.setMissionPassed(MissionPassedMessage());
    failed.setMissionFailed(MissionFailedMessage());
    // The session ends before the checks, so the lines must have kept the wording they were given
    // inside it.
    mp.setInSession(false);
    EXPECT_EQ(passed.text(), "Blue side wins.");
    EXPECT_EQ(passed.tone(), 1);
    EXPECT_EQ(failed.text(), "Red side wins.");
    EXPECT_EQ(failed.tone(), 2);
}

TEST_F(ReplayTest, TheLogBecomesLinesAndCounters) {
    fly();
    runTo(1);
    takeControl("Blue1");
    fired("M61", 3);
    // Five hits are posted against three firing messages, and the record is expected to show 3
    // hits: hits do not exceed what was fired.
    for (int i = 0; i < 5; ++i) post(new PlayerHitMessage(entity("Blue1"), entity("Red1"), weapon("M61"), 1, 0));
    // An AA gun used in air-to-ground mode: booked under its own name and category.
    fired("M61", 2, true);
    // This hit names plain M61, yet it is expected under "M61 AG Mode", the mode the gun was last
    // fired in and the one that suits a ground target.
    post(new PlayerHitMessage(entity("Blue1"), entity("Tgt"), weapon("M61"), 1, 0));
    // One message each is enough to create the records whose shotsPerMessage is checked below.
    fired("PGU28", 1);
    fired("GSh30", 1);
    post(new SplashMessage(entity("Blue1"), entity("Red1"), weapon("AIM9M")));
    runTo(3);
    // The hit comes before the ejection so that the loss can be credited to the missile. The
    // second pilot ejects without a hit, and his loss counts as a crash instead.
    post(new PlayerWasHitMessage(entity("Blue1"), weapon("AIM9M"), 1, 0));
    post(new EjectMessage(entity("Blue1"), true));
    takeControl("Blue2");
    post(new EjectMessage(entity("Blue2"), true));
    runTo(5.5);
    endAndUnload();

    ASSERT_TRUE(debrief().isFinished());
    const std::vector<std::string> lines = lineTexts();
    // Shots, hits and changes of control give no line of their own; they show up in the counters
    // only.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Mission start.");
    EXPECT_EQ(lines[1], "Viper 1 shot down enemy Fulcrum 1 using AIM-9M.");
    // Viper 1 had to survive: the failure follows his ejection.
    EXPECT_EQ(lines[2], "Viper 1 ejected.");
    EXPECT_EQ(lines[3], "Mission failed.");
    EXPECT_EQ(lines[4], "Viper 2 ejected.");
    EXPECT_EQ(lines[5], "Mission end.");
    EXPECT_EQ(debrief().resultText(), "Failed.");

    // Both Blue aircraft and the Red one are of type Jet, so one record holds the kill of Red1 and
    // the two Blue losses.
    const DebriefObjectRecord& jet = object("Jet");
    EXPECT_EQ(jet.category, "Aircraft");
    EXPECT_EQ(jet.kills, 1);
    EXPECT_EQ(jet.playerKills, 1);
    EXPECT_EQ(jet.playerKillsWhileUsing, 1);
    EXPECT_EQ(jet.losses, 2);
    EXPECT_EQ(jet.playerEjected, 2);
    EXPECT_EQ(jet.playerLostWhileUsing, 2);
    // Viper 2 ejected with no hit before.
    EXPECT_EQ(jet.playerCrashedWhileUsing, 1);
    // Viper 1 from 1 s to 3 s, Viper 2 from 3 s to the end.
    EXPECT_NEAR(jet.totalPlayerControlTime, debrief().endTime() - 1.0, 0.11);

    EXPECT_EQ(weaponRecord("AIM9M").playerEjected, 1);
    EXPECT_EQ(weaponRecord("AIM9M").kills, 1);
    EXPECT_EQ(weaponRecord("M61").fired, 3);
    EXPECT_EQ(weaponRecord("M61").hits, 3);
    EXPECT_EQ(weaponRecord("M61 AG Mode").category, "AG Gun");
    EXPECT_EQ(weaponRecord("M61 AG Mode").fired, 2);
    EXPECT_EQ(weaponRecord("M61 AG Mode").hits, 1);
    EXPECT_EQ(weaponRecord("M61").shotsPerMessage, 4);
    EXPECT_EQ(weaponRecord("PGU28").shotsPerMessage, 4);
    EXPECT_EQ(weaponRecord("GSh30").shotsPerMessage, 2);
    EXPECT_EQ(weaponRecord("AIM9M").shotsPerMessage, 0);
    // The line log: one line per event line, then the score.
    // Times of day: the mission starts at 36000 s.
    EXPECT_NE(log.find("Debrief: 36001 2 Viper 1 shot down enemy Fulcrum 1 using AIM-9M."), std::string::npos) << log;
    EXPECT_NE(log.find("Debrief: score"), std::string::npos);
}

TEST_F(ReplayTest, TheFlightsRecordingIndexesTheLinesOfItsLog) {
    // Switched on before the mission starts so that the flight is recorded from its first line.
    GameplayOptions::instance().set(GameplayOptions::MissionRecording, true);
    fly();
    runTo(2);
    post(new SplashMessage(entity("Blue1"), entity("Red1"), weapon("AIM9M")));
    runTo(4);
    post(new EjectMessage(entity("Blue2"), false));
    // Read while the mission is still loaded, since the clock need not keep this flight's offset
    // after the unload.
    const double offset = theSimulationClock->getTimeOffset();
    endAndUnload();
    const std::vector<DebriefEventLine>& lines = debrief().eventLines();
    ASSERT_GE(lines.size(), 3u);

    MissionRecorder& recorder = *theSimGameEventHandler->missionRecorder();
    std::string mission;
    ASSERT_TRUE(recorder.openRecording(MissionRecorder::kLastMission, mission));
    EXPECT_EQ(mission, "M1");
    const std::vector<RecordingEvent>& events = recorder.events();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(events.size(), lines.size());
    // The recording's seconds: the lines' times of day less the clock's offset.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(events[i].text, lines[i].text());
        EXPECT_DOUBLE_EQ(events[i].time, double(lines[i].time()) - offset) << events[i].text;
    }
    EXPECT_EQ(events[1].text, "Viper 1 shot down enemy Fulcrum 1 using AIM-9M.");
    // The kill was posted at 2 s; the tolerance of a full second leaves room for line times kept
    // in whole seconds.
    EXPECT_NEAR(events[1].time, 2.0, 1.0);
    recorder.stop();
}

TEST_F(ReplayTest, ObjectsWithoutACategoryAreNotBooked) {
    fly();
    runTo(1);
    // Stone is built from Rock, whose category is none, so neither the kill nor the loss may leave
    // a record or a line. The failure among the three lines comes from ending the mission with
    // nothing decided.
    post(new SplashMessage(entity("Blue1"), entity("Stone"), weapon("AIM9M")));
    post(new WingmanDownMessage(entity("Stone")));
    endAndUnload();
    EXPECT_EQ(debrief().objectRecords().count("Rock"), 0u);
    EXPECT_EQ(lineTexts().size(), 3u);  // start, failed, end
}

TEST_F(ReplayTest, DebriefEventsOrderAndSurvivors) {
    fly();
    runTo(1);
    // Lost is submitted before Seen and once more after it. The repeat is dropped by name, so Lost
    // keeps its first place at key 2.00 and Seen follows at 2.01.
    post(new DebriefSubmitMessage(0, "Lost"));
    post(new DebriefSubmitMessage(0, "Seen"));
    post(new DebriefSubmitMessage(0, "Lost"));
    endAndUnload();
    // "Seen" by submission and again as Barn's survival: once. Equal indexes 0.01 apart.
    const auto& events = debrief().debriefEvents();
    ASSERT_EQ(events.size(), 2u);
    auto it = events.begin();
    EXPECT_EQ(it->second.name, "Lost");
    EXPECT_TRUE(it->second.bad);
    ++it;
    EXPECT_EQ(it->second.name, "Seen");
    EXPECT_NEAR(it->first, 2.01f, 1e-4);
    EXPECT_EQ(it->second.text, "Convoy seen.");
}

TEST_F(ReplayTest, ThePassedMissionScoresItsBonus) {
    fly();
    GameplayOptions& g = GameplayOptions::instance();
    // Clears the options first so that the factor of 140 depends on the two settings below and not
    // on the defaults.
    for (int i = 0; i < 32; ++i) g.setFlag(i, 0);
    g.setRealisticHeadMovement(true);
    g.setEnemyLevel(2);
    runTo(1);
    // Together these two messages fulfil the mission: the target is down and the event that must
    // occur has occurred, while Blue1 is still alive.
    post(new WingmanDownMessage(entity("Tgt")));
    post(new ReactionOccurredMessage("Boom"));
    endAndUnload();
    // The table holds a backslash and an n as two characters; the result text must have a real
    // line break there.
    EXPECT_EQ(debrief().resultText(), "Well done.\nHome safe.");
    EXPECT_FLOAT_EQ(debrief().scoreFactor(), 140.0f);
    EXPECT_EQ(debrief().missionBonus(), 200);
    // The bunker crashed, no kill of the player: half its bonus of 30.
    EXPECT_EQ(debrief().killScore(2), 15);
    // Mission bonus and kill score are added and then scaled by the factor in percent: (200 + 15)
    // * 140 / 100 = 301.
    EXPECT_EQ(debrief().score(), 301);
}

TEST_F(ReplayTest, LossesCostTheirBonus) {
    // Part 0 is the score of aircraft, part 2 that of stationary objects. Each friendly-fire
    // victim costs 50, so five make -250, and this counts although nobody has taken control. Being
    // shot down costs 200, twice the Jet's loss bonus of 100, and ejecting costs it once.
    struct Case {
        const char* what;
        void (*fly)(ReplayTest&);
        int part, loss;
    } const cases[] = {
        {"five friendly-fire victims", [](ReplayTest& t) {
             for (int i = 0; i < 5; ++i) t.post(new SplashMessage(t.entity("Blue1"), t.entity("Barn"), t.weapon("M61")));
         }, 2, -250},
        {"the player shot down", [](ReplayTest& t) {
             t.takeControl("Blue1");
             t.post(new SplashMessage(t.entity("Red1"), t.entity("Blue1"), t.weapon("AIM9M")));
         }, 0, -200},
        {"the player ejected", [](ReplayTest& t) {
             t.takeControl("Blue1");
             t.post(new EjectMessage(t.entity("Blue1"), true));
         }, 0, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fly();
        runTo(1);
        // The mission has been loaded anew, so the weapon entity of the previous case must be
        // looked up again.
        _weapon = nullptr;
        c.fly(*this);
        endAndUnload();
        EXPECT_EQ(debrief().lossScore(c.part), c.loss);
        stop();
        playerEntityId = nullEntityId;
    }
}

TEST_F(ReplayTest, InvulnerableScoresNothing) {
    fly();
    GameplayOptions::instance().setInvulnerable(true);
    runTo(1);
    post(new WingmanDownMessage(entity("Tgt")));
    post(new ReactionOccurredMessage("Boom"));
    endAndUnload();
    // The messages are those of a passed mission, yet even a factor of -60 would turn 215 points
    // into -129. The score stops at 0 instead of going negative.
    EXPECT_LE(debrief().scoreFactor(), -60.0f);
    EXPECT_EQ(debrief().score(), 0);
}

TEST_F(ReplayTest, AnUnendedMissionIsNotReplayed) {
    fly();
    runTo(1);
    // Unloads directly, without game event 127, so the mission was never ended and the debrief has
    // nothing to replay.
    loader->unloadMission();
    EXPECT_FALSE(debrief().isFinished());
    EXPECT_TRUE(debrief().eventLines().empty());
}

TEST_F(ReplayTest, AllOutWarKeepsTheScoreboardOfPlayersWhoLeft) {
    // Replaced before fly(), because the link from mission to campaign is read when the mission is
    // selected and loaded.
    tree.tables["admin/Campaign"] = rows({"Name|Type", "Multiplayer - AllOutWar|Multiplayer"});
    tree.tables["admin/MissionList"] =
        rows({"MissionID|Name|MissionFileName|CampaignPtr", "1|M1|M1.pms|Multiplayer - AllOutWar"});
    fly();
    MultiplayerGameManager& mp = *theMultiplayerGameManager;
    mp.setInSession(true);
    mp.setGameMode(true);
    mp.setLocalPlayer(1);
    mp.setPlayerName(1, "Ann");
    mp.setPlayerName(2, "Bob");
    mp.setPlayerSide(1, 1);
    mp.setPlayerSide(2, 2);
    // Ties aircraft to players by packed entity id; this is how the kill line comes to show player
    // names instead of Viper 1 and Fulcrum 1.
    mp.setPlayerOfEntity(entity("Blue1")->descriptor()->id.packed(), 1);
    mp.setPlayerOfEntity(entity("Red1")->descriptor()->id.packed(), 2);
    runTo(1);
    post(new SplashMessage(entity("Blue1"), entity("Red1"), weapon("AIM9M")));
    // The player leaves before his name is cleared. The scoreboard is keyed by name, so his death
    // must still be found under it at the end.
    mp.onPlayerLeft(2);
    mp.setPlayerName(2, "");
    runTo(2);
    post(new MissionEndMessage);
    // Finishes the debrief while session and game mode are still on, since the replay needs both
    // to use the war's texts and the players' names.
    debrief().finishMission();
    mp.setGameMode(false);
    mp.setInSession(false);

    ASSERT_GE(debrief().eventLines().size(), 3u);
    EXPECT_EQ(debrief().resultCountLimit(), 3);
    EXPECT_EQ(debrief().eventLines()[0].text(), "War start.");
    EXPECT_EQ(debrief().eventLines()[1].text(), "Ann shot down Bob using AIM-9M.");
    EXPECT_EQ(debrief().eventLines()[2].text(), "War end.");
    const auto& scores = debrief().playerScores();
    ASSERT_TRUE(scores.count("Ann") && scores.count("Bob"));
    EXPECT_EQ(scores.at("Ann").kills, 1);
    EXPECT_EQ(scores.at("Bob").deaths, 1);
}

TEST_F(DebriefTest, StringsComeFromTheBracketedSection) {
    struct Case {
        const char* settings;
        const char* start;
        const char* end;
    } const cases[] = {
        {"[[DebriefingStrings]]\r\nMissionStartStr=Go!\r\nMissionEndStr=\r\n", "Go!", ""},
        {"[DebriefingStrings]\r\nMissionStartStr=Go!\r\n", "Mission start.", "Mission end."},
        {"", "Mission start.", "Mission end."},
    };
    for (const Case& c : cases) {
        tree.settings += c.settings;
        start();
        DebriefingStrings::load();
        EXPECT_EQ(debriefString("MissionStartStr"), c.start) << c.settings;
        EXPECT_EQ(debriefString("MissionEndStr"), c.end) << c.settings;
        // The searched text is 18 characters long, so finding it at size minus 18 means the string
        // ends with it. Its two spaces in a row are part of what is expected.
        EXPECT_EQ(debriefString("Failed3TimesStr").find("the  next mission."), debriefString("Failed3TimesStr").size() - 18);
        stop();
        // Cuts off exactly what this case appended, so the next one starts from the original
        // settings.
        tree.settings = tree.settings.substr(0, tree.settings.size() - std::strlen(c.settings));
    }
    start();
    DebriefingStrings::load();
}

TEST(MessageLog, OutOfRangeIndexesGiveNothing) {
    MissionMessageLog log;
    log.post(new MissionStartMessage);
    EXPECT_EQ(log.at(-1), nullptr);
    EXPECT_EQ(log.at(log.size()), nullptr);
    EXPECT_NE(log.at(0), nullptr);
    // Has the same type as the posted message but was not posted itself: indexOf looks for the
    // object, not for its type.
    MissionStartMessage stray;
    EXPECT_EQ(log.indexOf(&stray), -1);
}
