/*
 * Each clock reading checks g_virtual and then comes either from a system clock or from the shared
 * counter g_virtualMs, which sleepMs and advanceVirtualMs move on. The state is a set of separate
 * atomics, so threads read and advance it without a lock. The tick offset reaches tickMs alone;
 * the wall base reaches wallSeconds and, through it, localAsctime.
 */
#include "platform/time.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace plat::time {

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_virtualMs{0};
std::atomic<int64_t> g_virtualWallBase{0};
std::atomic<uint32_t> g_tickOffset{0};

int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

uint32_t tickMs() {
    // The offset is added with unsigned wrap: with an offset of 0xFFFFFFF0 a clock at 20 ms reads
    // 4.
    uint64_t ms = g_virtual ? g_virtualMs.load() : uint64_t(monotonicNs() / 1000000);
    // Truncation to 32 bits is the wrap the callers expect.
    return uint32_t(ms) + g_tickOffset.load();
}

int64_t highResNs() {
    if (g_virtual) return int64_t(g_virtualMs.load()) * 1000000;
    return monotonicNs();
}

uint32_t threadCpuMs() {
    if (g_virtual) return uint32_t(g_virtualMs.load());
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

void sleepMs(uint32_t ms) {
    if (g_virtual) {
        // Nothing blocks on the virtual clock: a sleeper moves it on.
        g_virtualMs += ms;
        std::this_thread::yield();
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t wallSeconds() {
    if (g_virtual) return g_virtualWallBase.load() + int64_t(g_virtualMs.load() / 1000);
    return int64_t(std::time(nullptr));
}

std::string localAsctime() {
    time_t t = time_t(wallSeconds());
    tm local{};
    localtime_r(&t, &local);
    char buf[64];
    if (!asctime_r(&local, buf)) return std::string();
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

void useVirtualClock(bool on) { g_virtual = on; }
bool virtualClock() { return g_virtual; }
void advanceVirtualMs(uint32_t ms) { g_virtualMs += ms; }
// Takes off the seconds already counted, so that wallSeconds answers s at once: at 5000 virtual
// ms, s = 100 stores 95, and 95 + 5 gives 100.
void setVirtualWallSeconds(int64_t s) { g_virtualWallBase = s - int64_t(g_virtualMs.load() / 1000); }
void setTickOffset(uint32_t offset) { g_tickOffset = offset; }

}  // namespace plat::time
