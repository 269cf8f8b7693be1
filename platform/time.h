#pragma once
// Time sources. Under the test clock every reading comes from one injectable virtual clock.
#include <cstdint>
#include <ctime>
#include <string>

namespace plat::time {

// Milliseconds from the monotonic clock as a wrapping 32-bit counter (plus the start offset).
uint32_t tickMs();
// Nanoseconds from the monotonic clock.
int64_t highResNs();
// Milliseconds of processor time the calling thread has used, as a wrapping 32-bit counter: a
// measure of work done that other programs' load does not stretch. Follows the virtual clock.
uint32_t threadCpuMs();
// 0 yields. On the virtual clock a sleep moves the clock on instead of blocking.
void sleepMs(uint32_t ms);
// Seconds since the epoch (wall clock).
int64_t wallSeconds();
// asctime(localtime(now)) without its trailing newline.
std::string localAsctime();

// Test support: a virtual clock that only moves when told to.
void useVirtualClock(bool on);
bool virtualClock();
void advanceVirtualMs(uint32_t ms);
void setVirtualWallSeconds(int64_t s);
// Added to tickMs() so tests can start just before the 32-bit wrap.
void setTickOffset(uint32_t offset);

}  // namespace plat::time
