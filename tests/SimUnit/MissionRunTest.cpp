#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MCockpit/MCockpit.h"
#include "SimTestSupport.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionMessage.h"
#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

GameEventPayload words(intptr_t w0, intptr_t w1) {
    GameEventPayload p;
    p.word0 = w0;
    p.word1 = w1;
    return p;
}

// The player's cockpit, recording the commands it is given.
class RecordingCockpit : public MCockpit {
public:
    RecordingCockpit() : MCockpit(nullptr) {}
    void handleCommand(int id, const GameEventPayload* payload, int) override {
        ids.push_back(id);
        if (payload) last = *payload;
    }
    std::vector<int> ids;
    GameEventPayload last;
};

int frames = 0;
class CountFrames : public RegistrationAction {
public:
    void run(const GameEventRecord& r) override {
        if (r.name == "Frame Event") ++frames;
    }
    RegistrationAction* clone() const override { return new CountFrames; }
};

struct Mission : RunLoop {
    Mission() {
        playerCockpit = &cockpit;
        frames = 0;
    }
    ~Mission() { playerCockpit = nullptr; }
    int post(int id, intptr_t w0 = 0, intptr_t w1 = 0) {
        GameEventPayload p = words(w0, w1);
        return handler->postGameEvent(id, &p);
    }
    RecordingCockpit cockpit;
};

TEST(MissionRun, StartsPausedRunsAcceleratesAndEnds) {
    Mission m;
    SimRegistration frameListener(7);
    frameListener.setAction(new CountFrames);
    EXPECT_GT(m.handler->addListener(frameListener), 0);
    // The mission is loaded in full from the stopped state, then starts paused.
    EXPECT_EQ(m.post(120, 1), 0);
    ASSERT_NE(theMissionLoader->messageLog(), nullptr);
    EXPECT_EQ(m.post(126, 0, 1), 0);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Paused);
    EXPECT_EQ(theSimulationClock->state(), SimulationClock::Paused);
    EXPECT_EQ(m.cockpit.ids, std::vector<int>{126});
    EXPECT_EQ(m.post(128), -1);
    EXPECT_EQ(m.post(126, 0, 1), -1);
    EXPECT_EQ(m.post(5), -1);
    m.pass(20);
    EXPECT_EQ(frames, 0);

    EXPECT_EQ(m.post(129), 0);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Running);
    m.pass(20);
    EXPECT_EQ(frames, 1);

    const double expected[] = {2.0, 4.0, 1.0};
    const bool muted[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(m.post(130), 0);
        m.pass(20);
        EXPECT_DOUBLE_EQ(theSimulationClock->getScale(), expected[i]);
        EXPECT_EQ(theSpeechManager->isGroupMuted(3), muted[i]);
    }

    // A player command posted while running reaches the cockpit in the next frame step.
    int node = m.post(5, 7, -4);
    EXPECT_GE(node, 1);
    EXPECT_EQ(m.cockpit.ids.back(), 126);
    m.pass(20);
    EXPECT_EQ(m.cockpit.ids.back(), 5);
    EXPECT_EQ(m.cockpit.last.word1, -4);

    // The pause toggle: running to paused and back.
    EXPECT_EQ(m.post(145), 0);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Paused);
    EXPECT_EQ(m.post(145), 0);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Running);

    MissionMessageLog* log = theMissionLoader->messageLog();
    EXPECT_EQ(m.post(127), 0);
    ASSERT_GT(log->size(), 0);
    EXPECT_EQ(log->at(log->size() - 1)->type(), 2);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Stopped);
    EXPECT_EQ(m.cockpit.ids.back(), 127);
    EXPECT_EQ(m.handler->pendingCount(), 0u);
    EXPECT_EQ(SimListenerRegistry::instance().totalCount(), 0u);
    EXPECT_EQ(theSimulationClock->state(), SimulationClock::Stopped);
    EXPECT_EQ(m.post(127), -1);
}

// Payload words are pointer-sized; ids outside 1 to 161 are dropped.
TEST(MissionRun, PayloadKeepsPointersAndOutOfRangeIdsAreDropped) {
    Mission m;
    m.post(126);
    static int target;
    intptr_t pointer = reinterpret_cast<intptr_t>(&target);
    EXPECT_GT(m.post(12, pointer, 0), 0);
    EXPECT_EQ(m.post(162), -1);
    EXPECT_EQ(m.post(0), -1);
    EXPECT_EQ(m.post(-5), -1);
    m.pass(20);
    EXPECT_EQ(m.cockpit.ids.back(), 12);
    EXPECT_EQ(m.cockpit.last.word0, pointer);
    m.post(127);
}

// A mission loader that records the scenario events it is asked to raise.
class RecordingLoader : public MissionLoader {
public:
    void raiseScenarioEvent(int id, bool fromNetwork) override {
        raised.push_back(id);
        network = fromNetwork;
    }
    std::vector<int> raised;
    bool network = false;
};

BitPackBuffer scenarioEventMessage(int player, int id) {
    BitPackBuffer b;
    b.writeInt5(player).writeBool(0).writeInt6(33).writeInt16(id);
    return b;
}

// Scenario events (message 33) are raised only when the host sent them.
TEST(MissionRun, ScenarioEventMessageOnlyFromTheHost) {
    Mission m;
    delete theMissionLoader;
    auto* loader = new RecordingLoader;
    theMissionLoader = loader;
    BitPackBuffer fromClient = scenarioEventMessage(2, 9);
    EXPECT_EQ(m.handler->handleSimMessage(fromClient, 2), 1);
    // A client that claims to be player 1 is still the sender its connection gives.
    BitPackBuffer spoofed = scenarioEventMessage(1, 9);
    m.handler->handleSimMessage(spoofed, 4);
    EXPECT_TRUE(loader->raised.empty());
    BitPackBuffer fromHost = scenarioEventMessage(1, 9);
    m.handler->handleSimMessage(fromHost, 1);
    EXPECT_EQ(loader->raised, std::vector<int>{9});
    EXPECT_TRUE(loader->network);
}

// A reload (120) keeps the mission's own time of day rather than noon.
TEST(MissionRun, ReloadKeepsTheMissionTimeOfDay) {
    Mission m;
    theMissionLoader->setMissionTimeOfDay(75600.0);
    EXPECT_EQ(m.post(120, 4), 0);
    EXPECT_TRUE(theMissionLoader->isMissionReady());
    EXPECT_DOUBLE_EQ(theSimulationClock->getTimeOffset(), 75600.0);
    EXPECT_EQ(theMissionLoader->startTimeOfDay(), MissionLoader::kNoon);
}

class Poster : public SimEvent {
public:
    explicit Poster(int id) : _id(id) {}
    int execute() override {
        GameEventPayload none;
        theSimGameEventHandler->postGameEvent(_id, &none);
        return 0;
    }
    std::string describe() const override { return "File: tests\\MissionRunTest Class: Poster"; }

private:
    int _id;
};

// Mission end posted from inside a running event: nothing survives into the stopped handler.
TEST(MissionRun, EndPostedFromAnEventStopsCleanly) {
    Mission m;
    m.post(126);
    m.handler->scheduleEvent(new Poster(127), m.now(), 0.5);
    m.handler->scheduleEvent(new Poster(5), m.now() + 100.0, 0.0);
    m.pass(20);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Stopped);
    EXPECT_EQ(m.handler->pendingCount(), 0u);
    EXPECT_EQ(m.handler->nextEventId(), 1u);
}

}  // namespace

namespace {

// In a session the host's clock ignores time acceleration, yet the radio group is muted until
// acceleration is switched off (kept as designed).
TEST(MissionRun, SessionClockIgnoresAccelerationButMutesTheRadio) {
    Mission m;
    theMultiplayerGameManager->setInSession(true);
    theMultiplayerGameManager->setHost(true);
    m.handler->createClock();
    ASSERT_TRUE(theSimulationClock->isMaster());
    m.post(126);
    m.post(130);
    m.pass(20);
    EXPECT_DOUBLE_EQ(theSimulationClock->getScale(), 1.0);
    EXPECT_TRUE(theSpeechManager->isGroupMuted(3));
    m.post(131);
    m.pass(20);
    EXPECT_FALSE(theSpeechManager->isGroupMuted(3));
    // The pause toggle does nothing in a session.
    m.post(145);
    EXPECT_EQ(m.handler->runState(), SimGameEventHandler::Running);
    m.post(127);
    theMultiplayerGameManager->setInSession(false);
}

}  // namespace
