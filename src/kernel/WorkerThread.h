#pragma once
// Runs one operation (run) on a thread of its own. While the thread runs it holds the single
// unit of an embedded semaphore, so stop() returns only after the run has ended.
// A derived class must call stop() in its own destructor: the base destructor runs after the
// derived part is gone, so a run still going would use a destroyed object. Debug builds stop
// the program there when a thread was left attached; release builds still stop and join.
#include <atomic>
#include <cstdint>
#include <memory>

#include "kernel/Semaphore.h"

class WorkerThread {
public:
    explicit WorkerThread(const char* name = nullptr, uintptr_t parameter = 0);
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Does nothing when already started; otherwise sets the started flag and starts the thread.
    virtual void start();
    // Returns the started flag and clears it.
    virtual bool finish();
    virtual void run() = 0;

    // Clears the started flag, waits for a run in progress to end, then joins the thread.
    void stop();
    // Hands the unit back when it is held, to unblock owners waiting on it.
    void releaseIfHeld();

    bool isStarted() const { return started_.load(); }
    const char* name() const { return name_; }
    uintptr_t parameter() const { return parameter_; }
    Semaphore& semaphore() { return sem_; }

    // Worker threads between the start and the end of their thread procedure.
    static int32_t runningCount();

private:
    void threadProc();

    uintptr_t parameter_;
    char name_[20];
    std::atomic<bool> started_{false};
    Semaphore sem_{1, 1};
    std::unique_ptr<plat::thread::Thread> thread_;
};
