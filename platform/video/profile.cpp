/*
 * Answers which device profile the process uses, detecting it from the environment on the first
 * query and caching it in one atomic, where -1 means undecided. A set() replaces the cached value,
 * whether or not detection has run.
 */
#include "platform/video/profile.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat::profile {

namespace {
std::atomic<int> g_profile{-1};

Profile detect() {
    if (const char* p = std::getenv("VEXA_PROFILE")) {
        if (std::strcmp(p, "desktop") == 0) return Profile::Desktop;
        if (std::strcmp(p, "headless") == 0) return Profile::Headless;
        if (std::strcmp(p, "test") == 0) return Profile::Test;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as no display. An unrecognised VEXA_PROFILE also ends up here.
    return ((x && *x) || (w && *w)) ? Profile::Desktop : Profile::Headless;
}
}  // namespace

Profile current() {
    int v = g_profile.load();
    if (v < 0) {
        v = int(detect());
        int expected = -1;
        // If another thread stored a profile meanwhile, the exchange fails and loads it into
        // expected, so that value wins.
        if (!g_profile.compare_exchange_strong(expected, v)) v = expected;
    }
    return Profile(v);
}

void set(Profile p) { g_profile = int(p); }

const char* name(Profile p) {
    switch (p) {
        case Profile::Desktop: return "desktop";
        case Profile::Headless: return "headless";
        case Profile::Test: return "test";
    }
    return "?";
}

}  // namespace plat::profile
