#pragma once
// A benchmark's goal, stated beside its figure: the figure becomes a counter and the goal goes
// into the run's label as "goal <counter> <op> <value> <unit>", several joined by "; ".
// scripts/bench.sh reads both and prints whether each goal is met.
//
//   BenchGoals(state).atMost("ms_per_frame", ms, 5.0, "ms").atLeast("MB_per_s", rate, 200.0, "MB/s");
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

private:
    BenchGoals& add(const char* counter, double figure, const char* op, double goal, const char* unit) {
        state_.counters[counter] = figure;
        char text[160];
        std::snprintf(text, sizeof text, "%sgoal %s %s %g %s", label_.empty() ? "" : "; ", counter, op, goal, unit);
        label_ += text;
        return *this;
    }
    benchmark::State& state_;
    std::string label_;
};
