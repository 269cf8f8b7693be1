// The scheduler against a plain model of its pending list (each record goes in front of the
// first later one): a long random mix of scheduling, cancelling, ties, repeats, catch-up and
// events cancelling themselves or others while they run must give the same runs in the same
// order, the same cancel answers and the same pending counts.
#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "SimUnit/PendingEventQueue.h"
#include "SimUnit/ScheduledRecordPool.h"
#include "SimUnit/SimEvent.h"

namespace {

struct ModelRecord {
    uint32_t id;
    double due;
    double interval;
    bool fromNow;
    uint32_t target;  // cancelled while this event runs (0: none)
};

class Model {
public:
    void insert(const ModelRecord& r) {
        auto it = _list.begin();
        while (it != _list.end() && !(it->due > r.due)) ++it;
        _list.insert(it, r);
    }
    int cancel(uint32_t id) {
        for (auto it = _list.begin(); it != _list.end(); ++it)
            if (it->id == id) {
                _list.erase(it);
                return 1;
            }
        if (id == _current) _marker = id;
        return 0;
    }
    void frame(double now, std::vector<std::string>& log) {
        int runs = 0;
        while (!_list.empty() && !(_list.front().due > now) && runs++ < SimGameEventHandler::kMaxRunsPerPass) {
            ModelRecord r = _list.front();
            _list.pop_front();
            _current = r.id;
            _marker = 0;
            log.push_back("run " + std::to_string(r.id));
            if (r.target) log.push_back("cancel " + std::to_string(cancel(r.target)));
            if (_marker == _current || !(r.interval >= 0.01)) continue;
            r.due = r.fromNow ? now + r.interval : r.due + r.interval;
            insert(r);
        }
        _current = 0;
    }
    size_t size() const { return _list.size(); }

private:
    std::list<ModelRecord> _list;
    uint32_t _current = 0;
    uint32_t _marker = 0;
};

class Traced : public SimEvent {
public:
    Traced(std::vector<std::string>& log, SimGameEventHandler* handler, uint32_t target, bool fromNow)
        : _log(log), _handler(handler), _target(target), _fromNow(fromNow) {}
    int execute() override {
        _log.push_back("run " + std::to_string(_id));
        if (_target) _log.push_back("cancel " + std::to_string(_handler->cancelEvent(_target)));
        return 0;
    }
    std::string describe() const override { return "File: tests\\PendingOrderTest Class: Traced"; }
    bool rescheduleFromNow() const override { return _fromNow; }
    void setId(uint32_t id) { _id = id; }
    void setTarget(uint32_t target) { _target = target; }

private:
    std::vector<std::string>& _log;
    SimGameEventHandler* _handler;
    uint32_t _target;
    bool _fromNow;
    uint32_t _id = 0;
};

// A small fixed generator: the sequence must not depend on the simulation's shared one.
struct Lcg {
    uint32_t state;
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

TEST(PendingOrder, MatchesTheOrderedListModel) {
    for (uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RunLoop loop;
        SimGameEventHandler* handler = loop.handler;
        handler->run();
        loop.frame(5000);
        Lcg rng{seed};
        Model model;
        std::vector<std::string> got, want;
        std::vector<uint32_t> ids;
        for (int step = 0; step < 300; ++step) {
            const int scheduled = static_cast<int>(rng.next(30));
            for (int i = 0; i < scheduled; ++i) {
                const double now = handler->getSimTime();
                // Coarse due times and intervals make ties common; some are already past due, a few
                // are many seconds ahead or repeat slowly.
                const double due = rng.next(10) == 0 ? now + 5.0 + 0.5 * rng.next(30)
                                                     : now + 0.05 * static_cast<int>(rng.next(60)) - 0.2;
                const uint32_t kind = rng.next(20);
                const double interval = kind < 8     ? 0.0
                                        : kind < 10  ? 0.005
                                        : kind < 19  ? 0.05 * (1 + rng.next(20))
                                                     : 8.0 + 0.5 * rng.next(10);
                const bool fromNow = rng.next(4) == 0;
                uint32_t target = 0;
                if (!ids.empty() && rng.next(8) == 0) target = ids[rng.next(static_cast<uint32_t>(ids.size()))];
                const bool cancelsSelf = target == 0 && interval > 0.0 && rng.next(12) == 0;
                auto* event = new Traced(got, handler, target, fromNow);
                const uint32_t id = handler->scheduleEvent(event, due < 0.0 ? 0.1 : due, interval);
                ASSERT_NE(id, 0u);
                if (cancelsSelf) target = id;
                event->setTarget(target);
                event->setId(id);
                model.insert({id, due < 0.0 ? 0.1 : due, interval, fromNow, target});
                ids.push_back(id);
            }
            const int cancels = static_cast<int>(rng.next(6));
            for (int i = 0; i < cancels && !ids.empty(); ++i) {
                const uint32_t id = ids[rng.next(static_cast<uint32_t>(ids.size()))];
                got.push_back("cancel " + std::to_string(handler->cancelEvent(id)));
                want.push_back("cancel " + std::to_string(model.cancel(id)));
            }
            // Now and then a long frame, which the catch-up cap cuts short.
            loop.frame(rng.next(40) == 0 ? 9000 : 10 + rng.next(300));
            model.frame(handler->getSimTime(), want);
            got.push_back("pending " + std::to_string(handler->pendingCount()));
            want.push_back("pending " + std::to_string(model.size()));
            ASSERT_EQ(got, want) << "after step " << step;
            got.clear();
            want.clear();
        }
        EXPECT_GT(ids.size(), 3000u);
    }
}

}  // namespace

namespace {

// Many events scheduled ahead and cancelled while no frame runs (a paused mission) leave the
// rest in order, and the cancelled ones gone.
TEST(PendingOrder, CancelsWithoutFramesKeepTheOthersInOrder) {
    RunLoop loop;
    SimGameEventHandler* handler = loop.handler;
    handler->run();
    loop.frame(5000);
    std::vector<std::string> got;
    std::vector<std::string> want;
    const double now = handler->getSimTime();
    for (int i = 0; i < 12000; ++i) {
        auto* event = new Traced(got, handler, 0, false);
        // Three events per due time, spread over the next 6 s; every third one stays.
        const uint32_t id = handler->scheduleEvent(event, now + 0.001 * (i / 3 % 6000), 0.0);
        event->setId(id);
        if (i % 3 == 1) {
            want.push_back("run " + std::to_string(id));
            continue;
        }
        ASSERT_EQ(handler->cancelEvent(id), 1);
    }
    EXPECT_EQ(handler->pendingCount(), 4000u);
    for (int i = 0; i < 10; ++i) loop.frame(1000);
    EXPECT_EQ(got, want);
    EXPECT_EQ(handler->pendingCount(), 0u);
}

}  // namespace

namespace {

// Hundreds of records in one 1/1024 s slice, some of equal times, entered out of time order and
// partly cancelled: they run by time, then in the order they were scheduled.
TEST(PendingOrder, CrowdedInstantRunsByTimeThenOrder) {
    RunLoop loop;
    SimGameEventHandler* handler = loop.handler;
    handler->run();
    loop.frame(5000);
    std::vector<std::string> got;
    struct Want {
        double due;
        int index;
        uint32_t id;
    };
    std::vector<Want> want;
    const double base = 6.0;  // a whole slice starts here
    for (int i = 0; i < 400; ++i) {
        auto* event = new Traced(got, handler, 0, false);
        const double due = base + 1e-4 * ((i * 5) % 7);
        const uint32_t id = handler->scheduleEvent(event, due, 0.0);
        event->setId(id);
        if (i % 5 == 2) {
            ASSERT_EQ(handler->cancelEvent(id), 1);
            continue;
        }
        want.push_back({due, i, id});
    }
    std::stable_sort(want.begin(), want.end(), [](const Want& a, const Want& b) { return a.due < b.due; });
    std::vector<std::string> expected;
    for (const Want& w : want) expected.push_back("run " + std::to_string(w.id));
    loop.frame(2000);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(handler->pendingCount(), 0u);
}

// While time stands still, thousands of events already due, due in the next seconds or far beyond,
// are scheduled and most of them cancelled: the rest still run in order.
TEST(PendingOrder, CancelsOfDueAndDistantEventsKeepTheRestInOrder) {
    for (double ahead : {-1.0, 2.0, 60.0}) {
        SCOPED_TRACE("due " + std::to_string(ahead) + " s from now");
        RunLoop loop;
        SimGameEventHandler* handler = loop.handler;
        handler->run();
        std::vector<std::string> got;
        // Time has reached 5 s with the run of an event due just before it.
        handler->scheduleEvent(new Traced(got, handler, 0, false), 4.999, 0.0);
        loop.frame(5000);
        ASSERT_EQ(got.size(), 1u);
        got.clear();
        struct Want {
            double due;
            uint32_t id;
        };
        std::vector<Want> want;
        Lcg rng{99};
        const double now = handler->getSimTime();
        for (int i = 0; i < 6000; ++i) {
            auto* event = new Traced(got, handler, 0, false);
            const double due = now + ahead + 0.001 * rng.next(500);
            const uint32_t id = handler->scheduleEvent(event, due, 0.0);
            event->setId(id);
            if (i % 4 == 0)
                want.push_back({due, id});
            else
                ASSERT_EQ(handler->cancelEvent(id), 1);
        }
        EXPECT_EQ(handler->pendingCount(), 1500u);
        std::stable_sort(want.begin(), want.end(), [](const Want& a, const Want& b) { return a.due < b.due; });
        std::vector<std::string> expected;
        for (const Want& w : want) expected.push_back("run " + std::to_string(w.id));
        loop.frame(static_cast<uint32_t>(ahead > 0.0 ? 62000 : 1000));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(handler->pendingCount(), 0u);
    }
}

// A record given back to the pool and taken into another queue is never the first queue's again.
TEST(PendingOrder, ReusedRecordBelongsOnlyToItsNewQueue) {
    ScheduledRecordPool& pool = ScheduledRecordPool::instance();
    PendingEventQueue first;
    PendingEventQueue second;
    ScheduledEventRecord* record = pool.acquire();
    record->id = 7;
    record->dueTime = 1.0;
    first.add(record);
    first.forget(record);
    ASSERT_TRUE(pool.release(record));
    ScheduledEventRecord* again = pool.acquire();
    ASSERT_EQ(again, record);
    again->id = 7;
    again->dueTime = 1.0;
    second.add(again);
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(first.headIsDue(2.0));
    EXPECT_EQ(first.popHead(), nullptr);
    EXPECT_EQ(first.findPending(7), nullptr);
    EXPECT_EQ(second.findPending(7), again);
    EXPECT_TRUE(second.headIsDue(2.0));
    EXPECT_EQ(second.popHead(), again);
    second.forget(again);
    EXPECT_TRUE(pool.release(again));
}

}  // namespace
