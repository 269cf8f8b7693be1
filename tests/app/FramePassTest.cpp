// The main loop's pass as a list of timed steps, and the application's list against the
// simulation's own frame step.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimUnit/SimEvent.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "app/CSimApp.h"
#include "app/FramePass.h"
#include "camera/CameraManager.h"
#include "tests/SimUnit/SimTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// Scopes the process-wide virtual clock to one test: the destructor switches it off even when a
// failed ASSERT leaves the test early, so later tests do not inherit it.
struct VirtualClock {
    VirtualClock() { plat::time::useVirtualClock(true); }
    ~VirtualClock() { plat::time::useVirtualClock(false); }
};

TEST(FramePass, StepsRunInOrderTimedEachAndStopWhereOneSaysSo) {
    VirtualClock clock;
    struct Case {
        FramePass::Outcome second;
        bool answer;
        Log ran;
    };
    // Next lets c run. EndPass and Sleep both stop the pass after b, and only the answer of run()
    // tells them apart: true for EndPass, false for Sleep.
    for (const Case& c : {Case{FramePass::Next, true, {"a", "b", "c"}}, Case{FramePass::EndPass, true, {"a", "b"}},
                          Case{FramePass::Sleep, false, {"a", "b"}}}) {
        Log log;
        FramePass pass;
        // Returns nothing, so the pass goes on to the next step. Time moves only by the 3 ms
        // advanced here, which makes the means below exact.
        pass.add("a", [&] {
            log.push_back("a");
            plat::time::advanceVirtualMs(3);
        });
        // A name without a function keeps its place in the list and in times(), but counts no runs
        // and stays out of the report.
        pass.add("placeholder");
        pass.add("b", [&] {
            log.push_back("b");
            plat::time::advanceVirtualMs(2);
            return c.second;
        });
        pass.add("c", [&] { log.push_back("c"); });
        // Two passes make the means real averages: a takes 3 + 3 ms over 2 runs, so 3.0.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(pass.run(), c.answer);
        EXPECT_EQ(log.size(), 2 * c.ran.size());
        // Cuts the log down to the first pass to compare its order; the second pass is checked
        // only through the total, 6 entries for Next and 4 for the others.
        log.resize(c.ran.size());
        EXPECT_EQ(log, c.ran);
        const auto& t = pass.times();
        // The placeholder counts too. This has to be an ASSERT because the lines below index up to
        // t[3].
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0].runs, 2u);
        EXPECT_DOUBLE_EQ(t[0].meanMs(), 3.0);
        EXPECT_EQ(t[1].runs, 0u);
        EXPECT_DOUBLE_EQ(t[2].meanMs(), 2.0);
        EXPECT_DOUBLE_EQ(t[2].maxMs(), 2.0);
        EXPECT_EQ(t[3].runs, c.second == FramePass::Next ? 2u : 0u);
        const std::string report = pass.report();
        // A pass that b ended early still counts as a pass, so all three cases report 2.
        EXPECT_NE(report.find("over 2 passes"), std::string::npos) << report;
        EXPECT_NE(report.find("  b "), std::string::npos) << report;
        EXPECT_EQ(report.find("placeholder"), std::string::npos) << report;
        // Clears the figures but keeps the steps: times()[0] is still there to read.
        pass.resetTimes();
        EXPECT_EQ(pass.passes(), 0u);
        EXPECT_EQ(pass.times()[0].runs, 0u);
    }
}

TEST(FramePass, TheApplicationListKeepsTheLoopOrder) {
    CSimApp app;
    const std::vector<std::string> expected = {"input", "network", "multiplayer", "mission load", "clock",
                                               "frame event", "collision", "sound cube", "effects", "camera",
                                               "events", "playback", "window", "shell", "render", "present",
                                               "sound", "chat focus"};
    EXPECT_EQ(app.frame().names(), expected);
}

// Logs what ran, with the simulation time.
class Trace : public SimEvent {
public:
    Trace(Log& log, std::string name) : _log(log), _name(std::move(name)) {}
    int execute() override {
        _log.push_back(_name + " " + std::to_string(theSimGameEventHandler->getSimTime()));
        return 0;
    }
    std::string describe() const override { return "File: tests\\FramePassTest Class: Trace"; }

private:
    Log& _log;
    std::string _name;
};

class FrameListener : public RegistrationAction {
public:
    explicit FrameListener(Log& log) : _log(log) {}
    void run(const GameEventRecord& e) override {
        // The camera time read here is the one left by the previous pass as long as listeners run
        // before the cameras; swapping the two steps would change this line.
        _log.push_back("frame " + std::to_string(e.time) + " camera " + std::to_string(theCameraManager->lastUpdateTime()));
    }
    // The copy writes to the same log, so entries keep one common order whichever copy runs.
    RegistrationAction* clone() const override { return new FrameListener(_log); }

private:
    Log& _log;
};

// The same mission-less session driven by the handler's own pass or by the application's steps:
// frame listeners before the cameras, the cameras before the due events, nothing while paused.
Log flySession(bool throughTheApplication) {
    // Declared first so that it outlives the loop and the application, since the listener and the
    // events hold references to it.
    Log log;
    RunLoop loop;
    CSimApp app;
    SimRegistration frame(7);
    frame.setAction(new FrameListener(log));
    const int listener = loop.handler->addListener(frame);
    loop.handler->run();
    auto pass = [&](uint32_t ms) {
        loop.advance(ms);
        if (throughTheApplication) app.frame().run();
        else loop.handler->simulationPass();
        // Logged after every pass, paused or not, so a camera that moved during the pause would
        // show up.
        log.push_back("camera " + std::to_string(theCameraManager->lastUpdateTime()));
    };
    pass(100);
    // Both events fall due within the next 60 ms pass, at 50 and 20 ms, and are scheduled in the
    // reverse of their due order.
    loop.handler->scheduleEvent(new Trace(log, "every 0.05"), loop.now() + 0.05, 0.05);
    loop.handler->scheduleEvent(new Trace(log, "once"), loop.now() + 0.02, 0.0);
    for (int i = 0; i < 3; ++i) pass(60);
    loop.handler->pause();
    pass(60);
    loop.handler->run();
    pass(60);
    loop.handler->removeListener(listener);
    return log;
}

TEST(FramePass, TheApplicationStepsMatchTheSimulationFrameStep) {
    const Log bySimulation = flySession(false);
    const Log byApplication = flySession(true);
    EXPECT_EQ(byApplication, bySimulation);
    // The session did step: a frame event, both events and the paused pass are there.
    EXPECT_GE(bySimulation.size(), 12u);
}

}  // namespace
