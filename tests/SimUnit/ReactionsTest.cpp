/*
 * Runs the event handler by itself on a virtual clock and checks which callbacks it makes on its
 * reactions object, in what order, and what it still does when it has none. Bare sets up the time
 * and the error capture, so each test builds it before the handler, then deletes the handler and
 * clears its global pointer before Bare goes out of scope. Events are posted through that global;
 * Turns writes a word per callback into the test's own vector, which is compared or counted at the
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SimUnit/GameEvent.h"
#include "SimUnit/RealTimeClock.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGameEventReactions.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/BitPackBuffer.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {

// The handler alone on the virtual clock, with the log lines it writes.
struct Bare {
    Bare() {
        // Virtual time comes on before the clock is created and started, so the time that passes
        // is what the tests add with advanceVirtualMs.
        plat::time::useVirtualClock(true);
        plat::log::setCapture([this](plat::log::Level level, const std::string& text) {
            if (level == plat::log::Level::Error) errors.push_back(text);
        });
        theRealTimeClock = new RealTimeClock;
        theRealTimeClock->start();
    }
    ~Bare() {
        delete theRealTimeClock;
        theRealTimeClock = nullptr;
        // The capture holds this object's address, so it has to go before errors is destroyed.
        plat::log::setCapture({});
        plat::time::useVirtualClock(false);
    }
    // A copy's destructor would delete the global clock and drop the log capture while the first
    // object still relied on both.
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    std::vector<std::string> errors;
};

// Game reactions that note each turn the handler gives them.
class Turns : public SimGameEventReactions {
public:
    explicit Turns(std::vector<std::string>& log, bool mayPause = true) : _log(log), _mayPause(mayPause) {}
    void attach(SimGameEventHandler&) override { note("attach"); }
    void startSimulation() override { note("start"); }
    void shutdown() override { note("shutdown"); }
    SimulationClock* createClock(RealTimeClock*) override {
        note("clock");
        return nullptr;
    }
    // This and the other const queries leave no entry in the log, so the expected lists do not
    // depend on how often the handler asks.
    bool playingBack() const override { return false; }
    bool pauseAllowed() const override { return _mayPause; }
    void pausing(const GameEventPayload&) override { note("pausing"); }
    void resumed() override { note("resumed"); }
    void timeCompressed(bool on) override { note(on ? "compressed" : "uncompressed"); }
    void reloadMission(const GameEventPayload&) override { note("reload"); }
    void missionStart(const GameEventPayload&) override {
        note("missionStart");
        // The reaction itself puts the handler into Running, through the global pointer, which
        // must therefore be set before MissionStart is posted.
        theSimGameEventHandler->run();
    }
    void missionEnd(const GameEventPayload&) override {
        note("missionEnd");
        theSimGameEventHandler->stop();
    }
    void tableEvent(int id, const GameEventPayload&) override { note("table " + std::to_string(id)); }
    int handleSimMessage(BitPackBuffer&, int) override {
        note("message");
        return 1;
    }
    void updateFrameManagers(double) override { note("managers"); }
    void updateCameras(double) override { note("cameras"); }
    void continueLoading() override { note("loading"); }
    void drainPlayback() override { note("playback"); }
    MissionRecorder* missionRecorder() const override { return nullptr; }
    ExtraViewWindows* viewWindows() const override { return nullptr; }

private:
    void note(const std::string& turn) { _log.push_back(turn); }
    std::vector<std::string>& _log;
    bool _mayPause;
};

// Shared by all Count events and kept between tests, so a test sets it to 0 before scheduling one.
int fired = 0;
class Count : public SimEvent {
public:
    int execute() override { return ++fired; }
    std::string describe() const override { return "count"; }
};

int post(int id, intptr_t w0 = 0) {
    GameEventPayload p;
    p.word0 = w0;
    return theSimGameEventHandler->postGameEvent(id, &p);
}

}  // namespace

TEST(GameReactions, WithoutReactionsTheHandlerSaysSoOnceAndStillRunsItsClockAndSchedule) {
    Bare bare;
    theSimGameEventHandler = new SimGameEventHandler;
    ASSERT_EQ(bare.errors.size(), 1u);
    EXPECT_NE(bare.errors[0].find("SimGameEventHandler"), std::string::npos) << bare.errors[0];
    ASSERT_NE(theSimulationClock, nullptr);

    SimGameEventHandler& h = *theSimGameEventHandler;
    h.startSimulation();
    EXPECT_EQ(post(GameEvent::MissionStart), 0);
    EXPECT_EQ(h.runState(), SimGameEventHandler::Running);
    fired = 0;
    h.scheduleEvent(new Count, 0.5, 0.0);
    // One second passes the due time of 0.5 s, and interval 0 means a single run, so fired ends at
    // 1.
    plat::time::advanceVirtualMs(1000);
    h.simulationPass();
    EXPECT_EQ(fired, 1);
    // Player commands, messages and a pause reach no one, and break nothing.
    post(GameEvent::ZoomIn);
    h.runDueEvents();
    BitPackBuffer empty;
    EXPECT_EQ(h.handleSimMessage(empty, 2), 1);
    EXPECT_EQ(h.missionRecorder(), nullptr);
    post(GameEvent::TogglePause);
    // With no reactions there is no pauseAllowed to refuse, so the toggle pauses.
    EXPECT_EQ(h.runState(), SimGameEventHandler::Paused);
    post(GameEvent::MissionEnd);
    EXPECT_EQ(h.runState(), SimGameEventHandler::Stopped);

    delete theSimGameEventHandler;
    theSimGameEventHandler = nullptr;
    EXPECT_EQ(theSimulationClock, nullptr);
    // Still the one error from construction: the commands, the message and the teardown added no
    // other.
    EXPECT_EQ(bare.errors.size(), 1u);
}

TEST(GameReactions, TheHandlerGivesEachTurnInItsOrder) {
    Bare bare;
    std::vector<std::string> log;
    theSimGameEventHandler = new SimGameEventHandler(new Turns(log));
    SimGameEventHandler& h = *theSimGameEventHandler;
    h.startSimulation();
    post(GameEvent::MissionStart);
    plat::time::advanceVirtualMs(100);
    // A full pass gives loading, managers, cameras and playback; the stepFrame further down gives
    // only managers and cameras before the due events run.
    h.simulationPass();
    post(GameEvent::TimeAccelerationStep);
    post(GameEvent::CancelTimeCompression);
    post(GameEvent::TogglePause);
    post(GameEvent::TogglePause);
    post(GameEvent::ZoomIn);
    plat::time::advanceVirtualMs(100);
    h.stepFrame();
    post(GameEvent::MissionEnd);
    delete theSimGameEventHandler;
    theSimGameEventHandler = nullptr;

    const std::vector<std::string> expected = {
        "attach", "clock", "start", "missionStart", "loading", "managers", "cameras", "playback",
        // The pause is handled at once; the other commands wait for the frame's due events.
        "pausing", "resumed", "managers", "cameras", "compressed", "uncompressed",
        "table " + std::to_string(GameEvent::ZoomIn), "missionEnd", "shutdown"};
    // Compared after the handler is deleted, so turns given during teardown count too.
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(bare.errors.empty());
}

TEST(GameReactions, APauseTheGameRefusesLeavesTheMissionRunning) {
    Bare bare;
    std::vector<std::string> log;
    theSimGameEventHandler = new SimGameEventHandler(new Turns(log, false));
    theSimGameEventHandler->startSimulation();
    post(GameEvent::MissionStart);
    post(GameEvent::TogglePause);
    EXPECT_EQ(theSimGameEventHandler->runState(), SimGameEventHandler::Running);
    // A direct pause is the game's own and still goes through.
    post(GameEvent::PauseSimulation);
    EXPECT_EQ(theSimGameEventHandler->runState(), SimGameEventHandler::Paused);
    delete theSimGameEventHandler;
    theSimGameEventHandler = nullptr;
    // The one entry is from PauseSimulation: the refused toggle must not reach pausing.
    EXPECT_EQ(std::count(log.begin(), log.end(), "pausing"), 1);
}
