/*
 * Puts the event scheduler through short scenarios and compares what was logged with an expected
 * list. Each table case gets a fresh handler, already running at frame time 5 s; its events write
 * their names and the scenario writes the handler's answers into the same log, so one comparison
 * covers both run order and results. The tests after the table cover the cap on runs per pass, a
 * stop from inside a running event, and the record pool.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "SimUnit/ScheduledRecordPool.h"
#include "SimUnit/SimEvent.h"

namespace {

using Log = std::vector<std::string>;

// Logs its name each time it runs, then does whatever the case asks.
class TraceEvent : public SimEvent {
public:
    TraceEvent(Log& log, std::string name, std::function<void()> then = {}, bool fromNow = false)
        : _log(log), _name(std::move(name)), _then(std::move(then)), _fromNow(fromNow) {}
    int execute() override {
        _log.push_back(_name);
        if (_then) _then();
        return 0;
    }
    std::string describe() const override { return "File: tests\\SchedulerTest Class: TraceEvent"; }
    bool rescheduleFromNow() const override { return _fromNow; }

private:
    Log& _log;
    std::string _name;
    std::function<void()> _then;
    bool _fromNow;
};

// A running handler whose frame time is 5 s, with a log for the trace events.
struct Sched : RunLoop {
    Sched() {
        handler->run();
        // Starting at 5 s lets a case schedule 3.2 s in the past and still have a due time of 1.8
        // s; a negative one is refused.
        frame(5000);
    }
    uint32_t at(const std::string& name, double due, double interval = 0.0, std::function<void()> then = {},
                bool fromNow = false) {
        return handler->scheduleEvent(new TraceEvent(log, name, std::move(then), fromNow), due, interval);
    }
    void note(const std::string& text) { log.push_back(text); }
    Log log;
};

struct Case {
    const char* name;
    std::function<void(Sched&)> scenario;
    Log expected;
};

TEST(Scheduler, Cases) {
    const std::vector<Case> cases = {
        {"equal times run in scheduling order",
         [](Sched& c) {
             // Due times are 6 s for a, b and d and 5.5 s for c. One frame to 6.1 s makes all four
             // due together, so the order comes from the scheduler and not from separate frames.
             c.at("a", c.now() + 1.0);
             c.at("b", c.now() + 1.0);
             c.at("c", c.now() + 0.5);
             c.at("d", c.now() + 1.0);
             c.frame(1100);
         },
         {"c", "a", "b", "d"}},
        {"due exactly now runs, a microsecond later waits",
         [](Sched& c) {
             c.at("exact", c.now());
             c.at("later", c.now() + 1e-6);
             c.handler->stepFrame();  // no real time passed: same frame time
             c.note("|");
             c.frame(16);
         },
         {"exact", "|", "later"}},
        {"interval 0.005 runs once, 0.01 repeats",
         [](Sched& c) {
             // Due 1 ms after the frame time; frames every 10 ms, so each frame is due once.
             c.at("once", c.now() + 0.001, 0.005);
             // Due at 5.001, 5.011 and 5.021 s against frames at 5.01, 5.02 and 5.03 s; the run
             // due at 5.031 s is the one left pending. The 1 ms offset keeps rounding from
             // deciding whether a frame reaches it.
             c.at("rep", c.now() + 0.001, 0.01);
             for (int i = 0; i < 3; ++i) c.frame(10);
             c.note("pending " + std::to_string(c.handler->pendingCount()));
         },
         {"once", "rep", "rep", "rep", "pending 1"}},
        {"a repeating event at time 0 starts now",
         [](Sched& c) {
             // Counted from a real due time of 0, the event would catch up at 0, 1, 2, 3, 4 and 5
             // s; the single run shows that 0 was taken as now.
             c.at("rep", 0.0, 1.0);
             c.handler->stepFrame();
             c.note("pending " + std::to_string(c.handler->pendingCount()));
         },
         {"rep", "pending 1"}},
        {"an event cancelling itself gets 0 and is not rescheduled",
         [](Sched& c) {
             static uint32_t self = 0;
             // The id is known only once at() returns, so the callback reads it from the static
             // when it runs. A running event is no longer pending, hence the answer 0, but the
             // cancel still stops its repeat.
             self = c.at("self", c.now(), 1.0, [&c] {
                 c.note("cancel " + std::to_string(c.handler->cancelEvent(self)));
             });
             c.frame(1000);
             c.frame(1000);
             c.note("pending " + std::to_string(c.handler->pendingCount()));
         },
         {"self", "cancel 0", "pending 0"}},
        {"a pause inside execute ends the loop",
         [](Sched& c) {
             c.at("pauser", c.now(), 0.0, [&c] { c.handler->pause(); });
             // Due at the same moment as the pauser, so only the pause holds it back; it stays
             // pending until the handler runs again.
             c.at("next", c.now());
             c.handler->stepFrame();
             c.note("|");
             c.handler->run();
             c.frame(16);
         },
         {"pauser", "|", "next"}},
        {"catch-up from the own due time runs 4 times",
         [](Sched& c) {
             // Runs for 1.8, 2.8, 3.8 and 4.8 s; the next, 5.8 s, lies past the frame time.
             c.at("r", c.now() - 3.2, 1.0);
             c.handler->stepFrame();
         },
         {"r", "r", "r", "r"}},
        {"catch-up from now runs once",
         [](Sched& c) {
             // The next due time is 5 + 1 = 6 s, so the missed repeats are skipped.
             c.at("r", c.now() - 3.2, 1.0, {}, true);
             c.handler->stepFrame();
         },
         {"r"}},
        {"stop destroys the pending events and restarts the ids at 1",
         [](Sched& c) {
             c.at("x", c.now() + 10.0);
             c.note("stop " + std::to_string(c.handler->stop()));
             c.note("stop " + std::to_string(c.handler->stop()));
             c.note("pending " + std::to_string(c.handler->pendingCount()));
             c.note("id " + std::to_string(c.at("y", 1.0)));
         },
         {"stop 1", "stop 0", "pending 0", "id 1"}},
        {"refused: null event or negative time",
         [](Sched& c) {
             // On the stack, so a refusal must leave the event with the caller: a handler that
             // deleted it would free memory that was never allocated.
             TraceEvent kept(c.log, "kept");
             c.note("neg " + std::to_string(c.handler->scheduleEvent(&kept, -0.5, 0.0)));
             c.note("null " + std::to_string(c.handler->scheduleEvent(nullptr, 1.0, 0.0)));
             c.note("cancel0 " + std::to_string(c.handler->cancelEvent(0)));
             c.note("unknown " + std::to_string(c.handler->cancelEvent(999)));
         },
         {"neg 0", "null 0", "cancel0 0", "unknown 0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Sched s;
        k.scenario(s);
        EXPECT_EQ(s.log, k.expected);
    }
}

// A chain of zero-delay events (a script loop in mission data) cannot hang the frame.
TEST(Scheduler, ZeroDelayLoopIsCappedPerFrame) {
    Sched s;
    auto* handler = s.handler;
    Log& log = s.log;
    int runs = 0;
    std::function<void()> again;
    again = [&] {
        ++runs;
        // Due at once, so without the cap the same pass would pick it up again and never finish.
        handler->scheduleNow(new TraceEvent(log, "loop", again));
    };
    handler->scheduleNow(new TraceEvent(log, "loop", again));
    handler->stepFrame();
    EXPECT_EQ(static_cast<int>(log.size()), SimGameEventHandler::kMaxRunsPerPass);
    EXPECT_EQ(handler->pendingCount(), 1u);
    // The cap is counted anew for each pass: the event left over starts another full round.
    handler->stepFrame();
    EXPECT_EQ(static_cast<int>(log.size()), 2 * SimGameEventHandler::kMaxRunsPerPass);
    handler->stop();
    EXPECT_EQ(handler->pendingCount(), 0u);
}

// An event that ends the mission while it runs is destroyed, not rescheduled into the stopped
// handler.
TEST(Scheduler, StopDuringExecuteDestroysTheRunningEvent) {
    Sched s;
    auto* handler = s.handler;
    Log& log = s.log;
    // The interval of 1 s matters: without it the event would not be rescheduled anyway, and the
    // test would show nothing.
    s.at("ender", s.now(), 1.0, [handler] { handler->stop(); });
    s.at("other", s.now() + 1.0);
    handler->stepFrame();
    EXPECT_EQ(log, Log{"ender"});
    EXPECT_EQ(handler->pendingCount(), 0u);
    EXPECT_EQ(handler->nextEventId(), 1u);
}

TEST(ScheduledRecordPool, SecondReleaseDoesNothing) {
    ScheduledRecordPool& pool = ScheduledRecordPool::instance();
    ScheduledEventRecord* r = pool.acquire();
    // Counted after the acquire, so the record's one valid release adds exactly 1; a second entry
    // in the free list could hand the same record to two users.
    size_t freeBefore = pool.freeCount();
    EXPECT_TRUE(pool.release(r));
    EXPECT_FALSE(pool.release(r));
    EXPECT_EQ(pool.freeCount(), freeBefore + 1);
    // The same element comes back first.
    EXPECT_EQ(pool.acquire(), r);
    // The pool is shared by the whole process, so the record goes back.
    EXPECT_TRUE(pool.release(r));
}

}  // namespace
