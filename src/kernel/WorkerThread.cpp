#include "kernel/WorkerThread.h"

#include <cassert>
#include <cstring>

#include "platform/dbg.h"
#include "platform/log.h"

namespace {
std::atomic<int32_t> g_running{0};
}

int32_t WorkerThread::runningCount() { return g_running.load(); }

WorkerThread::WorkerThread(const char* name, uintptr_t parameter) : parameter_(parameter) {
    name_[0] = '\0';
    if (name) {
        std::strncpy(name_, name, sizeof name_ - 1);
        name_[sizeof name_ - 1] = '\0';
    }
}

WorkerThread::~WorkerThread() {
    // By now run() may reach only a destroyed derived part: the derived destructor had to stop.
    assert(!thread_ && "WorkerThread: the derived class did not call stop() in its destructor");
    stop();
}

void WorkerThread::start() {
    if (started_.exchange(true)) return;
    if (thread_) thread_->join();  // a finished earlier run
    thread_ = std::make_unique<plat::thread::Thread>();
    if (!thread_->start([this] { threadProc(); })) {
        plat::dbg::debugOut(std::string("WorkerThread: could not start ") + name_ + "\n", plat::log::Level::Error);
        thread_.reset();
    }
}

bool WorkerThread::finish() { return started_.exchange(false); }

void WorkerThread::threadProc() {
    bool gotUnit = sem_.acquire();
    plat::thread::interlockedIncrement(g_running);
    // A stop() that came before the thread got going means there is nothing left to run.
    if (started_.load()) {
        run();
        finish();
    }
    if (gotUnit && sem_.count() < sem_.maximum()) sem_.release();
    plat::thread::interlockedDecrement(g_running);
}

void WorkerThread::stop() {
    started_.store(false);
    if (!thread_) return;
    if (sem_.acquire()) sem_.release();
    thread_->join();
    thread_.reset();
}

void WorkerThread::releaseIfHeld() {
    if (sem_.isHeld() && sem_.count() < sem_.maximum()) sem_.release();
}
