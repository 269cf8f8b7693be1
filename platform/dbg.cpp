/*
 * Hands debug text to an installed sink alone, or else to stderr when enabled and to the log when
 * its level is wanted.
 */
#include "platform/dbg.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/log.h"

namespace plat::dbg {

namespace {
struct SinkState {
    std::mutex m;
    std::function<void(const char*)> sink;
    bool toStderr = std::getenv("PLAT_DEBUG_OUT") != nullptr;
};
// Built on first use, so another file's static initialiser can already write through it.
SinkState& state() {
    static SinkState s;
    return s;
}
}  // namespace

void debugOut(const char* text) { debugOut(text, log::Level::Info); }

void debugOut(const char* text, log::Level level) {
    if (!text) return;
    SinkState& s = state();
    // Held while the sink runs: a sink must not call back into these functions, as the mutex is
    // not recursive.
    std::lock_guard<std::mutex> lock(s.m);
    if (s.sink) {
        s.sink(text);
        return;
    }
    if (s.toStderr) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    // Most of these lines are below the log's level: no string is made for them.
    if (log::wanted(level)) log::write(level, text);
}

void enableStderr(bool on) {
    SinkState& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.toStderr = on;
}

void setSink(std::function<void(const char*)> sink) {
    SinkState& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.sink = std::move(sink);
}

}  // namespace plat::dbg
