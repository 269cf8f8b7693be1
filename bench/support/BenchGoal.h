#pragma once
// A benchmark's goal, stated beside its figure: the figure becomes a counter and the goal goes
// into the run's label as "goal <counter> <op> <value> <unit>", several joined by "; ".
// scripts/bench.sh reads both and prints whether each goal is met.
//
//   BenchGoals(state).atMost("ms_per_frame", ms, 5.0, "ms").atLeast("MB_per_s", rate, 200.0, "MB/s");
//
// Where one iteration is the unit of work (a frame, a message, a query), its time is the figure:
// timeAtMost states a goal on the library's own processor time an iteration (wallTimeAtMost on
// its wall time, for work on other threads), in "ns", "us", "ms" or "s".
//
//   BenchGoals(state).timeAtMost(48, "us");
//
// A counter the library finishes (averaged over the iterations, or a rate) takes its goal as it
// stands; a "time_per_..." counter (a rate inverted: seconds a unit of work) in any of those
// units: counterAtMost("time_per_frame", 20, "us"), counterAtMost("allocs/iter", 0, "allocations").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

class BenchGoals {
public:
    explicit BenchGoals(benchmark::State& state) : state_(state) {}
    ~BenchGoals() { state_.SetLabel(label_); }
    BenchGoals(const BenchGoals&) = delete;
    BenchGoals& operator=(const BenchGoals&) = delete;

    BenchGoals& atMost(const char* counter, double figure, double goal, const char* unit) {
        return add(counter, figure, "<=", goal, unit);
    }
    BenchGoals& atLeast(const char* counter, double figure, double goal, const char* unit) {
        return add(counter, figure, ">=", goal, unit);
    }

    BenchGoals& timeAtMost(double goal, const char* unit) { return addLabel("cpu_time", "<=", goal, unit); }
    BenchGoals& wallTimeAtMost(double goal, const char* unit) { return addLabel("real_time", "<=", goal, unit); }
    BenchGoals& counterAtMost(const char* counter, double goal, const char* unit) {
        return addLabel(counter, "<=", goal, unit);
    }

private:
    BenchGoals& addLabel(const char* counter, const char* op, double goal, const char* unit) {
        char text[160];
        std::snprintf(text, sizeof text, "%sgoal %s %s %g %s", label_.empty() ? "" : "; ", counter, op, goal, unit);
        label_ += text;
        return *this;
    }
    BenchGoals& add(const char* counter, double figure, const char* op, double goal, const char* unit) {
        state_.counters[counter] = figure;
        return addLabel(counter, op, goal, unit);
    }
    benchmark::State& state_;
    std::string label_;
};
