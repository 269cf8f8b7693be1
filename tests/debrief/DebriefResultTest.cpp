// The mission's result as the mission runs: which messages decide it, and when the shell hears.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MBrain/FormationsManager.h"
#include "MStatus/AutoRevival.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "debrief/MissionEndMessage.h"
#include "debrief/StatusMessages.h"
#include "debrief/DebriefFixture.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "platform/log.h"

namespace {

enum Kind { Lose, React, End, Pass, Fail };
// Times are simulation seconds from the start of the flight and must not decrease within a case,
// because runTo() cannot go back. The name is used by Lose and React and is null for the others.
struct Step {
    double at;
    Kind kind;
    const char* name;
};
struct Notice {
    int code;
    double at;
};
// One flight with the debrief's state at its end. An empty list of notices means that the shell
// must hear nothing at all, not that the notices go unchecked.
struct Case {
    const char* what;
    std::vector<Step> steps;
    bool passed, failed, endReached;
    std::vector<Notice> notices;
};

}  // namespace

class ResultTest : public DebriefTest {
protected:
    // The entity is destroyed as the status component would leave it, its flight told.
    void lose(const char* name) {
        CEntity* e = entity(name);
        ASSERT_NE(e, nullptr) << name;
        // Status and formation are updated before the message is posted, so that the debrief finds
        // the loss complete when it judges it. Tgt belongs to no formation and skips the middle
        // step.
        e->status()->setLifeStatus(MStatus::DESTROYED);
        if (Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(e) : nullptr) f->onMemberLost(e);
        post(new WingmanDownMessage(e));
    }
    void play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            runTo(s.at);
            switch (s.kind) {
            case Lose: lose(s.name); break;
            case React: post(new ReactionOccurredMessage(s.name)); break;
            case End: post(new MissionEndMessage); break;
            case Pass: post(new MissionPassedMessage); break;
            case Fail: post(new MissionFailedMessage); break;
            }
        }
        // Runs past the longest delay of 15 s, so a late notice still arrives and an unwanted one
        // is noticed.
        runTo(now() + 20.0);
    }
    void expectNotices(const std::vector<Notice>& want, const char* what) {
        // Stops here on a wrong count, because the loop indexes both lists.
        ASSERT_EQ(recorder.notices.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(recorder.notices[i].first, want[i].code) << what << " notice " << i;
            EXPECT_NEAR(recorder.notices[i].second, want[i].at, 0.11) << what << " notice " << i;
        }
    }
};

TEST_F(ResultTest, MessagesDecideTheResultAndTheShellHearsLater) {
    const std::vector<Case> cases = {
        {"targets gone, the must-occur event pending", {{1, Lose, "Tgt"}}, false, false, false, {}},
        {"the pass comes with the last pending event", {{1, Lose, "Tgt"}, {2, React, "Boom"}}, true, false, false, {{1, 12}}},
        {"a must-survive loss after the pass",
         {{1, Lose, "Tgt"}, {2, React, "Boom"}, {3, Lose, "Blue1"}},
         false, true, false, {{1, 12}, {2, 18}}},
        {"the end without a decision fails", {{2, End, nullptr}}, false, true, true, {{2, 17}}},
        {"an end before the first whole second", {{0.4, End, nullptr}}, false, false, false, {}},
        {"a forbidden reaction", {{1, React, "Oops"}}, false, true, false, {{2, 16}}},
        {"a script's pass, then its failure", {{1, Pass, nullptr}, {2, Fail, nullptr}}, false, true, false, {{1, 11}, {2, 17}}},
        {"no pass after a failure", {{1, Fail, nullptr}, {2, Pass, nullptr}}, false, true, false, {{2, 16}}},
        {"the player's side wiped out: over, not failed-again",
         {{1, Lose, "Blue2"}, {2, Lose, "Blue1"}}, false, true, true, {{0, 12}}},
        {"a loss outside the rules decides nothing", {{1, Lose, "Red1"}}, false, false, false, {}},
    };
    // The delays run from the deciding message: 10 s for a pass or for over, 15 s for a failure. A
    // pass at 2 s is heard at 12 s, and a failure at 3 s at 18 s. A later failure overrules a pass
    // without taking back its notice, but a pass after a failure is ignored. When the whole side
    // is lost at 2 s, the notice is code 0 at 12 s in place of a failure at 17 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fly();
        play(c.steps);
        EXPECT_EQ(debrief().isMissionPassed(), c.passed);
        EXPECT_EQ(debrief().isMissionFailed(), c.failed);
        EXPECT_EQ(debrief().isEndReached(), c.endReached);
        expectNotices(c.notices, c.what);
        stop();
        // The recorder outlives the flight, so its notices would otherwise count towards the next
        // case.
        recorder.notices.clear();
    }
}

TEST_F(ResultTest, WithRevivalLossesDecideNothingButEventsStill) {
    fly();
    setAutoRevival(1);
    // Either of these losses would matter without revival: Blue1 must survive and Tgt must be
    // destroyed.
    lose("Blue1");
    lose("Tgt");
    EXPECT_FALSE(debrief().isMissionFailed());
    post(new ReactionOccurredMessage("Oops"));
    // Revival can be switched off before the check because the failure was decided when the
    // message was posted.
    setAutoRevival(0);
    EXPECT_TRUE(debrief().isMissionFailed());
}

TEST_F(ResultTest, AllOutWarEndsInATie) {
    tree.tables["admin/Campaign"] = rows({"Name|Type", "Multiplayer - AllOutWar|Multiplayer"});
    tree.tables["admin/MissionList"] =
        rows({"MissionID|Name|MissionFileName|CampaignPtr", "1|M1|M1.pms|Multiplayer - AllOutWar"});
    // Starts the mission without fly() so that its kind can be checked between selection and load.
    start();
    ASSERT_NO_THROW(loader->scenarioManager().selectMission("M1", ""));
    ASSERT_TRUE(loader->scenarioManager().isAllOutWarMission(""));
    ASSERT_EQ(loadAll(1).back(), 100);
    SimGlobals::instance().shellNotifier().setReceiver(&recorder);
    theSimGameEventHandler->postGameEvent(126, nullptr);
    theSimGameEventHandler->postGameEvent(129, nullptr);
    runTo(1);
    // Neither the loss of an aircraft that must survive nor an explicit pass may decide an all-out
    // war.
    lose("Blue1");
    post(new MissionPassedMessage);
    EXPECT_FALSE(debrief().isMissionFailed());
    EXPECT_FALSE(debrief().isMissionPassed());
    runTo(2);
    post(new MissionEndMessage);
    runTo(15);
    // The test posts no tie itself, so the one in the log was added in answer to the mission's
    // end. The shell hears code 0 ten seconds after that end at 2 s.
    EXPECT_EQ(count(MissionTieMessage::kType), 1);
    EXPECT_TRUE(debrief().isEndReached());
    expectNotices({{0, 12}}, "all-out war");
}

TEST_F(ResultTest, ASessionClientWaitsForTheHost) {
    fly();
    MultiplayerGameManager& mp = *theMultiplayerGameManager;
    mp.setInSession(true);
    mp.setHost(false);
    mp.setLocalPlayer(2);
    mp.setPlayerSide(2, 1);
    mp.setSideChosen(true);
    // Begun again because fly() started the debrief before the session and the client role were
    // set.
    debrief().beginMission();
    runTo(1);
    // Losing both Blue aircraft would decide the mission outside a session; a client must leave
    // that to the host, even after 20 s.
    lose("Blue2");
    lose("Blue1");
    runTo(20);
    EXPECT_FALSE(debrief().isMissionFailed());
    EXPECT_TRUE(recorder.notices.empty());

    // A result from another player is dropped; the host's is taken, forced.
    std::string logged;
    plat::log::setCapture([&](plat::log::Level, const std::string& line) { logged += line + "\n"; });
    // With its parameters at 0 the command announces a failure. The sender is what receive() is
    // given, so the same content can be tried from player 3 and from the host.
    ControlMessage forged(MissionDebrief::kResultCommand, 0, 0, 0, MultiplayerGameManager::kEveryPlayer);
    EXPECT_FALSE(forged.receive(3));
    EXPECT_FALSE(debrief().isMissionFailed());
    EXPECT_NE(logged.find("not the host"), std::string::npos);
    ControlMessage host(MissionDebrief::kResultCommand, 0, 0, 0, MultiplayerGameManager::kEveryPlayer);
    const double decided = now();
    EXPECT_TRUE(host.receive(MultiplayerGameManager::kHostPlayer));
    // The capture refers to the local string above and must be removed before that string goes out
    // of scope.
    plat::log::setCapture(nullptr);
    EXPECT_TRUE(debrief().isMissionFailed());
    runTo(now() + 16);
    // The side is gone: the client's final notice is code 2 after 15 s.
    expectNotices({{2, decided + 15}}, "client");
    mp.setInSession(false);
}

TEST_F(ResultTest, TheHostTellsTheOthers) {
    fly();
    MultiplayerGameManager& mp = *theMultiplayerGameManager;
    mp.setInSession(true);
    mp.setHost(true);
    mp.setLocalPlayer(1);
    mp.setPlayerSide(1, 1);
    mp.setSideChosen(true);
    debrief().beginMission();
    // Without its channels the router keeps what it is given.
    PlayerChannelSet* channels = theNetMessageRouter->channels();
    theNetMessageRouter->setChannels(nullptr);
    // Empties the queue first, so that what is taken later comes from the pass alone.
    theNetMessageRouter->takeOutgoing();
    post(new MissionPassedMessage);
    auto sent = theNetMessageRouter->takeOutgoing();
    // Restored before the first ASSERT, which could leave the test early and the router without
    // its channels.
    theNetMessageRouter->setChannels(channels);
    ASSERT_EQ(sent.size(), 1u);
    auto* c = dynamic_cast<ControlMessage*>(sent[0].get());
    ASSERT_NE(c, nullptr);
    // The host sends its result as a single control message, in which the first parameter 1 stands
    // for a pass.
    EXPECT_EQ(c->command(), 53);
    EXPECT_EQ(c->param1(), 1);
    mp.setInSession(false);
}

TEST_F(ResultTest, AClosedDebriefIgnoresEverything) {
    fly();
    debrief().close();
    post(new MissionFailedMessage);
    EXPECT_FALSE(debrief().isMissionFailed());
    // Longer than the 15 s after which a failure would be reported, so the silence shows that no
    // notice was pending.
    runTo(20);
    EXPECT_TRUE(recorder.notices.empty());
}
