/*
 * Runs an ordered list of steps once per pass and keeps a run count, total and longest time for
 * each. addStep grows _steps and _times together, so one index reaches a step and its times.
 */
#include "app/FramePass.h"

#include <algorithm>
#include <cstdio>

#include "platform/time.h"

void FramePass::addStep(std::string name, std::function<Outcome()> fn) {
    _steps.push_back(std::move(fn));
    StepTimes t;
    t.name = std::move(name);
    _times.push_back(std::move(t));
}

bool FramePass::run() {
    ++_passes;
    int64_t start = plat::time::highResNs();
    for (size_t i = 0; i < _steps.size(); ++i) {
        // A placeholder leaves start alone, so the next real step is still measured from the end
        // of the last one run.
        if (!_steps[i]) continue;
        const Outcome outcome = _steps[i]();
        // One clock reading per step: the end of one step starts the next.
        const int64_t end = plat::time::highResNs();
        StepTimes& t = _times[i];
        const int64_t ns = end - start;
        ++t.runs;
        t.totalNs += ns;
        t.maxNs = std::max(t.maxNs, ns);
        start = end;
        // The time is booked before this exit, so a step that ends the pass is counted as well.
        if (outcome != Next) return outcome != Sleep;
    }
    return true;
}

std::vector<std::string> FramePass::names() const {
    std::vector<std::string> out;
    for (const StepTimes& t : _times) out.push_back(t.name);
    return out;
}

// Names stay, since they were given once in addStep; report then omits each step until it runs
// again.
void FramePass::resetTimes() {
    _passes = 0;
    for (StepTimes& t : _times) t.runs = 0, t.totalNs = 0, t.maxNs = 0;
}

std::string FramePass::report() const {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "frame steps over %llu passes (mean / longest ms):\n",
                  static_cast<unsigned long long>(_passes));
    out += line;
    for (const StepTimes& t : _times) {
        if (!t.runs) continue;
        std::snprintf(line, sizeof line, "  %-14s %8.3f %8.3f  (%llu runs)\n", t.name.c_str(), t.meanMs(), t.maxMs(),
                      static_cast<unsigned long long>(t.runs));
        out += line;
    }
    return out;
}
