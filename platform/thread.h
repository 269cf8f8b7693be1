#pragma once
// Threads and synchronisation primitives with the result codes the callers tell apart.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::thread {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A wait ends with the signalled object, a time-out or a failure; the three are distinct.
enum class WaitResult { Signaled, Timeout, Failed };

class RecursiveMutex {
public:
    void lock() { m_.lock(); }
    bool tryLock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }
private:
    std::recursive_mutex m_;
};

// Counting semaphore with a maximum: a release that would pass the maximum fails.
// Invalid counts (maximum < 1, initial outside 0..maximum) make a semaphore whose every
// wait fails and every release is refused.
class Semaphore {
public:
    Semaphore(int32_t initial, int32_t maximum);
    bool release(int32_t count = 1, int32_t* previous = nullptr);
    WaitResult wait(uint32_t ms = kInfinite);
    int32_t count() const;
private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    int32_t count_;
    int32_t max_;
    bool valid_;
};

// Auto-reset (one waiter released per set) or manual-reset event.
class Event {
public:
    Event(bool manualReset, bool initiallySet);
    void set();
    void reset();
    WaitResult wait(uint32_t ms = kInfinite);
    bool isSet() const;
private:
    friend int waitAny(Event* const* events, int n, uint32_t ms);
    struct AnyWaiter;
    bool tryConsume();
    void addWaiter(AnyWaiter* w);
    void removeWaiter(AnyWaiter* w);
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<AnyWaiter*> anyWaiters_;  // waitAny calls to wake on set()
    bool manual_;
    bool set_;
};

// Index of the first signalled event (lowest index wins), -1 on time-out, -2 on failure.
int waitAny(Event* const* events, int n, uint32_t ms);

enum class Priority { Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// A joinable thread with a recorded priority and a join that can time out.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    bool start(std::function<void()> body, bool suspended = false);
    void resume();
    // true when the thread ended within ms; on time-out the thread keeps running.
    bool join(uint32_t ms = kInfinite);
    // Gives up on a thread that did not stop: it is detached (callers log it).
    void detach();
    bool running() const;
    void setPriority(Priority p);
    Priority priority() const { return priority_; }
    uint64_t id() const { return id_; }
private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread t_;
    Priority priority_ = Priority::Normal;
    uint64_t id_ = 0;
};

uint64_t currentThreadId();

inline int32_t interlockedIncrement(std::atomic<int32_t>& v) { return ++v; }
inline int32_t interlockedDecrement(std::atomic<int32_t>& v) { return --v; }
inline int32_t interlockedExchange(std::atomic<int32_t>& v, int32_t x) { return v.exchange(x); }

}  // namespace plat::thread
