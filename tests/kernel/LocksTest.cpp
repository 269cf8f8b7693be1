/*
 * Checks the recursive lock, the semaphore and the worker thread with real threads that signal
 * each other through atomics. A worker executes run() on its own thread and counts as running
 * meanwhile, with its semaphore held. A derived worker has to call stop() in its own destructor,
 * so that run() has ended before the derived members are destroyed. The running count is shared by
 * the workers, so a test that left one running would disturb the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "kernel/RecursiveLock.h"
#include "kernel/Semaphore.h"
#include "kernel/WorkerThread.h"

namespace {

TEST(RecursiveLock, CountsHoldsAndReentry) {
    RecursiveLock lock;
    EXPECT_FALSE(lock.isHeld());
    lock.wait();
    // The thread already holds the lock, so even a zero time-out succeeds, and it adds a hold that
    // needs its own release.
    lock.waitFor(0);
    lock.wait();
    EXPECT_EQ(lock.holdCount(), 3);
    std::atomic<bool> got{false};
    std::thread other([&] { lock.wait(); got = true; lock.release(); });
    // Gives the other thread time to reach its wait(); it gets in only after all three holds are
    // released.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got.load());
    lock.release();
    lock.release();
    lock.release();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.release());  // nothing held: refused, count stays 0
    EXPECT_EQ(lock.holdCount(), 0);

    RecursiveLock initially(true);
    EXPECT_EQ(initially.holdCount(), 1);
    initially.release();
}

TEST(RecursiveLock, DestroyedWhileHeldLeavesTheSection) {
    // Raw aligned storage lets the test call the destructor itself and build a second lock at the
    // same address.
    alignas(RecursiveLock) unsigned char storage[sizeof(RecursiveLock)];
    auto* lock = new (storage) RecursiveLock(true);
    lock->wait();
    lock->wait();
    lock->~RecursiveLock();  // three holds left: the destructor leaves three times
    // The same storage is usable again by another thread at once.
    auto* again = new (storage) RecursiveLock();
    std::thread t([&] { again->wait(); again->release(); });
    t.join();
    again->~RecursiveLock();
}

TEST(Semaphore, ReleaseAtMaximumChangesNothing) {
    Semaphore s(1, 1);
    EXPECT_FALSE(s.isHeld());
    EXPECT_FALSE(s.release());
    EXPECT_EQ(s.count(), 1);
    EXPECT_TRUE(s.acquire(0));
    EXPECT_TRUE(s.isHeld());
    // The only permit was taken above, and by this same thread: unlike RecursiveLock, the
    // semaphore does not let its holder in again.
    EXPECT_FALSE(s.waitFor(10));  // time-out is not success
    EXPECT_TRUE(s.release());
    EXPECT_EQ(s.count(), 1);
}

// Its run() reports that it has begun and then stays until proceed is set, so the test decides
// when it ends. doneFlag may be null; it points outside the object so that it can be read after
// the worker is gone.
class Worker : public WorkerThread {
public:
    Worker() : WorkerThread("a worker with a long name", 77) {}
    // Stopping in the base destructor would be too late, because the atomics that run() uses are
    // destroyed before it starts.
    ~Worker() override { stop(); }
    void run() override {
        ++runs;
        entered = true;
        while (!proceed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (doneFlag) *doneFlag = true;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> entered{false}, proceed{false};
    std::atomic<bool>* doneFlag = nullptr;
};

TEST(WorkerThread, RunsOnceAndDestructionWaitsForTheRun) {
    std::atomic<bool> done{false};
    auto w = std::make_unique<Worker>();
    w->doneFlag = &done;
    EXPECT_STREQ(w->name(), "a worker with a lon");  // 19 characters kept
    EXPECT_EQ(w->parameter(), 77u);
    w->start();
    w->start();  // already started: no second thread
    while (!w->entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(WorkerThread::runningCount(), 1);
    EXPECT_TRUE(w->semaphore().isHeld());
    // The other thread must not go through w, which reset() changes while it runs. The flag itself
    // stays valid, because the worker cannot be destroyed before proceed lets run() return.
    std::atomic<bool>& proceed = w->proceed;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        proceed = true;
    });
    w.reset();  // blocks until run returns
    EXPECT_TRUE(done.load());
    releaser.join();
    EXPECT_EQ(WorkerThread::runningCount(), 0);
}

#ifndef NDEBUG
// Forgetting stop() in the derived destructor is caught where it happens, not as a later
// use of the destroyed part.
class Forgetful : public WorkerThread {
public:
    void run() override {
        entered = true;
        while (!quit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> quit{false};
    std::atomic<bool> entered{false};
};

TEST(WorkerThreadDeathTest, ADerivedClassWithoutStopIsStoppedAtItsDestruction) {
    // This style runs the death test in a newly started process instead of in a fork of one that
    // may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* w = new Forgetful;
            w->start();
            // Before run() is entered, the thread would meet the half-destroyed object's pure run().
            while (!w->entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            delete w;
        },
        "did not call stop");
}
#endif

TEST(WorkerThread, CanBeStartedAgainAfterFinish) {
    Worker w;
    w.proceed = true;
    w.start();
    while (w.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.start();
    // Waits for the second run before stop(), which could otherwise skip it. The limit of 5000
    // polls turns a missing run into a failure instead of a hang.
    for (int i = 0; i < 5000 && w.runs.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.stop();
    EXPECT_EQ(w.runs.load(), 2);
    EXPECT_FALSE(w.semaphore().isHeld());
}

TEST(WorkerThread, StopBeforeTheThreadRunsSkipsTheRun) {
    Worker w;
    w.proceed = true;
    w.start();
    w.stop();
    // Both 0 and 1 are right, since stop() may come before or after the thread reaches run().
    EXPECT_LE(w.runs.load(), 1);
    EXPECT_EQ(WorkerThread::runningCount(), 0);
}

}  // namespace
