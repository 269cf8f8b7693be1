/*
 * Checks the semaphore, events, waitAny, thread, recursive mutex and interlocked helpers of
 * plat::thread. The tests share no state; each builds its own objects. Calls with a zero or short
 * limit read the current state from the test's own thread, while helper threads act as the second
 * party that must wake, wait or be shut out. Within a test the order matters, because a successful
 * wait or release changes the count or signal the next check reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/thread.h"

using namespace plat::thread;

namespace {
// Polls until pred holds or 5 s pass; the tests check outcomes, never durations.
template <class Pred>
bool eventually(Pred pred) {
    // pred runs once more after the loop, so a condition that comes true during the last sleep
    // still counts.
    for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}
}  // namespace

TEST(Thread, SemaphoreMaximumAndTimeout) {
    Semaphore s(1, 1);
    EXPECT_FALSE(s.release());  // already at the maximum
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.wait(0), WaitResult::Signaled);
    // The wait above took the only count, so this one runs out.
    EXPECT_EQ(s.wait(10), WaitResult::Timeout);
    int32_t prev = -1;
    EXPECT_TRUE(s.release(1, &prev));
    // prev receives the count from before the release: 0, since the wait took the 1.
    EXPECT_EQ(prev, 0);

    Semaphore m(0, 3);
    EXPECT_FALSE(m.release(4));
    EXPECT_FALSE(m.release(0));
    EXPECT_TRUE(m.release(2));
    EXPECT_FALSE(m.release(2));  // 2 + 2 passes 3: refused whole
    EXPECT_EQ(m.count(), 2);

    // An initial count above the maximum leaves an object that refuses both waits and releases.
    Semaphore bad(2, 1);
    EXPECT_EQ(bad.wait(0), WaitResult::Failed);  // failure is not a time-out
    EXPECT_FALSE(bad.release());

    Semaphore cross(0, 1);
    std::thread t([&] { cross.release(); });
    // Passes whichever side comes first, because a release made early stays in the count.
    EXPECT_EQ(cross.wait(), WaitResult::Signaled);
    t.join();
}

TEST(Thread, AutoResetWakesExactlyOne) {
    // The first argument selects manual reset, the second the initial state.
    Event e(false, false);
    std::atomic<int> woken{0};
    std::thread a([&] { if (e.wait() == WaitResult::Signaled) ++woken; });
    std::thread b([&] { if (e.wait() == WaitResult::Signaled) ++woken; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    e.set();
    EXPECT_TRUE(eventually([&] { return woken == 1; }));
    // Gives a wrongly released second waiter time to show itself before the count is read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(e.isSet());  // consumed by the one it released
    // Frees the remaining waiter; without it one of the joins would never return.
    e.set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(e.wait(5), WaitResult::Timeout);
}

TEST(Thread, ManualResetReleasesAllAndStaysSet) {
    Event e(true, false);
    std::atomic<int> woken{0};
    std::thread a([&] { if (e.wait() == WaitResult::Signaled) ++woken; });
    std::thread b([&] { if (e.wait() == WaitResult::Signaled) ++woken; });
    // No sleep is needed first: the event stays set, so a thread that reaches wait() late passes
    // too.
    e.set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_TRUE(e.isSet());
    EXPECT_EQ(e.wait(0), WaitResult::Signaled);
    e.reset();
    EXPECT_EQ(e.wait(5), WaitResult::Timeout);
    Event initially(false, true);
    EXPECT_EQ(initially.wait(0), WaitResult::Signaled);
    EXPECT_EQ(initially.wait(0), WaitResult::Timeout);
}

TEST(Thread, WaitAnyOrderAndResults) {
    Event e0(false, false), e1(false, false), e2(true, false);
    Event* all[] = {&e0, &e1, &e2};
    e2.set();
    e1.set();
    EXPECT_EQ(waitAny(all, 3, 0), 1);  // lowest index wins
    // The call before consumed e1, which is auto-reset, so index 2 is now the lowest one set.
    EXPECT_EQ(waitAny(all, 3, 0), 2);
    EXPECT_EQ(waitAny(all, 3, 0), 2);  // manual reset stays set
    e2.reset();
    EXPECT_EQ(waitAny(all, 3, 10), -1);
    // -2 marks bad arguments (null array, count 0, null entry), apart from -1 for a time-out.
    EXPECT_EQ(waitAny(nullptr, 3, 0), -2);
    EXPECT_EQ(waitAny(all, 0, 0), -2);
    Event* withNull[] = {&e0, nullptr};
    EXPECT_EQ(waitAny(withNull, 2, 0), -2);

    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e0.set();
    });
    EXPECT_EQ(waitAny(all, 3, kInfinite), 0);
    t.join();
    EXPECT_FALSE(e0.isSet());
}

TEST(Thread, JoinTimeOutAndSuspendedStart) {
    Event go(true, false);
    std::atomic<bool> ran{false};
    uint64_t seenId = 0;
    Thread th;
    // The last argument starts the thread suspended. The body then blocks on go, so the test
    // decides when it ends.
    ASSERT_TRUE(th.start([&] { seenId = currentThreadId(); go.wait(); ran = true; }, true));
    EXPECT_FALSE(th.start([] {}));  // one thread per object
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ran);
    th.resume();
    EXPECT_FALSE(th.join(20));  // still waiting: a time-out, the thread goes on
    EXPECT_TRUE(th.running());
    go.set();
    EXPECT_TRUE(th.join(kInfinite));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(th.running());
    // seenId is not atomic, so it is read only after a join has returned true.
    EXPECT_EQ(seenId, th.id());
    EXPECT_NE(th.id(), currentThreadId());
    EXPECT_EQ(currentThreadId(), currentThreadId());
    EXPECT_TRUE(th.join(0));

    std::atomic<bool> neverRan{true};
    {
        Thread abandoned;
        abandoned.setPriority(Priority::Lowest);
        EXPECT_EQ(abandoned.priority(), Priority::Lowest);
        ASSERT_TRUE(abandoned.start([&] { neverRan = false; }, true));
    }  // destroyed while suspended: the body never runs
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(neverRan);
}

TEST(Thread, RecursiveMutexAndInterlocked) {
    RecursiveMutex m;
    m.lock();
    m.lock();
    EXPECT_TRUE(m.tryLock());
    bool other = true;
    // The try has to come from another thread, as the owner would succeed. The join in the same
    // statement lets other be a plain bool.
    std::thread([&] { other = m.tryLock(); }).join();
    EXPECT_FALSE(other);
    m.unlock();
    m.unlock();
    // Three locks were taken, so only this third unlock frees the mutex for other threads.
    m.unlock();
    std::thread([&] { other = m.tryLock(); if (other) m.unlock(); }).join();
    EXPECT_TRUE(other);

    std::atomic<int32_t> n{0};
    EXPECT_EQ(interlockedIncrement(n), 1);
    EXPECT_EQ(interlockedDecrement(n), 0);
    // Exchange returns the old value, while increment and decrement return the new one.
    EXPECT_EQ(interlockedExchange(n, 9), 0);
    EXPECT_EQ(n.load(), 9);
}
