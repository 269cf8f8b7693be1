/*
 * Builds semaphores, events and threads with timed waits on top of the standard mutex and
 * condition variable. Waits with a time-out go by the steady clock, so a change of the system time
 * does not disturb them. Waiting on several events works by registering one waiter with each of
 * them, which set() then pokes. A Thread shares a state block with the function it runs; starting
 * suspended, cancelling, joining with a time-out and changing priority all go through that block
 * under its mutex.
 */
#include "platform/thread.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::thread {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> g_nextThreadId{1};
// 0 means that the thread has no number yet, which is why the counter starts at 1.
thread_local uint64_t t_threadId = 0;

Clock::time_point deadlineOf(uint32_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Waits on cv until pred() holds; false on time-out. kInfinite never times out.
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms, Pred pred) {
    if (ms == kInfinite) {
        cv.wait(lock, pred);
        return true;
    }
    // The deadline is fixed once, so a wake-up that finds the condition still false does not
    // lengthen the wait.
    return cv.wait_until(lock, deadlineOf(ms), pred);
}

// On Linux a lower nice value means more processor time, so the higher priorities map to negative
// numbers.
int niceOf(Priority p) {
    switch (p) {
    case Priority::Lowest: return 10;
    case Priority::BelowNormal: return 5;
    case Priority::Normal: return 0;
    case Priority::AboveNormal: return -5;
    case Priority::Highest: return -10;
    case Priority::TimeCritical: return -15;
    }
    return 0;
}

void applyPriority(long tid, Priority p) {
    // An id of 0 would make setpriority act on the calling thread instead.
    if (tid <= 0) return;
    // Best effort: raising a priority needs privileges most users lack.
    (void)::setpriority(PRIO_PROCESS, id_t(tid), niceOf(p));
}

}  // namespace

// ---- Semaphore -------------------------------------------------------------------------

Semaphore::Semaphore(int32_t initial, int32_t maximum)
    : count_(initial), max_(maximum), valid_(maximum >= 1 && initial >= 0 && initial <= maximum) {
    if (!valid_) count_ = 0;
}

bool Semaphore::release(int32_t count, int32_t* previous) {
    std::lock_guard<std::mutex> lock(m_);
    // The room left is compared, because count_ + count could overflow. With a maximum of 10 and a
    // count of 8, releasing 3 exceeds the 2 left: it is refused whole, and previous stays
    // unwritten.
    if (!valid_ || count < 1 || count > max_ - count_) return false;
    if (previous) *previous = count_;
    count_ += count;
    if (count == 1) cv_.notify_one();
    else cv_.notify_all();
    return true;
}

WaitResult Semaphore::wait(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    if (!valid_) return WaitResult::Failed;
    if (!waitFor(cv_, lock, ms, [this] { return count_ > 0; })) return WaitResult::Timeout;
    // The lock is still held after the wait, so no other thread can take the unit between the test
    // and this step.
    --count_;
    return WaitResult::Signaled;
}

int32_t Semaphore::count() const {
    std::lock_guard<std::mutex> lock(m_);
    return count_;
}

// ---- Event and waitAny -----------------------------------------------------------------

// One waitAny call: every event it watches pokes it on set().
struct Event::AnyWaiter {
    std::mutex m;
    std::condition_variable cv;
    bool poked = false;
};

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::set() {
    std::lock_guard<std::mutex> lock(m_);
    set_ = true;
    if (manual_) cv_.notify_all();
    else cv_.notify_one();
    // The event's mutex stays locked while the waiters are poked. removeWaiter() needs the same
    // mutex, so a waiter on waitAny()'s stack cannot vanish during this loop. The order is event
    // first, then waiter; taking them the other way round could deadlock.
    for (AnyWaiter* w : anyWaiters_) {
        std::lock_guard<std::mutex> wl(w->m);
        w->poked = true;
        w->cv.notify_one();
    }
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(m_);
    set_ = false;
}

WaitResult Event::wait(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    if (!waitFor(cv_, lock, ms, [this] { return set_; })) return WaitResult::Timeout;
    // An auto-reset event lets one wait through per set(); a manual one stays set until reset().
    if (!manual_) set_ = false;
    return WaitResult::Signaled;
}

bool Event::isSet() const {
    std::lock_guard<std::mutex> lock(m_);
    return set_;
}

bool Event::tryConsume() {
    std::lock_guard<std::mutex> lock(m_);
    if (!set_) return false;
    if (!manual_) set_ = false;
    return true;
}

void Event::addWaiter(AnyWaiter* w) {
    std::lock_guard<std::mutex> lock(m_);
    anyWaiters_.push_back(w);
}

void Event::removeWaiter(AnyWaiter* w) {
    std::lock_guard<std::mutex> lock(m_);
    anyWaiters_.erase(std::remove(anyWaiters_.begin(), anyWaiters_.end(), w), anyWaiters_.end());
}

int waitAny(Event* const* events, int n, uint32_t ms) {
    // -2 stands for bad arguments and -1 for a time-out. All pointers are checked before the first
    // registration, so this return leaves nothing to undo.
    if (!events || n < 1) return -2;
    for (int i = 0; i < n; ++i)
        if (!events[i]) return -2;
    Event::AnyWaiter waiter;
    for (int i = 0; i < n; ++i) events[i]->addWaiter(&waiter);
    // One deadline covers all rescans, so pokes whose event another thread consumed first do not
    // extend the time-out. For an infinite wait the value is not used.
    auto deadline = deadlineOf(ms == kInfinite ? 0 : ms);
    int result = -1;
    for (;;) {
        {
            std::lock_guard<std::mutex> wl(waiter.m);
            // The flag is cleared before the scan. Cleared afterwards, it would wipe out a set()
            // that arrived during the scan, and the wait could sleep through it. The waiter's
            // mutex is released before tryConsume() locks an event.
            waiter.poked = false;
        }
        // Lowest index wins; a set() during the scan pokes the waiter and forces a rescan.
        for (int i = 0; i < n && result < 0; ++i)
            if (events[i]->tryConsume()) result = i;
        if (result >= 0) break;
        std::unique_lock<std::mutex> wl(waiter.m);
        if (ms == kInfinite) {
            waiter.cv.wait(wl, [&] { return waiter.poked; });
        } else if (!waiter.cv.wait_until(wl, deadline, [&] { return waiter.poked; })) {
            break;
        }
    }
    // The waiter lives on this stack, so it must leave each event's list before the function
    // returns.
    for (int i = 0; i < n; ++i) events[i]->removeWaiter(&waiter);
    return result;
}

// ---- Thread ----------------------------------------------------------------------------

struct Thread::State {
    std::mutex m;
    std::condition_variable cv;
    bool resumed = false;
    bool cancelled = false;  // never resumed and abandoned: the body is not run
    bool done = false;
    long tid = 0;
    Priority priority = Priority::Normal;
};

Thread::~Thread() {
    if (!t_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        if (!state_->resumed) {
            // A thread that was never resumed still sleeps in its start-up wait; this wakes it to
            // end without running the body.
            state_->cancelled = true;
            state_->cv.notify_all();
        }
    }
    if (t_.get_id() != std::this_thread::get_id() && join(0)) return;
    // Like closing a handle: a thread still running goes on by itself.
    t_.detach();
}

bool Thread::start(std::function<void()> body, bool suspended) {
    if (t_.joinable() || !body) return false;
    state_ = std::make_shared<State>();
    state_->resumed = !suspended;
    state_->priority = priority_;
    id_ = g_nextThreadId++;
    // The lambda keeps its own reference to the state, so a detached thread can go on using it
    // after the Thread object is gone.
    std::shared_ptr<State> st = state_;
    uint64_t id = id_;
    try {
        t_ = std::thread([st, id, body = std::move(body)] {
            t_threadId = id;
            bool run;
            {
                std::unique_lock<std::mutex> lock(st->m);
                // The id is stored before the suspended wait, so setPriority() can already reach a
                // thread that has not been resumed.
                st->tid = long(::syscall(SYS_gettid));
                if (st->priority != Priority::Normal) applyPriority(st->tid, st->priority);
                st->cv.wait(lock, [&] { return st->resumed || st->cancelled; });
                run = st->resumed;
            }
            if (run) body();
            std::lock_guard<std::mutex> lock(st->m);
            st->done = true;
            st->cv.notify_all();
        });
    } catch (const std::system_error&) {
        state_.reset();
        id_ = 0;
        return false;
    }
    return true;
}

void Thread::resume() {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->m);
    state_->resumed = true;
    state_->cv.notify_all();
}

// With nothing to join, the answer is true at once; a thread joining itself gets false.
// std::thread has no timed join, so the wait is on the done flag, and the real join follows when
// the body is over. A suspended thread does not become done until it is resumed.
bool Thread::join(uint32_t ms) {
    if (!t_.joinable()) return true;
    if (t_.get_id() == std::this_thread::get_id()) return false;
    {
        std::unique_lock<std::mutex> lock(state_->m);
        if (!waitFor(state_->cv, lock, ms, [&] { return state_->done; })) return false;
    }
    t_.join();
    return true;
}

void Thread::detach() {
    if (t_.joinable()) t_.detach();
}

bool Thread::running() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->m);
    // A thread that is suspended and waiting for resume() counts as running.
    return !state_->done && !state_->cancelled;
}

void Thread::setPriority(Priority p) {
    priority_ = p;
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->m);
    state_->priority = p;
    // The done check matters because the system may give a finished thread's id to another one.
    // Before the thread has stored its id, the priority is only noted and is applied at start-up.
    if (state_->tid > 0 && !state_->done) applyPriority(state_->tid, p);
}

uint64_t currentThreadId() {
    // A thread not started through Thread, such as the main one, gets its number the first time it
    // asks.
    if (t_threadId == 0) t_threadId = g_nextThreadId++;
    return t_threadId;
}

}  // namespace plat::thread
